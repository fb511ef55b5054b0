// The printer that the converter imitates: it obeys commands and ejects pages.
//
// interpreter.cpp has the jobs and the macros, layout.cpp the page and the cursor, text.cpp the
// fonts and characters, graphics.cpp the rasters, rectangles and patterns, and plotting.cpp the
// way into HP-GL/2 and its picture frame.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/pcl/dcx_writer.h"
#include "platform/pcl/downloads.h"
#include "platform/pcl/environment.h"
#include "platform/pcl/font_store.h"
#include "platform/pcl/paper.h"
#include "platform/pcl/parser.h"
#include "platform/pcl/plotter.h"

namespace pcl {

class Interpreter {
 public:
  Interpreter(FontStore& fonts, DcxWriter& output, Progress& progress);

  // Prints the whole file.
  void Run(Parser& parser);

 private:
  using Macro = std::vector<Command>;

  // Each Obey... returns false for a command that is not its own.

  // ---- Jobs and macros
  void Take(const Command& command);
  void Obey(const Command& command);
  bool ObeyJob(const Command& command);
  void Reset();
  void SetDefault(std::string_view setting);
  void SetUpForPlainText();
  void Record(const Command& command);
  void ControlMacro(int control);
  void Execute(int macro_id);
  void Call(int macro_id);
  void PrintOverlay();
  void SetEnvironment(const Environment& environment);

  // ---- The page and the cursor
  bool ObeyPageSetup(const Command& command);
  bool ObeyMargins(const Command& command);
  bool ObeyCursor(const Command& command);
  void StartPageFormat(const Paper& paper, int orientation);
  void SetPageLength(double length);
  void SetTopMargin(double top);
  void ResetMargins();
  void SetDirection(int direction);
  void PushOrPopCursor(bool pop);
  void EjectPage();
  void EjectIfMarked();
  void LineFeed(double distance);
  void MoveAcross(const Command& command, double unit);
  void MoveDown(const Command& command, double unit, double origin);
  void SetX(double x);
  void SetY(double y);
  void Home();

  int Turn() const { return (orientation_ + env_.direction) & 3; }
  double FirstLine() const;
  Point Inset(int turn) const;
  Point PageSize(int turn) const;
  // From the logical page, as seen in this turn, to the upright sheet and back.
  Point ToSheet(Point place, int turn) const;
  Point FromSheet(Point place, int turn) const;
  Point PixelAt(Point place, int turn) const;

  // ---- Text
  bool ObeyFontChoice(const Command& command);
  bool ObeyText(const Command& command);
  bool ChangeRequest(FontRequest& request, uint32_t code, const Command& command);
  void FontChanged();
  void ControlFonts(int control);
  void DownloadCharacter(ConstBytes download);
  Font& CurrentFont();
  double ColumnWidth();
  void PrintText(std::string_view text);
  bool ObeyControlCode(char code);
  void PrintCharacter(uint8_t code);
  void Tab();
  void AdvanceTo(double x);

  // ---- Graphics
  bool ObeyRaster(const Command& command);
  bool ObeyRasterSetup(const Command& command);
  bool ObeyFill(const Command& command);
  int RasterTurn() const { return env_.raster_follows_page ? Turn() : Turn() & 2; }
  Point CursorIn(int turn) const { return FromSheet(ToSheet(cursor_, Turn()), turn); }
  Raster& CurrentRaster();
  void EndRaster();
  std::optional<Brush> BrushOf(FillKind kind) const;
  void FillRectangle(Point corner, Point size, const Brush& brush);
  void DownloadPattern(ConstBytes download);

  // ---- HP-GL/2
  bool ObeyPictureFrame(const Command& command);
  void EnterPlotter(int entry);
  void LeavePlotter(int exit);
  Canvas PlotterCanvas() const;
  PictureFrame DefaultPictureFrame() const;

  FontStore& fonts_;
  DcxWriter& output_;
  Progress& progress_;

  const Paper* default_paper_ = kPapers;
  int default_orientation_ = 0;
  const Paper* paper_ = kPapers;
  int orientation_ = 0;
  Environment env_;
  Page page_;

  Point cursor_;
  bool cursor_at_home_ = true;    // it follows the top margin and the line height until it is used
  bool page_overflowed_ = false;  // the latest page was ejected by a line feed
  std::vector<Point> cursor_stack_;  // places on the sheet
  double last_advance_ = 0;
  bool plain_text_ = false;

  std::shared_ptr<Font> font_;  // null until the request in force has been looked up
  std::optional<Raster> raster_;
  Downloads<Pattern> patterns_;
  Plotter plotter_;
  bool plotting_ = false;

  Downloads<Macro> macros_;
  std::shared_ptr<Macro> recording_;
  std::optional<int> overlay_id_;
  bool in_overlay_ = false;
  int macro_depth_ = 0;
};

}  // namespace pcl
