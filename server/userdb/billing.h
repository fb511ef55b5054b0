// The checks of a submission's billing text for the two outside billing systems.
#pragma once

#include <string_view>

// ---- TRS: user, client and matter codes. Its files are in the directory of key dba.

// A check gives 0 for a valid text, kTrsFailure, or some of the three bits.
inline constexpr int kTrsFailure = -1;  // a table could not be read
inline constexpr int kTrsBadUser = 0x01;
inline constexpr int kTrsBadClient = 0x02;
inline constexpr int kTrsBadMatter = 0x04;

bool InitTrsBilling();
int CheckTrsBilling(std::string_view text);
void TermTrsBilling();

// ---- PSG: two fields, each checked against a mask of C:\SDSVAL.CFG.

enum class PsgResult {
  kValid = 0,
  kNoSettings = -1,
  kNoDelimiter = -614,
  kFirstEmpty = -615,
  kFirstMismatch = -616,
  kSecondMismatch = -617,
};

bool InitPsgBilling();
PsgResult CheckPsgBilling(std::string_view text);
void TermPsgBilling();
