// The stand-in for a workstation's software: it sends a fax, lists a queue or fetches an event's
// attachments.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/text.h"
#include "platform/pc/host.h"
#include "workstation/client.h"
#include "workstation/wording.h"

namespace workstation {
namespace {

namespace fs = std::filesystem;

// Printed as it stands. The options, commands and extensions are written out by hand, so a change
// to Parse's table, kCommands or kExtensions needs one here too.
constexpr char kHelp[] = R"(usage: workstation [options] send DESTINATION [FILE...]
       workstation [options] list [task|receive|log]
       workstation [options] fetch EVENT [DIRECTORY]

send   Faxes the files to a number, or to a user of the server written as {NAME}, and waits
       for the outcome. Names that end in .dcx, .pcx, .tif or .pcl are taken as such, any
       other as plain text.
list   Shows a queue, oldest first; the task queue if none is named. A fax is in no queue
       while a board is sending it.
fetch  Copies an event's attachments into the directory, the current one if none is named.

  --network NET    ipx (the default), netbios or vines
  --server NAME    the server to use, instead of the first that answers
  --user NAME      who logs in; GUEST if not given
  --password TEXT
  --take-over      end this user's older session

for send:
  --cover          begin with a cover page
  --to NAME, --from NAME, --message TEXT
                   what the cover page says; the --to name also goes with the call, and a
                   server that answers files the fax under it
  --tag TEXT       billing codes
  --transfer       send the files as they are, not as fax pages
  --no-wait        return once the server has accepted the fax

The server is looked for at TALVEX_ADDRESS and at each of TALVEX_PEERS, under TALVEX_PORT_BASE.
Exit code: 0 done, 1 refused or failed, 2 a mistake in the command.
)";

enum ExitCode { kSucceeded = 0, kFailed = 1, kMisused = 2 };

// The pause between two questions about an event, so at most about five a second.
constexpr std::chrono::milliseconds kBetweenLooks{200};

// Parse writes straight into these fields, so the initial values are the defaults of the options
// not given.
struct Options {
  std::string network = "ipx";
  std::string server;
  Credentials user = {.name = "GUEST"};
  Fax fax;
  bool transfer = false, no_wait = false, help = false;
  std::vector<std::string> words;  // the command and its arguments
};

using Arguments = std::span<const std::string>;

// Holds references to locals of RunLoggedIn and is valid only while the command runs.
struct Session {
  const Options& options;
  Link& link;
  Client& client;
};

// Set by the callback given to pc::CatchSignals; volatile makes AwaitOutcome's loop read it afresh
// on each pass.
volatile bool interrupted = false;

// Returns the code it was given, so that a caller can report and leave in one statement.
ExitCode Complain(ExitCode code, const std::string& text) {
  std::fprintf(stderr, "workstation: %s%s\n", text.c_str(),
               code == kMisused ? " (see --help)" : "");
  return code;
}

// ---- send

constexpr std::pair<FileType, std::string_view> kExtensions[] = {
    {FileType::kText, ".TXT"}, {FileType::kDcx, ".DCX"},   {FileType::kPcx, ".PCX"},
    {FileType::kTiff, ".TIF"}, {FileType::kTiff, ".TIFF"}, {FileType::kPcl, ".PCL"},
};

std::optional<Attachment> ReadAttachment(const fs::path& path) {
  std::error_code error;
  std::ifstream file(path, std::ios::binary);
  // On some systems a directory opens like a file, hence the second test. The error argument keeps
  // it from throwing.
  if (!file || fs::is_directory(path, error)) return std::nullopt;
  Attachment attachment;
  attachment.contents.assign(std::istreambuf_iterator<char>(file), {});
  // A leading "*" would make the client take this for a library file and upload nothing, so
  // "*memo.txt" is sent as "memo.txt".
  attachment.path = TrimLeft(path.filename().string(), "*");
  for (const auto& [type, extension] : kExtensions) {
    // Without a match the type stays kText, the default of Attachment.
    if (EqualsNoCase(path.extension().string(), extension)) attachment.type = type;
  }
  return attachment;
}

// Asks for the event until it turns up in the log queue, where its status is final. While it is on
// a board the queue is kNoQueue, and the loop goes on. An interruption ends the wait, not the
// event.
ExitCode AwaitOutcome(const Session& session, EventId e) {
  while (!interrupted && !pc::StopRequested()) {
    const auto info = session.client.Info(e);
    if (!info) return Complain(kFailed, Format("the server no longer answers for event %u", e));
    if (info->queue == kLogQueue) {
      std::printf("event %u: %s\n", e, StatusText(info->header.status).c_str());
      return info->header.status == kStatusCompleted ? kSucceeded : kFailed;
    }
    session.link.Receive(kBetweenLooks);  // nothing comes, but the link keeps itself alive
  }
  return Complain(kFailed, Format("stopped waiting; event %u stays in the queue", e));
}

ExitCode Send(const Session& session, Arguments arguments) {
  Fax fax = session.options.fax;
  fax.destination = arguments[0];
  // The user's name stands in for a missing --from.
  if (fax.from_name.empty()) fax.from_name = session.options.user.name;
  if (session.options.transfer) fax.transfer_type = TransferType::kFile;
  // A destination that fills the whole field is refused too; it must be at least one character
  // shorter.
  if (fax.destination.size() >= sizeof(ControlFile::destination)) {
    return Complain(kMisused, "the destination is too long");
  }
  // Just a destination is enough only when there is a cover page to send.
  if (arguments.size() == 1 && !fax.cover_page) return Complain(kMisused, "nothing to send");
  // The files are read before Submit, so an unreadable one ends the command before an event is
  // made.
  for (const std::string& path : arguments.subspan(1)) {
    const auto attachment = ReadAttachment(path);
    if (!attachment) return Complain(kFailed, "cannot read " + path);
    fax.attachments.push_back(*attachment);
  }

  const Result result = session.client.Submit(fax);
  if (!IsEvent(result)) return Complain(kFailed, "the fax was refused: " + RefusalText(result));
  std::printf("event %u: accepted\n", result);
  // Output to a pipe or file is buffered, and without this the number would not show until the
  // wait is over.
  std::fflush(stdout);
  return session.options.no_wait ? kSucceeded : AwaitOutcome(session, result);
}

// ---- list

ExitCode List(const Session& session, Arguments arguments) {
  constexpr std::string_view kQueueNames[kQueueCount] = {"task", "receive", "log"};
  // The position in kQueueNames becomes the Queue value, so the names must stay in the order of
  // that enum. "receive" gives 1; with no argument the array itself points at "task".
  const auto name = arguments.empty() ? kQueueNames : std::ranges::find(kQueueNames, arguments[0]);
  if (name == std::end(kQueueNames)) return Complain(kMisused, "no such queue: " + arguments[0]);

  std::puts(kListHeading);
  for (const EventId e : session.client.List(static_cast<Queue>(name - kQueueNames))) {
    // An event may be gone by the time it is asked about; it is then left out.
    if (const auto info = session.client.Info(e)) std::puts(ListLine(e, info->header).c_str());
  }
  return kSucceeded;
}

// ---- fetch

// The name is our own: one that came from a caller could lead anywhere.
std::string FetchedName(EventId e, int n, const ControlFile& header, const FTR& ftr) {
  // The first entry of a type decides, so a TIFF gets .TIF and not .TIFF: attachment 2 of event 12
  // becomes "12-2.tif".
  const auto known =
      std::ranges::find(kExtensions, ftr.type, &std::pair<FileType, std::string_view>::first);
  // Files sent as they are get .bin, whatever type their FTR gives, as does a type that has no
  // extension here.
  const bool typed = header.transfer_type != TransferType::kFile && known != std::end(kExtensions);
  std::string name = Format("%u-%d", e, n).append(typed ? known->second : ".BIN");
  std::ranges::transform(name, name.begin(), ToLower);
  return name;
}

ExitCode Save(const fs::path& path, std::string_view contents) {
  std::ofstream file(path, std::ios::binary);
  // The flush brings out a write error now, while it can still be reported; the destructor would
  // swallow it.
  if (!(file << contents).flush()) return Complain(kFailed, "cannot write " + path.string());
  std::puts(path.c_str());
  return kSucceeded;
}

// A received fax that the server could not join into one file is there as its pages.
ExitCode FetchPages(Client& client, EventId e, int n, const FTR& ftr, const fs::path& directory) {
  for (int page = 1; page <= ftr.page_count; ++page) {
    // ReadPage takes the page as a byte, and 256 would become 0. Pages past 255 therefore count as
    // missing.
    const auto contents = page <= UINT8_MAX ? client.ReadPage(e, n, page) : std::nullopt;
    if (!contents) return Complain(kFailed, Format("cannot get page %d of attachment %d", page, n));
    // Page 3 of attachment 2 of event 12 is saved as "12-2-003.tif".
    const ExitCode saved = Save(directory / Format("%u-%d-%03d.tif", e, n, page), *contents);
    if (saved != kSucceeded) return saved;
  }
  return kSucceeded;
}

ExitCode Fetch(const Session& session, Arguments arguments) {
  const int32_t e = ParseDecimal(arguments[0]);
  // Checked while the number is still an int32_t, before it is narrowed to an EventId: a larger
  // one could turn into some other event's number.
  if (e < 1 || e > kMaxEvent) return Complain(kMisused, "no event number: " + arguments[0]);
  const auto info = session.client.Info(e);
  const auto ftrs = session.client.ReadFtrs(e);
  // Both are needed: the FTRs tell how many attachments there are, the header whether they were
  // sent as plain files.
  if (!info || !ftrs) return Complain(kFailed, Format("there is no event %d for this user", e));

  const fs::path directory = arguments.size() > 1 ? arguments[1] : "";
  std::error_code error;  // shows when the first file is written
  fs::create_directories(directory, error);
  for (int n = 1; n <= std::ssize(*ftrs); ++n) {
    const FTR& ftr = (*ftrs)[n - 1];
    const auto contents = session.client.ReadFile(e, n);
    // Only a TIFF with a page count can still be had page by page; for other attachments a missing
    // file is final.
    if (!contents && (ftr.type != FileType::kTiff || ftr.page_count == 0)) {
      return Complain(kFailed, Format("the server does not have attachment %d", n));
    }
    const ExitCode saved = contents
                               ? Save(directory / FetchedName(e, n, info->header, ftr), *contents)
                               : FetchPages(session.client, e, n, ftr, directory);
    // The first failure ends the command, and files already saved stay.
    if (saved != kSucceeded) return saved;
  }
  return kSucceeded;
}

// ---- The command line

struct Command {
  std::string_view name;
  // These count the arguments after the command's own name. Run checks them, which is why Send and
  // Fetch may use arguments[0] untested.
  size_t least_arguments, most_arguments;
  ExitCode (*run)(const Session&, Arguments);
};
constexpr Command kCommands[] = {
    {"send", 1, kMaxAttachments, Send},
    {"list", 0, 1, List},
    {"fetch", 1, 2, Fetch},
};

// Returns what is wrong, if anything.
std::optional<std::string> Parse(Arguments arguments, Options& options) {
  // Each row sets one of the two pointers: `flag` for an option that stands alone, `text` for one
  // that takes the next word.
  const struct {
    std::string_view name;
    bool* flag;
    std::string* text;
  } table[] = {
      {"--help", &options.help, nullptr},
      {"--network", nullptr, &options.network},
      {"--server", nullptr, &options.server},
      {"--user", nullptr, &options.user.name},
      {"--password", nullptr, &options.user.password},
      {"--take-over", &options.user.take_over, nullptr},
      {"--cover", &options.fax.cover_page, nullptr},
      {"--to", nullptr, &options.fax.to_name},
      {"--from", nullptr, &options.fax.from_name},
      {"--message", nullptr, &options.fax.message},
      {"--tag", nullptr, &options.fax.tag},
      {"--transfer", &options.transfer, nullptr},
      {"--no-wait", &options.no_wait, nullptr},
  };
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    const auto option = std::ranges::find_if(table, [&](auto& row) { return row.name == word; });
    if (option == std::end(table)) {
      // A word with a single dash passes as an argument.
      if (word.starts_with("--")) return "no such option: " + word;
      options.words.push_back(word);
    } else if (option->flag) {
      *option->flag = true;
    } else if (++i < arguments.size()) {
      *option->text = arguments[i];
    } else {
      return word + " needs a value";
    }
  }
  // MakeControlFile puts the FTRs behind the message, and a longer one would push their offset
  // past 16 bits.
  if (options.fax.message.size() > kLongestMessage) return "the message is too long";
  return std::nullopt;
}

ExitCode RunLoggedIn(const Options& options, Network network, const Command& command) {
  // Must come before Connect, which uses the addresses of the booted host.
  pc::BootWithoutDrives();
  pc::CatchSignals([] { interrupted = true; });
  const Connected connected = Connect(network, options.server);
  if (!connected.link) return Complain(kFailed, connected.error);

  // The client keeps a reference to the link. `connected` is declared first and so outlives it.
  Client client(*connected.link);
  const auto login = client.Login(options.user);
  if (!login) return Complain(kFailed, "the server does not answer");
  if (*login != LoginResult::kAccepted) {
    return Complain(kFailed, "the login was refused: " + RefusalText(*login));
  }
  const ExitCode code =
      command.run({options, *connected.link, client}, Arguments(options.words).subspan(1));
  // Logs out after a failed command too; the exit code stays the command's.
  client.Logout();
  return code;
}

// Finds the mistakes in names and argument counts before anything is booted or connected. Parse
// comes first, so a bad option is reported even beside --help, while --help works without a
// command.
ExitCode Run(Arguments arguments) {
  Options options;
  if (const auto mistake = Parse(arguments, options)) return Complain(kMisused, *mistake);
  if (options.help) {
    std::fputs(kHelp, stdout);
    return kSucceeded;
  }
  const auto network = ParseNetwork(options.network);
  if (!network) return Complain(kMisused, "no such network: " + options.network);
  if (options.words.empty()) return Complain(kMisused, "no command");

  const auto command = std::ranges::find(kCommands, options.words[0], &Command::name);
  if (command == std::end(kCommands)) {
    return Complain(kMisused, "no such command: " + options.words[0]);
  }
  // "fetch 12 out" is three words and counts as two arguments, the most that fetch takes.
  const size_t count = options.words.size() - 1;
  if (count < command->least_arguments || count > command->most_arguments) {
    return Complain(kMisused, "the wrong number of arguments for " + options.words[0]);
  }
  return RunLoggedIn(options, *network, *command);
}

}  // namespace
}  // namespace workstation

int main(int argc, char** argv) {
  // Skips the program's name. The vector is a temporary that lasts until Run returns, long enough
  // for the span made from it.
  return workstation::Run(std::vector<std::string>(argv + 1, argv + argc));
}
