/*
 * Runs one conversion from the argument list to a finished file or an error text. The options are
 * parsed first; then a parser over the input feeds an interpreter, which draws with the font store
 * and hands its pages to the DCX writer. They share one Progress, and once that has stopped, the
 * output is deleted. Whatever the outcome, the host reads it from the PclStatus it passed in,
 * which is reset at the start.
 */
#include "platform/pcl/converter.h"

#include <algorithm>
#include <optional>

#include "base/format.h"
#include "base/scope_exit.h"
#include "platform/pc/file.h"
#include "platform/pcl/interpreter.h"

namespace pcl {
namespace {

constexpr int kMajorVersion = 1;
constexpr int kMinorVersion = 0;

constexpr int32_t kLeastInputBuffer = 512;
constexpr int32_t kLargestInputBuffer = 32 * 1024;

// PclConvert looks up the final error here and dereferences what it finds unchecked, so a new
// Error needs an entry too.
constexpr std::pair<Error, const char*> kErrorTexts[] = {
    {Error::kNone, ""},
    {Error::kBadOption, "No input file, or a format other than PCL to DCX"},
    {Error::kNoMemory, "Not enough memory"},
    {Error::kCannotRead, "The input cannot be read"},
    {Error::kCannotWrite, "The output cannot be written"},
    {Error::kNoTypeface, "No typeface is installed"},
    {Error::kNoWidthTable, "The width table cannot be read"},
    {Error::kNoPages, "There is nothing to print"},
    {Error::kTooManyPages, "There are too many pages"},
    {Error::kTooComplex, "The job is too complex"},
    {Error::kTruncated, "The file is cut short"},
    {Error::kPlotterGraphics, "HP-GL/2 cannot be drawn"},
    {Error::kUnsupportedFont, "Only bitmap fonts of one byte a character can be downloaded"},
    {Error::kOtherLanguage, "The job is not in PCL 5"},
    {Error::kUnsupportedRaster, "A picture is in colour, or compressed in an unknown way"},
};

struct Options {
  std::string input, typeface_directory, width_file;
  bool version = false;
  bool valid = true;
};

Options ParseOptions(std::span<const std::string> arguments) {
  Options options;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument.size() < 2 || argument[0] != '-') {
      // The first file name counts and later ones are passed over. A lone "-" is taken as a name
      // as well.
      if (options.input.empty()) options.input = argument;
      continue;
    }
    const char letter = argument[1];
    const std::string value = argument.substr(2);
    if (letter == 'F') options.typeface_directory = value;
    if (letter == 'W') options.width_file = dos::JoinPath(arguments[0], value);
    if (letter == 'V') options.version = true;
    if (letter == 'I' && !EqualsNoCase(value, "pcl")) options.valid = false;
    if (letter == 'O' && !EqualsNoCase(value, "dcx")) options.valid = false;
  }
  if (options.input.empty()) options.valid = false;
  return options;
}

std::string OutputName(const std::string& input) {
  // Searching for the backslash too keeps a dot in a directory from passing for an extension:
  // JOB.PCL gives JOB.DCX, but A.B\JOB gives A.B\JOB.DCX.
  const size_t last = input.find_last_of(".\\");
  return input.substr(0, last != input.npos && input[last] == '.' ? last : input.npos) + ".DCX";
}

void Convert(const Options& options, const Host& host, Progress& progress) {
  const auto widths = options.width_file.empty() ? "" : dos::ReadWholeFile(options.width_file);
  if (!widths) return progress.Fail(Error::kNoWidthTable);

  const dos::File input(dos::Open(options.input, dos::kRead));
  if (!input) return progress.Fail(Error::kCannotRead);
  // At least 1 even for an empty file, so that a share worked out from it has no zero divisor.
  progress.status().input_length = std::max(dos::Length(input.handle()), 1);

  // A quarter of what is free, within the limits: 20000 bytes free give 5000, and 1 MB gives 32
  // KB. The upper limit also fits the uint16_t that Host::allocate takes.
  const int32_t size = std::clamp(host.free_memory() / 4, kLeastInputBuffer, kLargestInputBuffer);
  auto* const buffer = static_cast<uint8_t*>(host.allocate(size));
  if (!buffer) return progress.Fail(Error::kNoMemory);
  // Declared before the parser, so it runs after the parser, which reads through this buffer, is
  // gone.
  const ScopeExit release([&] { host.release(buffer); });

  Parser parser(input.handle(), Bytes(buffer, size), progress);
  FontStore fonts(options.typeface_directory, WidthTable(*widths), progress);
  DcxWriter output(OutputName(options.input), progress);
  Interpreter(fonts, output, progress).Run(parser);
  if (progress.status().pages == 0) progress.Fail(Error::kNoPages);
  output.Finish();
}

}  // namespace

Result PclConvert(std::span<const std::string> arguments, PclStatus& status, const Host& host) {
  // Only the interval survives from the caller's status; the counts, the error and the message
  // start afresh.
  status = {.interval = status.interval, .message = {}};
  const Options options = ParseOptions(arguments);
  if (options.version) {
    status.message = Format("Talvex PCL 5 converter %d.%02d", kMajorVersion, kMinorVersion);
    status.error_type = static_cast<Error>(kMinorVersion);
    // Major version 1 has the same number as Result::kFailed, so only the caller that passed -V
    // can tell which is meant.
    return static_cast<Result>(kMajorVersion);
  }

  Progress progress(status, host);
  if (options.valid) {
    Convert(options, host, progress);
    // Comes before going() is asked, so that a host that stops the job even in this last call is
    // left with no output.
    if (status.interval != PclStatus::kNoFinalCall) progress.CallHost();
    if (!progress.going()) dos::Delete(OutputName(options.input));
  } else {
    progress.Fail(Error::kBadOption);
  }
  status.message = std::ranges::find(kErrorTexts, status.error_type, [](const auto& text) {
                     return text.first;
                   })->second;
  return progress.result();
}

}  // namespace pcl
