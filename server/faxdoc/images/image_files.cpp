#include "server/faxdoc/images/image_files.h"

namespace {

OpenResult OpenFailure(OpenResult not_found, OpenResult path_not_found, OpenResult denied) {
  switch (dos::LastError()) {
    case dos::Error::kFileNotFound:
      return not_found;
    case dos::Error::kPathNotFound:
      return path_not_found;
    case dos::Error::kTooManyOpenFiles:
      return kNoHandleFree;
    case dos::Error::kAccessDenied:
      return denied;
    default:
      return kOtherOpenError;
  }
}

}  // namespace

OpenResult OpenOrCreate(std::string_view path, dos::File& file) {
  file = dos::File(dos::Open(path, dos::kReadWrite));
  if (file) return kOutputExisted;
  if (dos::LastError() == dos::Error::kFileNotFound) file = dos::File(dos::Create(path));
  return file ? kOutputCreated : OpenFailure(kOtherOpenError, kOutputPathNotFound, kOutputDenied);
}

OpenResult OpenPair(std::string_view input, std::string_view output, FilePair& files) {
  files.input = dos::File(dos::Open(input, dos::kRead));
  if (!files.input) return OpenFailure(kInputNotFound, kInputPathNotFound, kInputDenied);
  return OpenOrCreate(output, files.output);
}

bool CutFile(dos::Handle file, int32_t length) {
  return dos::Seek(file, length) == length && dos::Write(file, {}) == 0;
}

ByteReader::Source FileSource(dos::Handle file) {
  return [file](uint32_t position, Bytes buffer) {
    if (position > INT32_MAX) return 0;  // beyond any file's end
    return dos::Seek(file, position) < 0 ? -1 : dos::Read(file, buffer);
  };
}
