// Sequences of workstation packets, calls and pauses against the whole running server. Each input
// meets the same four users, logged in and with events in every queue; afterwards all that it made
// must be removable.
//
// Until the supervisor has spoken, nothing of Ann's may reach the others or change.

#include <algorithm>
#include <array>
#include <utility>

#include "platform/pc/dos.h"
#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/events/event_store.h"
#include "server/core/files/names.h"
#include "server/core/requests/cas_calls.h"
#include "server/userdb/phone_entries.h"
#include "server/userdb/profile.h"
#include "server/userdb/tlv.h"
#include "server/userdb/user_rows.h"
#include "server/userdb/users.h"
#include "tests/fuzz/busy_server.h"

namespace fuzz {
namespace {

using workstation::Fax;

constexpr std::string_view kSecret = "Ann's secret";
constexpr uint16_t kSupervisorsRights = 0x7FFF & ~kRightPrivateLibrary;
constexpr MailboxId kAnn = 1;
constexpr auto kLongestRun = 25s;

enum Step : uint8_t { kCas, kDos, kPacket, kUpload, kSubmit, kWait, kCall, kSwitchUser, kSteps };
enum Who : uint8_t { kMallory, kEve, kStranger, kBoss, kStations };

TestServer* server;
ServerConfig settings;
// Never destroyed, since the transport's tables may go first.
auto& ann = *new std::optional<TestUser>;
auto& stations = *new std::array<std::optional<TestUser>, kStations>;
std::vector<std::pair<std::string, std::string>> anns_files;

class Session {
 public:
  explicit Session(std::string_view input) : script_(input) {}

  void Play() {
    while (!script_.done()) TakeStep();
    Wait(1s);
    if (!boss_has_spoken_) CheckAnnsFiles();
  }
  bool boss_has_spoken() const { return boss_has_spoken_; }

 private:
  void TakeStep() {
    switch (script_.Byte() % kSteps) {
      case kCas:
        return Exchange(PacketClass::kCasCall);
      case kDos:
        return Exchange(PacketClass::kDosCall);
      case kPacket:
        return Exchange(PacketClass{script_.Byte()});
      case kUpload:
        user_->Upload(script_.Field());
        return;
      case kSubmit:
        return Submit();
      case kWait:
        return Wait(1s * (script_.Byte() % 16));
      case kCall:
        return Call();
      case kSwitchUser:
        return SwitchUser(script_.Byte() % kStations);
    }
  }

  void SwitchUser(int who) {
    user_ = &*stations[who];
    if (who == kBoss && !std::exchange(boss_has_spoken_, true)) CheckAnnsFiles();
  }

  // The highest values of BX stand for what the last replies gave: an event, or a handle.
  void Exchange(PacketClass packet_class) {
    const uint16_t ax = script_.Word();
    workstation::Registers registers{script_.Word(), script_.Word(), script_.Word()};
    if (registers.bx == 0xFFFE) registers.bx = last_ax_;
    if (registers.bx == 0xFFFD) registers.bx = last_bx_;
    const auto answer = user_->Exchange(packet_class, ax, registers, AsBytes(script_.Field()));
    if (workstation::IsEvent(answer.ax)) last_ax_ = answer.ax;
    if (answer.length >= kThroughBx && answer.bx != 0) last_bx_ = answer.bx;
    user_->link.replies.clear();

    const std::string_view data = AsText(BytesOf<RequestPacket>(answer));
    Require(boss_has_spoken_ || input_knows_secret_ || data.find(kSecret) == data.npos,
            "a reply gives away a secret of Ann's");
  }

  // A short way to a fax that is well enough formed to reach the engines.
  void Submit() {
    const uint8_t shape = script_.Byte();
    Fax fax{.destination = std::string(script_.Field()),
            .transfer_type = TransferType(shape % 3),
            .cover_page = (shape & 0x80) != 0,
            .message = std::string(script_.Field())};
    const EventId source = script_.Byte();
    for (int count = script_.Byte() % 4; count > 0; --count) {
      fax.attachments.push_back(
          {FileType{script_.Byte()}, std::string(script_.Field()), std::string(script_.Field())});
    }
    last_ax_ = source ? user_->Forward(source, fax) : user_->Submit(fax);
  }

  void Call() {
    const std::string_view info = script_.Field();
    CallServer(*server, "call" + std::to_string(++calls_), info, std::string(script_.Field()));
  }

  void Wait(pc::Duration duration) {
    if ((waited_ += duration) <= kLongestRun) server->RunFor(duration);
  }

  static void CheckAnnsFiles() {
    for (const auto& [path, contents] : anns_files) {
      Require(server->pc.Read(path) == contents, "a file of Ann's has changed");
    }
  }

  Script script_;
  const bool input_knows_secret_ = script_.Holds(kSecret.substr(0, 4));
  TestUser* user_ = &*stations[kMallory];
  bool boss_has_spoken_ = false;
  uint16_t last_ax_ = 0, last_bx_ = 0;
  int calls_ = 0;
  pc::Duration waited_{};
};

// ---- The server that every input meets

std::string Item(PhonebookTag tag, const std::string& value) {
  return Byte(tag) + (tag >= kTagList ? Word(value.size()) : Byte(value.size())) + value;
}

std::string Entry(const std::string& name, const std::string& more = "") {
  return Item(kTagEntry, Item(kTagName, name) + Item(kTagFax, Item(kTagNumber, "555")) + more);
}

void LogIn(std::optional<TestUser>& user, const std::string& name, uint16_t rights = 0) {
  Require(AddUser(name, "", rights) && user.emplace().Login({name}) == LoginResult::kAccepted,
          "a user logs in");
}

// A waiting task, a send that is over, and a reception. Returns the task.
EventId MakeEvents(TestUser& user, const std::string& own_name, std::string_view text) {
  const Fax fax{.destination = "777",
                .attachments = {{.contents = std::string(text)}},
                .to_name = std::string(text),
                .date = PackDate({2100, 1, 1})};
  const Result task = user.Submit(fax);
  server->RunUntilEnded(user.Submit({own_name, fax.attachments, TransferType::kFile}));
  return task;
}

// She has three events, a password, a private phone-book entry and open files.
void BringAnn() {
  LogIn(ann, "ANN");
  // A call that the driver took before the last clearing away may have had number 1 by now, and a
  // handle that she kept on it would keep it for ever.
  const EventId task = MakeEvents(*ann, "{ANN}", kSecret);
  auto profile = Load<UserProfile>(ann->Call(Cas::kWideProfileByMailbox, {kAnn}).data);
  profile.password = kSecret;
  Require(ann->Call(Cas::kWideWriteProfile, {}, BytesOf(profile)).ax == kDone, "Ann's password");
  const std::string entry = Entry(std::string(kSecret), Item(kTagStatus, Word(kPrivateEntry)));
  Require(ann->Call(Cas::kPhonebookAdd, {}, AsBytes(entry)).ax == kDone, "Ann's entry");
  for (const uint16_t file : {0, 1}) ann->Call(Cas::kOpenFile, {task, file, kNoQueue});
  anns_files.clear();
  for (const std::string& name : dos::FindFiles(MailboxDir(kAnn) + "\\*.*")) {
    const std::string path = dos::JoinPath(MailboxDir(kAnn), name);
    anns_files.emplace_back(path, server->pc.Read(path));
  }
}

// Mallory has events 4 to 6.
void BringTheOthers() {
  LogIn(stations[kMallory], "MALLORY");
  LogIn(stations[kEve], "EVE");
  LogIn(stations[kBoss], "BOSS", kSupervisorsRights);
  stations[kStranger].emplace();
  MakeEvents(*stations[kMallory], "{MALLORY}", "Dear Sir");
  server->pc.Write("LIB\\TERMS.TXT", "Our terms\r\n");
  static const std::string logo = PcxFile(SmallPage());
  server->pc.Write("LIB\\LOGO.PCX", logo);
}

// Returns whether none is left. A send on a board can only be asked to stop, and ends later.
bool WipeEventsFrom(MailboxId first, bool stop_sends) {
  bool clear = true;
  for (EventId e = HighestEvent; e >= 1; --e) {
    if (!EventExists(e) || EvOwner[e] < first) continue;
    EvFlagsC[e] &= ~kLocked;
    if (OnBoard(e)) {
      if (stop_sends) Cancel(e, false);
      clear = false;
    } else if (Cancel(e, true) != kDone || EventExists(e)) {
      clear = false;
    }
  }
  return clear;
}

// Removes the users from `first` on with all that is theirs, the public events, and what has gone
// out of the server.
void ClearAway(MailboxId first) {
  for (uint8_t slot = 1; slot <= kMaxSessions; ++slot) {
    if (Sessions[slot].Mailbox >= first) EndSession(slot);
  }
  Config = settings;
  // Sends are asked to stop once a second, as a user might. Each request ends the board's call at
  // once, whatever it is, and wakes the driver: asked at every turn, the server would never sleep,
  // so that the virtual clock, and with it the look at the driver's outcomes, would stand still.
  uint32_t asked = UINT32_MAX;
  const auto wiped = [&] {
    const bool ask = std::exchange(asked, ServerTime()) != ServerTime();
    return WipeEventsFrom(first, ask);
  };
  Require(server->RunUntil(wiped, 20min), "every event can go");
  for (MailboxId mailbox = first; mailbox <= MailboxCounter; ++mailbox) DeleteUser(mailbox);
  MailboxCounter = first - 1;
  EntryIdCounter = 2 * MailboxCounter;
  EnsureServerEntry();

  for (const char* output : {"LINE", "LPT1", "C/TALVEX/ARCHIVE"}) {
    std::filesystem::remove_all(server->pc.root() / output);
  }
  std::filesystem::create_directory(server->pc.Host("ARCHIVE"));
  Notices.clear();
}

// ---- Seeds

std::string Rest(int ax, int bx, int cx, int dx, const std::string& data) {
  return Word(ax) + Word(bx) + Word(cx) + Word(dx) + Field(data);
}
std::string Ask(Cas function, int bx = 0, int cx = 0, int dx = 0, const std::string& data = "") {
  return Byte(kCas) + Rest(static_cast<int>(function), bx, cx, dx, data);
}
std::string Dos(DosCall function, int bx = 0, int cx = 0, const std::string& data = "") {
  return Byte(kDos) + Rest(static_cast<int>(function) << 8, bx, cx, 0, data);
}
std::string Packet(PacketClass packet_class, int bx = 0, const std::string& data = "") {
  return Byte(kPacket) + Raw(packet_class) + Rest(0, bx, 0, 0, data);
}
std::string Send(int shape, const std::string& to, const workstation::Attachment& attachment,
                 int source = 0) {
  return Byte(kSubmit) + Byte(shape) + Field(to) + Field("$R @/$G@/ $D\r\n") + Byte(source) +
         Byte(1) + Raw(attachment.type) + Field(attachment.contents) + Field(attachment.path);
}
std::string Pause(int seconds) { return Byte(kWait) + Byte(seconds); }
std::string As(Who who) { return Byte(kSwitchUser) + Byte(who); }

constexpr int kLastAx = 0xFFFE, kLastBx = 0xFFFD;

void AddFaxSeeds(std::vector<std::string>& seeds) {
  for (const workstation::Attachment& attachment : OneOfEachType()) {
    seeds.push_back(Send(1, "777", attachment) + Send(2, "{EVE}", {}, 7) + Pause(1) +
                    Ask(Cas::kCurrentStatus) + Ask(Cas::kBoardInfo) + Ask(Cas::kPrintHold, 7, 1) +
                    Pause(4) + Ask(Cas::kReschedule, 7) + Ask(Cas::kCancel, 7));
    const Fax fax{"+1 (23) 456", {attachment}, TransferType::kNormalFax, true, "To", "From", "Hi"};
    seeds.push_back(Packet(PacketClass::kNewEvent) + Byte(kUpload) + Field(attachment.contents) +
                    Byte(kUpload) + Field(MakeControlFile(fax)) + Ask(Cas::kSubmit));
    seeds.push_back(Send(0, "{*}", attachment) + Pause(3) + Ask(Cas::kDeleteAll, 0, 0, 1));
  }
  seeds.push_back(Send(0x81, "777", {.path = "*LOGO.PCX"}) + Pause(1) + Ask(Cas::kAbort));
  seeds.push_back(Send(2, "102", {.contents = "file", .path = "A.BIN"}) + Pause(9));
  seeds.push_back(Send(1, "777", {}, 6) + Send(2, "778", {}, 7) + Ask(Cas::kCancel, 7, 1));
  for (const char* info : {"kind=fax\ncsid=1\naddressee=MALLORY\n", "kind=file\n"}) {
    seeds.push_back(Byte(kCall) + Field(info) + Field(TiffFile({SmallPage()})) + Pause(9) +
                    Ask(Cas::kPrintHold, 7, 1) +
                    Ask(Cas::kOpenFile, 7, kPageOfAttachment + 1, 0x01FF) + Send(1, "777", {}, 7) +
                    Ask(Cas::kMoveFile, 7, 1));
  }
}

void AddTableSeeds(std::vector<std::string>& seeds) {
  const std::string by_name = Item(kTagSelector, Item(kTagName, "A"));
  seeds.push_back(Ask(Cas::kPhonebookAdd, 0, 0, 0, Entry("Bob", Item(kTagCompany, "B & B"))) +
                  Ask(Cas::kPhonebookOpen, 0, 0, 0, Item(kTagList, "\xC6\xC5\xE6\xCD")) +
                  Ask(Cas::kPhonebookGet, 1, 0, 0, by_name) + Ask(Cas::kPhonebookNext, 1) +
                  Ask(Cas::kPhonebookGet, 1, 0, 0, Item(kTagSelector, Item(kTagId, Word(3)))) +
                  Ask(Cas::kPhonebookDelete, 0, 0, 6) + Ask(Cas::kPhonebookClose, 1));
  for (int type = 0; type < 4; ++type) {
    seeds.push_back(As(kBoss) +
                    Ask(Cas::kPhonebookAdd, 0, 0, 0, Entry("G", Item(kTagType, Word(type)))) +
                    Ask(Cas::kGroupAdd, 0, 6, 2) + Ask(Cas::kGroupList, 0, 6) +
                    Ask(Cas::kGroupRemove, 0, 6, 2));
  }
  UserProfile profile{};
  profile.name = "MALLORY";
  profile.mailbox = 2;
  profile.routing = "M[a-z]*.?";
  seeds.push_back(Ask(Cas::kWideWriteProfile, 0, 0, 0, Raw(profile)) + Send(2, "{Max}", {}));
  LoginData login{};
  login.name = "EVE";
  login.take_over = login.skip_clock_test = true;
  seeds.push_back(As(kStranger) + Packet(PacketClass::kLogin, kVersion301, Raw(login)) +
                  As(kMallory) + Packet(PacketClass::kWatchdog) + Packet(PacketClass::kLogout));
}

std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  for (int function = 0; function <= static_cast<int>(Cas::kWideProfileByMailbox); ++function) {
    if (function > static_cast<int>(Cas::kCoverStatus) &&
        function < static_cast<int>(Cas::kPhonebookOpen))
      continue;
    const Cas cas{static_cast<uint8_t>(function)};
    const std::string calls = Ask(cas) + Ask(cas, 4, 1, 0) + Ask(cas, 6, 1, 1) + Ask(cas, 1, 2, 2);
    seeds.push_back(calls);
    if (cas >= Cas::kGetSetting && cas <= Cas::kDeleteUser)
      seeds.push_back(As(kBoss) + calls + As(kEve));
  }
  const auto use = [](int handle) {
    return Dos(DosCall::kRead, handle, 100) + Dos(DosCall::kSeek, handle) +
           Dos(DosCall::kClose, handle);
  };
  seeds.push_back(Ask(Cas::kOpenFile, 4, 0, kNoQueue) + use(kLastBx) + Dos(DosCall::kEndProgram));
  seeds.push_back(Ask(Cas::kOpenFile, 6, 1, kNoQueue) + use(kLastBx));
  seeds.push_back(Dos(DosCall::kOpen, 0, 0, "A\\..\\TERMS.TXT") + use(kLastAx));
  seeds.push_back(Ask(Cas::kOpenByPath, 0, 0, 0, "..\\GRP00\\USR00001\\QRX0001H.001") +
                  use(kLastBx));
  AddFaxSeeds(seeds);
  AddTableSeeds(seeds);
  return seeds;
}

}  // namespace

std::vector<std::string> SetUp() {
  server = NewServer();
  // The remote console may type, but not look: the screen shows what the other users do.
  server->Start("rem=2\nlog=0\nlib=C:\\TALVEX\\LIB\niph=1\nret=1\nbfs=4");
  settings = Config;
  BringAnn();
  SeedsPerMutation = 12;
  return Seeds();
}

void Run(std::string_view input) {
  BringTheOthers();
  Session session(input);
  session.Play();
  ClearAway(session.boss_has_spoken() ? kAnn : kAnn + 1);
  if (session.boss_has_spoken()) BringAnn();
}

}  // namespace fuzz
