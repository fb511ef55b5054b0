// The drivers for the LaserJet II, IIP and III, each at 300 and at 100 dpi. They scale a fax's rows
// to the printer's, squeeze a page that is a little too long, and say it all in PCL.
#pragma once

#include <optional>
#include <string>

#include "server/faxdoc/print/page_source.h"
#include "server/faxdoc/print/printer_models.h"

// Each operation returns what is to be sent to the printer.
class PrintDriver {
 public:
  PrintDriver(const PrinterModel& model, int resolution);

  std::string JobStart();
  std::string JobEnd() const;
  std::string JobReset() { return JobStart(); }

  std::string PageStart(const PageSource& source);
  // At most one printer row.
  std::string Row(PageSource& source);
  std::string SheetBreak();
  std::string PageEnd() const;

  int rows_done() const { return rows_done_; }  // of the source
  bool SheetIsFull() const { return sheet_rows_ >= page_height_; }

 private:
  // At 300 dpi two rows of the source give these three.
  enum class RowOfThree { kFirst, kMiddle, kLast };

  std::string StretchedRow(PageSource& source);
  std::string HalvedRow(PageSource& source);
  PrintRow Fitted(PrintRow row) const;
  std::string RowOut(const PrintRow& row);

  PrinterModel model_;
  int resolution_;
  int page_width_bytes_, page_height_, squeeze_margin_;  // in the printer's dots
  char mode_ = 0;                                        // the compression mode sent last

  int rows_done_ = 0, sheet_rows_ = 0;
  int bytes_sent_ = 0;  // of each row
  bool narrowed_ = false;
  int expected_rows_ = 0, excess_rows_ = 0;
  int countdown_ = 0;  // to the next row that is left out
  RowOfThree next_row_ = RowOfThree::kFirst;
  PrintRow first_, last_;
};

// By key prt. Nothing for an unknown type.
std::optional<PrintDriver> SelectPrintDriver(int type);
