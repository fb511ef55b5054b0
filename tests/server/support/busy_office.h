// An office that keeps every session and every board of a server busy, and knows what must become
// of each fax: for the load test and, at length, for the benchmark.
#pragma once

#include <bitset>
#include <string>
#include <vector>

#include "platform/imaging/bitmap.h"
#include "tests/server/support/test_server.h"

// The lines of TALVEX.CFG for 32 boards that send and receive.
std::string AllBoardsSettings();

class BusyOffice {
 public:
  // Starts the server and logs everyone in.
  BusyOffice();

  // Sends and receives this many faxes of all kinds, until the server has nothing left to do.
  void Work(int faxes);

  // Looks for every fax so far: on the line, in its owner's queues, and nowhere else. Says what is
  // wrong, a line for each.
  std::vector<std::string> Audit();

  // The files of the PC that are open, but for the control files that the cache keeps so.
  int OpenFiles() const;
  // The boards that have been seen sending while at least half of all were.
  int BoardsLoaded() const { return loaded_.count(); }

 private:
  enum Kind { kImages, kPrintFile, kCoveredText, kBusyAtFirst, kVoiceAnswers, kMessage, kIncoming };
  static constexpr int kKinds = kIncoming + 1;

  // Its place in `faxes_` decides its kind, its sender, its number and its pages.
  struct Expected {
    int id;
    EventId sent = 0;  // none for a call that comes in

    Kind kind() const { return static_cast<Kind>(id % kKinds); }
    std::string number() const { return std::to_string(5'550'000 + id); }
    std::vector<Bitmap> pages() const;
  };

  TestUser& SenderOf(const Expected& fax) { return *users_[fax.id % users_.size()]; }
  TestUser& ReceiverOf(const Expected& fax) { return *users_[(fax.id + 1) % users_.size()]; }
  workstation::Fax Compose(const Expected& fax);
  void Begin(Expected& fax);
  void WatchBoards();
  bool Settled() const;
  bool WasSentRightly(const Expected& fax);
  bool WasReceivedRightly(const Expected& fax);

  TestServer server_;
  std::vector<TestUser*> users_;  // by mailbox, from 1
  std::vector<Expected> faxes_;
  int receptions_ = 0;
  std::bitset<kMaxBoards> loaded_;
};
