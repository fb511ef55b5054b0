#include "install/config_file.h"

#include <algorithm>

#include "base/text.h"
#include "platform/pc/file.h"

namespace {

constexpr size_t kKeyLength = 3;
constexpr std::string_view kTypefaceOption = "-F";

enum Kind { kText, kCharacter, kNumber, kList, kComputed };

struct Key {
  std::string_view name;
  Kind kind;
  const char* preset = nullptr;  // for a new installation whose disks do not give the key
};

// In writing order.
constexpr Key kKeys[] = {
    {"aco", kText, "415"},
    {"adm", kText, ""},
    {"adn", kComputed},
    {"arc", kText, ""},
    {"bsc", kNumber, "0"},
    {"buf", kNumber, "110"},
    {"cac", kNumber, "0"},
    {"cco", kText, "1"},
    {"cmd", kComputed},
    {"dba", kText},
    {"dbc", kNumber, "0"},
    {"dbp", kText},
    {"dbu", kText},
    {"dea", kNumber, "32765"},
    {"deb", kNumber, "0"},
    {"deu", kNumber, "0"},
    {"dlp", kText},
    {"dog", kComputed},
    {"drb", kNumber, "0"},
    {"dsb", kNumber, "0"},
    {"eac", kText, "1"},
    {"ecc", kText, "011"},
    {"fpf", kNumber, "0"},
    {"hpp", kText},
    {"lib", kText},
    {"nos", kNumber, "0"},
    {"ove", kCharacter, "!"},
    {"pos", kText, ""},
    {"pre", kText, ""},
    {"prf", kText, "prn"},
    {"prp", kNumber, "0"},
    {"prs", kNumber, "0"},
    {"prt", kNumber, "0"},
    {"pxm", kNumber, "0"},
    {"pxn", kText},
    {"pxr", kNumber, "0"},
    {"pxs", kCharacter},
    {"reg", kNumber, "0"},
    {"ren", kComputed},
    {"ret", kList, "5,10,15,15,15"},
    {"rtr", kList, "2,3,5,6,11,13,99"},
    {"sft", kText},
    {"svn", kText, ""},
    {"usn", kComputed},
    {"vis", kNumber, "0"},
    {"xpf", kNumber, "0"},
    {"xps", kNumber, "0"},
};

const Key* FindKey(std::string_view name) {
  const Key* key = std::ranges::find(kKeys, name, &Key::name);
  return key == std::end(kKeys) ? nullptr : key;
}

// Numbers keep all their bits: the board masks need 32, and the server narrows the others itself.
std::string Normalised(Kind kind, std::string_view text) {
  if (kind == kCharacter) return std::string(text.substr(0, 1));
  if (kind == kNumber) return std::to_string(ParseDecimal(text));
  if (kind != kList) return std::string(text);
  std::string list;
  for (std::string_view item : Tokens(text, kListSeparators)) {
    list += (list.empty() ? "" : ",") + Normalised(kNumber, item);
  }
  return list;
}

std::string WithBackslash(std::string_view directory) { return dos::JoinPath(directory, ""); }

std::string BuildDownloadPath(const Settings& settings) {
  std::string path = settings.install_root() + ';' + settings.user_dir;
  for (const std::string& directory : {settings.phone_dir, settings.audit_dir}) {
    if (path.find(directory) == path.npos) path += ';' + directory;
  }
  return path;
}

// As the server finds it, which runs in its own directory.
std::string ServersPath(std::string_view path, const Settings& settings) {
  std::string full(path);
  if (path.starts_with('\\')) {
    full.insert(0, settings.install_dir.substr(0, 2));
  } else if (path.find(':') != 1) {
    full = settings.Installed(path);
  }
  return dos::FullPath(full).value_or(full);
}

}  // namespace

ConfigFile::Reading ConfigFile::ReadCfgFile(std::string_view path) {
  const auto lines = dos::ReadLines(path);
  if (!lines) return Reading::kCannotOpen;
  for (std::string_view line : *lines) {
    const std::string_view key = line.substr(0, line.find('='));
    if (key != line && FindKey(key)) {
      SetCfgValue(key, TrimRight(line.substr(kKeyLength + 1), " "));
    } else if (!KeepUnknownLine(std::string(line) + '\n')) {
      return Reading::kTooManyUnknown;
    }
  }
  return Reading::kDone;
}

// A line takes the place of one that begins alike. False when there is no room for it.
bool ConfigFile::KeepUnknownLine(const std::string& line) {
  const auto alike = std::ranges::find_if(unknown_lines_, [&](const std::string& kept) {
    return kept.starts_with(line.substr(0, kKeyLength + 1));
  });
  if (alike != unknown_lines_.end()) {
    *alike = line;
    return true;
  }
  if (unknown_lines_.size() == kMaxUnknownLines) return false;
  unknown_lines_.push_back(line);
  return true;
}

void ConfigFile::SetCfgValue(std::string_view key, std::string_view text) {
  values_[std::string(key)] = Normalised(FindKey(key)->kind, text);
}

std::string ConfigFile::Value(std::string_view key) const {
  if (const auto given = values_.find(key); given != values_.end()) return given->second;
  const char* preset = FindKey(key)->preset;
  return preset ? preset : "";
}

void ConfigFile::ComputeKeys(const Settings& settings) {
  // Only IPX/SPX can bring a notice to a user.
  const bool ipx = settings.transport == kIpx;
  SetCfgValue("adn", ipx ? "31" : "0");
  SetCfgValue("usn", ipx ? "31" : "0");
  SetCfgValue("cmd", ipx ? "255" : "20");
  SetCfgValue("buf", settings.transport == kVines ? "10" : settings.upgrade ? Value("buf") : "110");
  SetCfgValue("dog", "0");
  SetCfgValue("ren", "1");
}

bool ConfigFile::WriteCfgFile(const Settings& settings) const {
  ConfigFile complete = *this;
  complete.ComputeKeys(settings);
  std::string text;
  for (const Key& key : kKeys) {
    // An installed server has run on its own default for a key that its file lacks, and goes on so.
    const bool has_value = complete.values_.contains(key.name) || (key.preset && !settings.upgrade);
    if (has_value) text += std::string(key.name) + '=' + complete.Value(key.name) + '\n';
  }
  for (const std::string& line : unknown_lines_) text += line;
  return dos::WriteTextFile(settings.Installed(kConfigName), text);
}

PrinterSettings ConfigFile::Printer() const {
  return {static_cast<int16_t>(ParseDecimal(Value("prt"))), ParseDecimal(Value("prs")),
          Value("prf")};
}

void ConfigFile::StoreSettings(const Settings& settings) {
  SetCfgValue("nos", "1");  // the tables are this server's alone
  SetCfgValue("pxs", kSortOrders[settings.sort_order].letter);
  if (const auto& printer = settings.printer) {
    SetCfgValue("prt", std::to_string(printer->type));
    SetCfgValue("prs", std::to_string(printer->selection));
    SetCfgValue("prf", printer->device);
  }
  SetCfgValue("dlp", BuildDownloadPath(settings));
  SetCfgValue("lib", settings.install_dir);
  SetCfgValue("dbu", WithBackslash(settings.user_dir));
  SetCfgValue("dbp", WithBackslash(settings.phone_dir));
  SetCfgValue("dba", WithBackslash(settings.audit_dir));
  SetCfgValue("sft", WithBackslash(settings.soft_font_dir()));
  SetCfgValue("pxn", WithBackslash(settings.install_dir));
  SetCfgValue("hpp", std::string(kTypefaceOption) + WithBackslash(settings.typeface_dir));
}

void ConfigFile::DirsFromConfig(Settings& settings) const {
  settings.user_dir = ServersPath(Value("dbu"), settings);
  settings.phone_dir = ServersPath(Value("dbp"), settings);
  settings.audit_dir = ServersPath(Value("dba"), settings);
  std::string typefaces = Value("hpp");
  if (typefaces.starts_with(kTypefaceOption)) typefaces.erase(0, kTypefaceOption.size());
  if (!typefaces.empty()) settings.typeface_dir = ServersPath(typefaces, settings);
}
