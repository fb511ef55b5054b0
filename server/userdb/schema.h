// The four tables of the user database: their fields in order, and their one record buffer each.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "server/core/program.h"
#include "server/core/server_limits.h"
#include "server/userdb/db.h"

// A cursor that declares its table's fields as members. Made without a table, it serves as the
// layout from which to create one.
class Layout : public TableCursor {
 public:
  explicit Layout(const TableRef& table = {}) : TableCursor(table) {}

  const std::vector<tables::Field>& Fields() const { return fields_; }
  bool HasEveryField() const { return has_every_field_; }

 protected:
  FieldRef Alpha(const char* name, int width) { return Declare(name, tables::Alpha(width)); }
  FieldRef Short(const char* name) { return Declare(name, tables::kShort); }
  FieldRef Number(const char* name) { return Declare(name, tables::kNumber); }
  FieldRef Date(const char* name) { return Declare(name, tables::kDate); }

 private:
  FieldRef Declare(const char* name, tables::FieldType type) {
    fields_.push_back({name, type});
    FieldRef field(*this, name);
    has_every_field_ &= field.Ok();
    return field;
  }

  std::vector<tables::Field> fields_;
  bool has_every_field_ = true;
};

struct UsersTable : Layout {
  using Layout::Layout;
  static constexpr size_t kKeyFields = 1;
  static constexpr size_t kMailboxField = 1, kRoutingField = 2;  // these have an index

  FieldRef name = Alpha("Name", Program.user_name_width);  // in upper case
  FieldRef mailbox = Short("MBox");
  FieldRef routing = Alpha("Routing", 32);
  FieldRef fax_name = Alpha("FaxName", 32);
  FieldRef reg_exp = Short("RegExp");  // 1: Routing is a pattern
  FieldRef in_board = Number("InBoard");
  FieldRef out_board = Number("OutBoard");
  FieldRef rights = Short("Rights");
  FieldRef password = Alpha("Password", 16);
  FieldRef last_login = Date("LastLogin");
  FieldRef first_login = Date("FirstLogin");

  MailboxId Mailbox() const { return GetShort(mailbox); }
};

struct AuditTable : Layout {
  using Layout::Layout;

  FieldRef date = Date("Date");
  FieldRef time = Alpha("Time", 9);
  FieldRef duration = Alpha("Duration", 9);
  FieldRef mode = Alpha("Mode", 5);
  FieldRef type = Alpha("Type", 5);
  FieldRef status = Short("Status");
  FieldRef pages = Short("Pages");
  FieldRef to = Alpha("To", 33);
  FieldRef from = Alpha("From", 33);
  FieldRef phone = Alpha("Phone", 48);
  FieldRef tag = Alpha("Tag", 65);
  FieldRef csid = Alpha("CSID", 22);
  FieldRef errors = Short("Errors");
  FieldRef retries = Short("Retries");
  FieldRef board = Short("Board");
  FieldRef mailbox = Short("MBox");
  FieldRef posted = Short("Posted");
  FieldRef id = Alpha("ID", 9);
  FieldRef noise = Short("Noise");
  FieldRef speed = Short("Speed");
  FieldRef quality = Short("Quality");
  FieldRef strength = Short("Strength");
  FieldRef driver_status = Short("GFaxStat");
};

struct PhoneTable : Layout {
  using Layout::Layout;
  static constexpr size_t kKeyFields = 2;
  static constexpr size_t kIdField = 2;  // has an index

  struct NumberFields {
    FieldRef country, area, number;
  };

  FieldRef name = Alpha("Name", 32);
  FieldRef owner = Short("Owner");  // a mailbox; 0 hides the entry from everybody
  FieldRef id = Short("ID");
  FieldRef type = Short("Type");
  FieldRef status = Short("Status");
  FieldRef company = Alpha("Company", 32);
  NumberFields fax{Alpha("FaxC", 4), Alpha("FaxA", 5), Alpha("FaxN", 32)};
  NumberFields voice{Alpha("VoiceC", 4), Alpha("VoiceA", 5), Alpha("VoiceN", 32)};
  FieldRef time = Short("Time");
  FieldRef poll_code = Alpha("PollCode", 2);
  FieldRef audit_info = Alpha("AuditInfo", 16);
  FieldRef bft_flag = Short("BFTflag");  // of a group: the member slots used so far
  FieldRef revised = Date("Revised");
};

// Member slot i of a group is member[i % kRowSlots] of its row with Seq i / kRowSlots.
struct GroupTable : Layout {
  using Layout::Layout;
  static constexpr size_t kKeyFields = 2;
  static constexpr int kRowSlots = 8;

  FieldRef id = Short("ID");
  FieldRef seq = Short("Seq");
  std::array<FieldRef, kRowSlots> member{Short("M1"), Short("M2"), Short("M3"), Short("M4"),
                                         Short("M5"), Short("M6"), Short("M7"), Short("M8")};
};

// Open from OpenDatabases to CloseDatabases.
inline UsersTable Users;
inline AuditTable Audit;
inline PhoneTable Phone;
inline GroupTable Group;
