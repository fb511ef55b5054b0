// How a step of the typeface installation ends.
#pragma once

enum class TypefaceResult {
  kOk = 0,
  kLoaderFailed = 1,
  kNoIndex = 99,
  kCannotCreate = 202,
  kWrittenShort = 203,
  kReadShort = 205,
  kCannotOpenLibrary = 301,
  kNotALibrary = 302,
  kBadLibrary = 303,  // it cannot be read, or is of the older type
  kNoAttributes = 307,
  kNoHpRecord = 308,
  kTooManyFaces = 309,
  kNoFiles = 400,
  kCannotOpenList = 401,
  kWrongListSize = 403,
  kCannotCreateList = 405,
  kListWrittenShort = 406,
};
