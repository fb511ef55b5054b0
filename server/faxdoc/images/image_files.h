// What the two image converters share: their pair of files, and the result of a step.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/imaging/byte_reader.h"
#include "platform/pc/file.h"

// A step converts at most this many rows, and writes once that many bytes have gathered.
inline constexpr int kRowsPerStep = 16;
inline constexpr size_t kOutputBlockSize = 8192;

// The result of a step: some of these bits...
inline constexpr uint16_t kStepMore = 0x01;
inline constexpr uint16_t kStepClipped = 0x02;      // the page is wider than a fax
inline constexpr uint16_t kStepOverwriting = 0x40;  // the next page's file was there already
// ...or a failure, which ends the conversion.
inline constexpr uint16_t kStepFailed = 0x80;
inline constexpr uint16_t kStepInvalid = kStepFailed | 0x04;
inline constexpr uint16_t kStepNotBilevel = kStepFailed | 0x08;
inline constexpr uint16_t kStepReadError = kStepFailed | 0x10;
inline constexpr uint16_t kStepWriteError = kStepFailed | 0x20;
inline constexpr uint16_t kStepNoRoom = kStepFailed | 0x40;  // in the DCX file's page table

enum OpenResult : uint16_t {
  kOutputCreated = 0,
  kOutputExisted = 1,
  kInputNotFound = 2,
  kInputPathNotFound = 3,
  kNoHandleFree = 4,
  kInputDenied = 5,
  kOutputPathNotFound = 6,
  kOutputDenied = 7,
  kOtherOpenError = 0xFFFF,
};
constexpr bool Opened(OpenResult result) { return result <= kOutputExisted; }

// Both close when the pair goes.
struct FilePair {
  dos::File input, output;
};

// For reading and writing. An existing file keeps its contents.
OpenResult OpenOrCreate(std::string_view path, dos::File& file);
OpenResult OpenPair(std::string_view input, std::string_view output, FilePair& files);

// Ends the file at `length`.
bool CutFile(dos::Handle file, int32_t length);

ByteReader::Source FileSource(dos::Handle file);
