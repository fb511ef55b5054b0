// Makes the TIFF page files that the board driver sends: one for each page of a DCX file, or one
// from a PCX image. One conversion of each kind can be open at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "server/faxdoc/images/image_files.h"

// The mode of a conversion.
inline constexpr uint8_t kHalveRows = 0x01;  // keep only every second row
inline constexpr uint8_t kFineResolution = 0x02;

// The path for a page, counted from 0.
using PageNamer = std::function<std::string(int page)>;

OpenResult DcxToTiffBegin(std::string_view dcx_path, PageNamer namer, uint8_t mode);
// The same, but all pages go into one TIFF file.
OpenResult DcxToTiffBeginOneFile(std::string_view dcx_path, std::string_view tiff_path,
                                 uint8_t mode);
// The files are closed when a result lacks kStepMore. A page that cannot be converted whole ends
// the conversion.
uint16_t DcxToTiffStep(uint16_t& rows_left, uint16_t& pages_left);
void D2TClose();

OpenResult DcxToTiffBeginImage(std::string_view pcx_path, std::string_view tiff_path, uint8_t mode);
uint16_t DcxToTiffRun(uint16_t& rows_left);
