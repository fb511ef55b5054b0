// The check that admits a user and gives them a session slot.
#pragma once

#include <cstdint>
#include <string_view>

#include "server/core/requests/results.h"
#include "server/core/requests/session.h"

struct LoginRequest {
  std::string_view name;
  std::string_view password;
  bool take_over = false;     // end the user's older session
  bool admin_rights = false;  // a new user gets the rights of key dea, not of key deu
  std::string_view routing;   // of a new user
};

struct LoginOutcome {
  LoginResult result;
  uint8_t slot = 0;  // when accepted
};

LoginOutcome CheckLogin(const LoginRequest& request);
