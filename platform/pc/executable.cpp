/*
 * Works out a program's size from its headers alone. ImageSize tries the DOS signature first and
 * then the ELF magic, and reads each header from position 0.
 */
#include "platform/pc/executable.h"

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstring>

#include "platform/pc/file.h"

namespace dos {
namespace {

constexpr uint16_t kDosSignature = MakeWord('Z', 'M');
constexpr int64_t kPageSize = 512;

struct DosHeader {
  le16 signature;
  le16 last_page_bytes;  // 0: the last page is full
  le16 pages;
};

int64_t DosImageSize(const DosHeader& header) {
  // 3 pages with 100 bytes in the last give 1536 - 412 = 1124.
  const int64_t unused = header.last_page_bytes ? kPageSize - header.last_page_bytes : 0;
  return std::max<int64_t>(header.pages * kPageSize - unused, 0);
}

// Linkers differ in whether the table of sections or a section comes last.
int64_t HostImageSize(Handle file, const ElfW(Ehdr) & header) {
  uint64_t end = header.e_shoff + header.e_shnum * sizeof(ElfW(Shdr));
  // Stopping once end passes INT32_MAX keeps the positions given to ReadAt within 32 bits.
  for (int i = 0; i < header.e_shnum && end <= INT32_MAX; ++i) {
    ElfW(Shdr) section;
    if (!ReadAt(file, header.e_shoff + i * sizeof section, BytesOf(section))) break;
    // A SHT_NOBITS section, such as .bss, takes no room in the file, so its size must not count.
    if (section.sh_type != SHT_NOBITS)
      end = std::max<uint64_t>(end, section.sh_offset + section.sh_size);
  }
  return std::min<uint64_t>(end, INT32_MAX);
}

}  // namespace

int64_t ImageSize(Handle file) {
  DosHeader dos_header;
  if (ReadAt(file, 0, BytesOf(dos_header)) && dos_header.signature == kDosSignature) {
    return DosImageSize(dos_header);
  }
  ElfW(Ehdr) header;
  const bool host =
      ReadAt(file, 0, BytesOf(header)) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0;
  return host ? HostImageSize(file, header) : 0;
}

}  // namespace dos
