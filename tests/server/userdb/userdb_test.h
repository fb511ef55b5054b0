// The running server, with its tables seen through the stock sqlite3 tool.
#pragma once

#include "server/core/config/server_config.h"
#include "server/core/requests/session.h"
#include "tests/server/support/test_server.h"
#include "tests/support/table_files.h"

using testing::HasSubstr;
using testing::Not;

class UserDbTest : public ServerTest {
 protected:
  std::string Sql(const std::string& table, const std::string& sql) {
    return Sqlite3(pc.Host("DB\\" + table + ".DB"), sql);
  }

  // The columns of one user's row.
  std::string User(const std::string& name, const std::string& columns) {
    return Sql("USERS", "SELECT " + columns + " FROM USERS WHERE Name = '" + name + "'");
  }

  // The login's result as the workstation gets it.
  int TryLogin(const workstation::Credentials& credentials) {
    return static_cast<int>(visitors.emplace_back().Login(credentials).value());
  }

  std::list<TestUser> visitors;
};
