#include "server/faxdoc/boards/board_parameters.h"

#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "platform/gfax/locations.h"
#include "platform/pc/file.h"
#include "server/core/config/server_config.h"
#include "server/core/log.h"
#include "server/faxdoc/gammafax/gfax_link.h"

namespace {

constexpr size_t kMaxLineLength = 80;
constexpr std::string_view kCommentMarks = "#*;";
constexpr int kLoadMilliseconds = 2000;

struct Keyword {
  std::string_view name;
  gfax::Function function;
};
constexpr Keyword kKeywords[] = {
    {"BOARDTYPE", gfax::kSetBoardType},
    {"CSID", gfax::kSetCsid},
    {"GFXDTMFTIMEOUT", gfax::kSetDtmfTimeout},
    {"GFXECM", gfax::kSetEcm},
    {"GFXRECM", gfax::kSetReceiveEcm},
    {"GFXSECM", gfax::kSetSendEcm},
    {"GFXWAIT", gfax::kSetWait},
    {"GFXEXTEND", gfax::kSetExtend},
    {"GFXFAXCONTROL", gfax::kSetFaxControl},
    {"GFXFORM", gfax::kSetForm},
    {"INIT", gfax::kInitChannel},
    {"LOAD", gfax::kLoadFirmware},
    {"MODEMCTRL", gfax::kSetModemControl},
};

struct ParameterLine {
  std::string keyword;
  int board;
  int first, second;
  std::string text;  // the first value as it is written
};

// Decimal, hexadecimal after "0x", or octal after "0".
int ParseNumber(std::string_view text) {
  return std::strtol(std::string(text).c_str(), nullptr, 0);
}

std::optional<ParameterLine> ParseLine(std::string_view line) {
  std::vector<std::string_view> fields = Tokens(line.substr(0, kMaxLineLength), kWhiteSpace);
  if (fields.empty() || kCommentMarks.find(fields[0][0]) != kCommentMarks.npos) return std::nullopt;
  fields.resize(4);
  return ParameterLine{std::string(fields[0]), ParseNumber(fields[1]), ParseNumber(fields[2]),
                       ParseNumber(fields[3]), std::string(fields[2])};
}

// A keyword may be cut short.
std::optional<gfax::Function> ParamKeyword(std::string_view keyword) {
  for (const Keyword& known : kKeywords) {
    if (StartsWithNoCase(known.name, keyword)) return known.function;
  }
  return std::nullopt;
}

GFaxReply SendRequest(gfax::Function function, const ParameterLine& line) {
  switch (function) {
    case gfax::kInitChannel:
      return GFaxRemoteData(line.board, function, 0, 0);
    case gfax::kLoadFirmware:
      return GFaxRemoteData(line.board, function, 0, 0, AsBytes(line.text));
    default:
      return GFaxRemoteData(line.board, function, line.second, line.first);
  }
}

void SendBoardParam(const ParameterLine& line, bool& init_seen) {
  if (Config.deb) {
    Log("%s : %d : %d : [%s]", line.keyword.c_str(), line.first, line.second, line.text.c_str());
  }
  const std::optional<gfax::Function> function = ParamKeyword(line.keyword);
  if (function == gfax::kInitChannel) init_seen = true;
  if (!function || !init_seen) {
    if (Config.deb) Log("result : ignored : %s", function ? "preceeds INIT" : "not supported");
    return;
  }
  const GFaxReply reply = SendRequest(*function, line);
  if (Config.deb) Log("result : %d : %d", reply.status, reply.result);
  if (function == gfax::kLoadFirmware) GFaxDelay(kLoadMilliseconds);
}

}  // namespace

std::string ParameterFileName() { return dos::JoinPath(gfax::DriverDir(), "GFAX.$DC"); }

void LoadBoardParams(int board) {
  Log("Reset : board %d", board);
  const std::string path = ParameterFileName();
  const std::optional<std::vector<std::string>> lines = dos::ReadLines(path);
  if (!lines) {
    const dos::Error error = dos::LastError();
    Log("!%s : %d : %s",
        error == dos::Error::kCriticalFailure ? "I/O error" : "Cannot open for reading",
        static_cast<int>(error), path.c_str());
    return;
  }
  bool init_seen = false;
  for (const std::string& text : *lines) {
    const std::optional<ParameterLine> line = ParseLine(text);
    if (line && line->board == board) SendBoardParam(*line, init_seen);
  }
}
