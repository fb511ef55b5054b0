/*
 * Carries calls between programs as directories on the host. A sender fills a Draft under a hidden
 * name, and Deliver() makes it visible by renaming it. A receiver lists what WaitingCalls() finds,
 * has Inspect() check it, reads it in parts with Read(), and then claims it with Take(), another
 * rename to a hidden name. So the name of a directory alone tells how far its call has got. Dial()
 * is separate: it takes the next answer from a number's script. Allowed() is asked before files
 * are opened, read, written or renamed, so that simulated faults take effect there.
 */
#include "platform/gfax/line.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <functional>
#include <utility>

#include "base/dos_time.h"
#include "base/format.h"
#include "base/text.h"
#include "platform/gfax/queue_file.h"
#include "platform/pc/clock.h"
#include "platform/pc/faults.h"
#include "platform/pc/host.h"

namespace gfax::line {
namespace {

namespace fs = std::filesystem;
using pc::FileOp;

constexpr char kInfoFile[] = "call.txt";
// Others may write call.txt, so this bounds what is read of it; anything beyond is ignored.
constexpr size_t kMaxInfoBytes = 4096;
constexpr size_t kMaxScriptBytes = 1 << 20;

constexpr std::pair<std::string_view, Answer::Kind> kAnswerWords[] = {
    {"busy", Answer::kBusy},   {"no-answer", Answer::kNoAnswer}, {"broken", Answer::kBroken},
    {"voice", Answer::kVoice}, {"hang", Answer::kHang},          {"code", Answer::kCode},
};

// ---- Host files

fs::path PathOf(std::string_view below_line) { return fs::path(pc::Host().line) / below_line; }

// A simulated full disk stops just the operations that change the disk: reading a waiting call
// goes on, storing a draft fails.
bool Allowed(FileOp op, const fs::path& path) {
  const pc::Fault fault = pc::FaultAt(op, path.native());
  return fault == pc::Fault::kNone || (fault == pc::Fault::kDiskFull && !pc::ChangesDisk(op));
}

class Descriptor {
 public:
  // A simulated fault and a failed open() both give -1, so callers have one test to make.
  // O_NONBLOCK keeps a named pipe that somebody put on the line from holding up the open.
  Descriptor(FileOp op, const fs::path& path, int flags, mode_t mode = 0)
      : fd_(Allowed(op, path) ? open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode) : -1) {}
  // A copy would close the same descriptor twice.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ != -1) close(fd_);
  }
  explicit operator bool() const { return fd_ != -1; }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// What is on the line is as private as the line's own directory, which we make for its owner only.
mode_t LineMode() {
  // Just the permission bits are taken over. When the directory cannot be examined, the owner
  // alone gets access.
  struct stat status;
  return stat(pc::Host().line.c_str(), &status) == 0 ? status.st_mode & ACCESSPERMS : S_IRWXU;
}

// Makes missing parents first, by recursion that ends at a directory that exists or at the root.
// EEXIST counts as success, since another program may have made the directory after the test
// above.
bool MakeDir(const fs::path& path) {
  std::error_code error;
  if (fs::is_directory(path, error)) return true;
  if (!path.has_relative_path() || !MakeDir(path.parent_path())) return false;
  return Allowed(FileOp::kMakeDir, path) &&
         (mkdir(path.c_str(), LineMode()) == 0 || errno == EEXIST);
}

bool Rename(const fs::path& from, const fs::path& to) {
  return Allowed(FileOp::kRename, to) && rename(from.c_str(), to.c_str()) == 0;
}

// Works for directories too: there fsync() makes the names in it last, as it does the contents of
// a file.
bool Commit(const fs::path& path) {
  const Descriptor file(FileOp::kCommit, path, O_RDONLY);
  return file && fsync(file.fd()) == 0;
}

// `how` is O_APPEND or O_TRUNC.
bool WriteFile(const fs::path& path, ConstBytes data, int how) {
  const Descriptor file(FileOp::kCreate, path, O_WRONLY | O_CREAT | O_NOFOLLOW | how,
                        LineMode() & DEFFILEMODE);
  // A short write counts as failure, though some of the data may then be in the file.
  return file && Allowed(FileOp::kWrite, path) &&
         write(file.fd(), data.data(), data.size()) == std::ssize(data);
}

// Reading at or past the end succeeds with fewer bytes or none: of a 10-byte file, position 8 with
// `most` 4 gives 2 bytes, and position 10 an empty string. Nothing is returned just for a failure.
std::optional<std::string> ReadFile(const fs::path& path, uint64_t position, size_t most) {
  const Descriptor file(FileOp::kOpen, path, O_RDONLY | O_NOFOLLOW);
  if (!file || !Allowed(FileOp::kRead, path)) return std::nullopt;
  std::string data(most, '\0');
  const ssize_t count = pread(file.fd(), data.data(), most, position);
  if (count < 0) return std::nullopt;
  data.resize(count);
  return data;
}

// A link is reported as a link, not as what it points to, so it passes neither for a file nor for
// a directory. An error gives `none`, a missing path `not_found`; Exists() needs that difference.
fs::file_type TypeOf(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type();
}

// The names of that type in a directory, sorted.
std::optional<std::vector<std::string>> Entries(const fs::path& directory, fs::file_type type) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    if (TypeOf(entry->path()) == type) names.push_back(entry->path().filename());
  }
  // A list cut short by an error would look like a call with pages missing, so none is given.
  if (error) return std::nullopt;
  std::ranges::sort(names);
  return names;
}

// One that cannot be read counts as empty, as does a number that has no directory yet.
std::vector<std::string> Directories(const fs::path& directory) {
  return Entries(directory, fs::file_type::directory).value_or(std::vector<std::string>{});
}

// ---- What the files say

std::string FileName(int n, bool file_transfer) {
  return Format("%03d.%s", n, file_transfer ? "bin" : "tif");
}

// Keeps a name only if its number, formatted again, gives the same name: "007.tif" stays, "7.tif"
// and "007.tif.bak" go. The sort is by number because by name "1000.tif" would come before
// "101.tif".
std::vector<std::string> NumberedFiles(std::vector<std::string> names, bool file_transfer) {
  std::erase_if(names, [&](const std::string& name) {
    return !IsDigit(name[0]) || name != FileName(ParseDecimal(name), file_transfer);
  });
  std::ranges::sort(names, {}, ParseDecimal);
  return names;
}

// No value may break out of its line.
std::string Printable(std::string_view value) {
  std::string text(value);
  // The byte is taken as unsigned, so that characters from 0x80 up are kept and not mistaken for
  // control characters.
  std::ranges::replace_if(
      text, [](uint8_t c) { return c < ' '; }, ' ');
  return text;
}

std::string InfoText(const CallInfo& info) {
  std::string text = info.file_transfer ? "kind=file\n" : "kind=fax\n";
  text += "csid=" + Printable(info.csid) + "\n";
  if (!info.addressee.empty()) text += "addressee=" + Printable(info.addressee) + "\n";
  return text;
}

// Changes just the fields that the text names, so the caller's guess of the kind stands when there
// is no "kind" line. The last of several equal keys counts. Values are cleaned here as well, since
// another program may have written them.
void ParseInfo(std::string_view text, CallInfo& info) {
  for (std::string_view line : Tokens(text, "\r\n")) {
    const size_t equals = line.find('=');
    if (equals == line.npos) continue;
    const std::string_view key = Trim(line.substr(0, equals));
    const std::string value = Printable(Trim(line.substr(equals + 1)));
    if (key == "kind") info.file_transfer = value == "file";
    if (key == "csid") info.csid = value;
    if (key == "addressee") info.addressee = value;
  }
}

// A line that means nothing lets the call through.
Answer ParseAnswer(std::string_view line) {
  const std::vector<std::string_view> words = Tokens(line, kWhiteSpace);
  Answer answer;
  for (const auto& [word, kind] : kAnswerWords) {
    if (!words.empty() && words[0] == word) answer.kind = kind;
  }
  if (answer.kind != Answer::kCode) return answer;
  answer.code = UINT16_MAX;  // for one that no record has room for
  // On failure from_chars() leaves the code as it was: "code 1234" gives 1234, while "code", "code
  // x" and "code 99999" give 65535. "code 0" becomes a plain kFax, so a kCode answer never carries
  // 0.
  if (words.size() > 1) std::from_chars(words[1].begin(), words[1].end(), answer.code);
  return answer.code == 0 ? Answer{} : answer;
}

// ---- Names

// Each PC marks its drafts, so that it clears away no other's.
std::string DraftPrefix() {
  return Format(".from-%zx-", std::hash<std::string>{}(pc::Host().directory));
}

// Name order is the order of arrival.
std::string NewCallName() {
  // Fields of fixed width, largest unit first, make names sort by time: 14:07:09 on 5 March 2024
  // begins "20240305-140709-". The ticket at the end tells apart calls of the same instant.
  const pc::Duration now = pc::LocalTime();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now);
  const DosDate date = DateOf(seconds.count());
  const DosTime time = TimeOf(seconds.count());
  return Format("%04d%02d%02d-%02d%02d%02d-%06d-%08x", date.year, date.month, date.day, time.hour,
                time.minute, time.second, static_cast<int>((now - seconds).count()), NewTicket());
}

std::string CallPath(std::string_view number, std::string_view name) {
  return fs::path(number) / name;
}

}  // namespace

std::optional<Answer> Dial(std::string_view number) {
  const fs::path directory = PathOf(number);
  if (!MakeDir(directory)) return std::nullopt;
  const fs::path script = directory / "answer";
  // Without a script the number answers as a fax.
  if (TypeOf(script) != fs::file_type::regular) return Answer{};

  // Two servers must not use up the same line. One that finds the other at it finds the number
  // busy.
  const Descriptor lock(FileOp::kOpen, directory, O_RDONLY | O_DIRECTORY);
  if (!lock) return std::nullopt;
  // The lock is on the directory because the script itself is replaced below: a lock on the old
  // file would not hold off one who opens the new. It ends when `lock` is closed on return.
  if (flock(lock.fd(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
    return Answer{Answer::kBusy};

  const std::optional<std::string> text = ReadFile(script, 0, kMaxScriptBytes);
  if (!text) return std::nullopt;
  // This must come before the subtraction below, which would wrap around for an empty text.
  if (text->empty()) return Answer{};
  // The length with its line end: "busy\nvoice\n" gives min(4, 10) + 1 = 5 and leaves "voice\n".
  // For "busy" without a line end it is min(npos, 3) + 1 = 4, the whole text.
  const size_t first_line = std::min(text->find('\n'), text->size() - 1) + 1;
  const fs::path rest = directory / ".answer";
  // The rest is written beside the script and renamed over it, so the script is not seen half
  // written. An answer that cannot be used up is not given, or it would come again.
  if (!WriteFile(rest, AsBytes(*text).subspan(first_line), O_TRUNC) || !Rename(rest, script)) {
    return std::nullopt;
  }
  return ParseAnswer(text->substr(0, first_line));
}

// `pending_` needs `call_`, so the order of the members matters. If the directory cannot be made,
// the constructor does not say so: Append() and Deliver() return false.
Draft::Draft(std::string_view number, CallInfo info)
    : number_(number),
      call_(CallPath(number, DraftPrefix() + Format("%08x", NewTicket()))),
      info_(std::move(info)),
      pending_(MakeDir(PathOf(call_))) {}

Draft::~Draft() {
  if (pending_) Remove(call_);
}

// Parts go to the end of the file, so they must come in order, and a part that failed must not be
// sent again. The last one commits the whole file.
bool Draft::Append(int n, ConstBytes data, bool last_part) {
  const fs::path path = PathOf(call_) / FileName(n, info_.file_transfer);
  return pending_ && WriteFile(path, data, O_APPEND) && (!last_part || Commit(path));
}

bool Draft::Deliver() {
  const fs::path directory = PathOf(call_);
  const fs::path info = directory / kInfoFile;
  // The rename comes last, after call.txt and the directory are committed, so the call becomes
  // visible only when it is whole. If a step fails, the draft stays pending and the destructor
  // removes it.
  if (!pending_ || !WriteFile(info, AsBytes(InfoText(info_)), O_TRUNC) || !Commit(info) ||
      !Commit(directory) || !Rename(directory, PathOf(CallPath(number_, NewCallName())))) {
    return false;
  }
  pending_ = false;
  Commit(PathOf(number_));  // the far end may have the call already, so it cannot fail now
  return true;
}

// The prefix tells the PC but not the run, so this would also remove a draft still being written.
// Call it before the first Draft is made.
void RemoveOldDrafts() {
  const std::string prefix = DraftPrefix();
  for (const std::string& number : Directories(pc::Host().line)) {
    for (const std::string& name : Directories(PathOf(number))) {
      if (name.starts_with(prefix)) Remove(CallPath(number, name));
    }
  }
}

std::vector<std::string> WaitingCalls(std::string_view number) {
  std::vector<std::string> calls;
  for (const std::string& name : Directories(PathOf(number))) {
    // Drafts and taken calls begin with a dot.
    if (!name.starts_with('.')) calls.push_back(CallPath(number, name));
  }
  return calls;
}

std::optional<Contents> Inspect(const std::string& call) {
  const auto names = Entries(PathOf(call), fs::file_type::regular);
  if (!names) return std::nullopt;

  Contents contents;
  contents.info.file_transfer = !NumberedFiles(*names, true).empty();  // unless call.txt says
  // The search relies on Entries() having sorted the names.
  if (std::ranges::binary_search(*names, kInfoFile)) {
    const std::optional<std::string> text = Read(call, kInfoFile, 0, kMaxInfoBytes);
    if (!text) return std::nullopt;
    ParseInfo(*text, contents.info);
  }
  std::vector<std::string>& files = contents.files;
  files = NumberedFiles(*names, contents.info.file_transfer);
  // The last number is compared with the count: 001, 002 and 004 give 4 against 3, so there is a
  // gap. A call without files is not complete either.
  contents.complete = !files.empty() && files.size() <= kMaxFiles &&
                      ParseDecimal(files.back()) == std::ssize(files);
  // Cut only after `complete` is settled, so that a call that is too long is still marked.
  files.resize(std::min<size_t>(files.size(), kMaxFiles));
  return contents;
}

std::optional<std::string> Read(const std::string& call, std::string_view file, uint64_t position,
                                size_t most) {
  // O_NOFOLLOW in ReadFile() concerns the file alone, so a link in place of the call's directory
  // is turned away here.
  if (TypeOf(PathOf(call)) != fs::file_type::directory) return std::nullopt;
  return ReadFile(PathOf(call) / file, position, most);
}

// The same ticket gives the same name, so whoever keeps the ticket can ask later whether the call
// was taken.
std::string TakenName(std::string_view number, uint32_t ticket) {
  return CallPath(number, Format(".taken-%08x", ticket));
}

bool Take(const std::string& call, const std::string& taken_name) {
  if (!Rename(PathOf(call), PathOf(taken_name))) return false;
  // The result is dropped because the call has been taken by now, and false would say that it
  // still waits.
  Commit(PathOf(taken_name).parent_path());
  return true;
}

std::optional<bool> Exists(const std::string& call) {
  const fs::file_type type = TypeOf(PathOf(call));
  if (type == fs::file_type::none) return std::nullopt;
  return type != fs::file_type::not_found;
}

// Failure is not reported, and file system errors do not throw, as ~Draft() requires. A link under
// that name is left alone.
void Remove(const std::string& call) {
  const fs::path path = PathOf(call);
  std::error_code error;
  if (TypeOf(path) == fs::file_type::directory && Allowed(FileOp::kRemoveDir, path)) {
    fs::remove_all(path, error);
  }
}

}  // namespace gfax::line
