// Listing the libraries of a typeface directory, and entering their faces into its index. Every
// change rewrites the index files whole. A missing index is an empty one.
#pragma once

#include <string_view>
#include <vector>

#include "install/typeface/results.h"
#include "platform/pcl/typeface_index.h"

// Writes libinfo.dsc: a record for each library that holds exactly one face. Sets `count`.
TypefaceResult LIBlist(std::string_view directory, size_t& count);
// Reads it back into `records`, whose number it must have.
TypefaceResult LIBlist(std::string_view directory, std::vector<pcl::TypefaceRecord>& records);

// Puts the face into the index, in place of any with its id. A face whose name is there already is
// left out.
TypefaceResult FACEinstall(const pcl::TypefaceRecord& record, std::string_view directory,
                           std::string_view library_directory);
TypefaceResult RemoveFace(const pcl::TypefaceRecord& record, std::string_view directory,
                          bool delete_library);

// Makes if.dsc anew from if.fnt, and drops the faces whose libraries have gone.
TypefaceResult ReSynchronize(std::string_view directory, std::string_view library_directory);
