// What the operator has chosen, and the directories that follow from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct Transport {
  std::string_view program;      // without ".EXE"
  std::string_view symbol;       // in the install script
  std::string_view config_file;  // on disk 1
  size_t longest_user_name;      // that both its USERS table and a login can hold
};
inline constexpr Transport kTransports[] = {{"ZOR_IPX", "IPX/SPX", "NETWARE.CFG", 17},
                                            {"ZOR_NB", "NetBIOS", "NETBIOS.CFG", 17},
                                            {"ZOR_BAN", "NetBIOS3COM", "BANYAN.CFG", 59}};
enum TransportId { kIpx, kNetBios, kVines };

struct SortOrder {
  std::string_view letter;  // key pxs
  std::string_view word;    // in the install script
};
inline constexpr SortOrder kSortOrders[] = {
    {"a", "USASCII"}, {"i", "INTER"}, {"s", "FIN"}, {"n", "NOR"}};
enum SortOrderId { kUsAscii, kInternational, kFinnish, kNorwegian };

struct PrinterSettings {
  // Of key prs, as the server reads it.
  static constexpr int kPrintOutgoing = 0x01, kPrintIncoming = 0x02;

  int type;            // key prt
  int selection;       // key prs
  std::string device;  // key prf
};

struct Administrator {
  std::string name, password;
  uint16_t rights = 0x03FF;
};

enum StartupFiles { kEditStartupFiles, kWriteSamples };

inline constexpr char kConfigName[] = "TALVEX.CFG";

// Directories are full paths, which end in "\" only when they are a root.
struct Settings {
  char source_drive = 'A';
  std::string install_dir = "C:\\TALVEX";
  std::string user_dir, phone_dir, audit_dir, typeface_dir;

  bool upgrade = false;
  TransportId transport = kIpx;
  SortOrderId sort_order = kInternational;
  std::optional<PrinterSettings> printer;  // once its screen has been accepted
  Administrator admin;
  StartupFiles startup_files = kEditStartupFiles;

  std::string source_root() const { return {source_drive, ':', '\\'}; }
  std::string install_root() const { return install_dir.substr(0, 3); }
  std::string soft_font_dir() const { return Installed("SFT"); }
  std::string Installed(std::string_view name) const;

  // `path` is a full one, and puts the other directories in their usual places.
  void SetInstallDir(std::string_view path);
};

// Empty when the server could not work there, or the install script not name it.
std::string UsableDirectory(std::string_view typed);

// The board driver takes paths of 65 characters, and the server adds 28 for a mailbox's file.
inline constexpr size_t kLongestInstallDir = 65 - 28;
