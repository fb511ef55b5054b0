// Joins the TIFF page files of a received fax into one DCX file, a TIFF file at a time. Pages of
// normal resolution are stretched to fine.
#pragma once

#include <cstdint>
#include <string_view>

#include "server/faxdoc/images/image_files.h"

// Starts a new DCX file whose table has room for two pages more than expected. With 0, the TIFF
// file says how many there are.
OpenResult TiffToDcxBegin(std::string_view tiff_path, std::string_view dcx_path,
                          int expected_pages);
OpenResult TiffToDcxAddPage(std::string_view tiff_path, std::string_view dcx_path);

// The files are closed when a result lacks kStepMore. Whatever fails, the table lists just the
// pages that are whole.
uint16_t TiffToDcxStep(uint16_t& rows_left, uint16_t& pages_left);
void TiffToDcxClose();

// Makes a plain PCX file of the first page. It takes the place of a conversion that is open.
OpenResult TiffToDcxBeginImage(std::string_view tiff_path, std::string_view pcx_path);
uint16_t TiffToDcxRun(uint16_t& rows_left);
