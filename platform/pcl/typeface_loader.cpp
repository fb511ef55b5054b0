/*
 * Copies a typeface library whole to the target once its type word has been checked; the face id
 * and complement serve only the error message.
 */
#include "platform/pcl/typeface_loader.h"

#include "base/format.h"
#include "platform/pc/file.h"
#include "platform/pcl/typeface_library.h"

namespace pcl {

int LoadTypeface(std::string_view target, uint32_t face_id, uint32_t complement,
                 std::string_view source, dos::Handle messages) {
  const auto fail = [&](const char* reason) {
    const std::string line = Format("Face %u, complement %u: %s\r\n", face_id, complement, reason);
    dos::WriteExactly(messages, AsBytes(line));
    return 1;
  };
  const auto library = dos::ReadWholeFile(source);
  // A library of the older type is refused too, with the same message as an unreadable file.
  if (!library || Load<le16>(AsBytes(*library)) != kLibraryType) return fail("no library");
  return dos::WriteWholeFile(target, AsBytes(*library)) ? 0 : fail("cannot write the new file");
}

}  // namespace pcl
