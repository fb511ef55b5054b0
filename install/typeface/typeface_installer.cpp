/*
 * Indexes a whole directory of typefaces in one run and reports how that went. InstallTypefaces
 * makes the directory current, has its libraries listed, installs a face for each record of the
 * list and then re-synchronizes the index. TypefaceStep runs it and turns a failure into a
 * message.
 */
#include "install/typeface/typeface_installer.h"

#include <string>
#include <vector>

#include "install/typeface/face_install.h"
#include "platform/pc/dos.h"

TypefaceFailure InstallTypefaces(std::string_view directory) {
  using enum TypefaceFailure;
  constexpr TypefaceResult kOk = TypefaceResult::kOk;

  const std::string previous = dos::CurrentDir();
  if (!dos::ChangeDir(directory.empty() ? kDefaultTypefaceDir : directory)) return kBadDirectory;
  // The server reads the paths from elsewhere, so they must be full ones.
  const std::string here = dos::CurrentDir();

  // The first call writes the list and gives the number of records; the second needs a vector of
  // just that size.
  size_t count = 0;
  if (LIBlist(here, count) != kOk) return kCannotList;
  if (count == 0) return kNoTypefaces;
  std::vector<pcl::TypefaceRecord> records(count);
  if (LIBlist(here, records) != kOk) return kCannotReadList;

  for (const pcl::TypefaceRecord& record : records) {
    if (FACEinstall(record, here, here) != kOk) return kCannotInstall;
  }
  // This comes after the loop, so it runs once, and only when each face went in.
  if (ReSynchronize(here, here) != kOk) return kCannotSynchronize;
  // Reached on success alone; the earlier returns leave the new directory current.
  dos::ChangeDir(previous);
  return kNone;
}

void TypefaceStep(std::string_view directory,
                  const std::function<void(std::string_view text)>& show_message) {
  // No failure code is passed on, so the caller learns of one only through the message.
  switch (InstallTypefaces(directory)) {
    case TypefaceFailure::kNone:
      return;
    case TypefaceFailure::kBadDirectory:
      return show_message("Typeface directory is invalid");
    case TypefaceFailure::kCannotList:
    case TypefaceFailure::kCannotReadList:
      return show_message("LIBlist first call failure");
    case TypefaceFailure::kNoTypefaces:
      return show_message("No typefaces found.");
    case TypefaceFailure::kCannotInstall:
      return show_message("FACEinstall failure.");
    case TypefaceFailure::kCannotSynchronize:
      return show_message("Re-Synchronize");
  }
}
