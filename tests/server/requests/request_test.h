// What the tests of the workstation protocol share.
#pragma once

#include <string>
#include <vector>

#include "platform/pc/dos.h"
#include "server/core/files/names.h"
#include "tests/server/support/test_server.h"

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using workstation::Answer;
using workstation::Attachment;
using workstation::Fax;
using workstation::IsEvent;

// Not due while a test runs, so that no board takes it.
inline Fax Later(std::vector<Attachment> attachments = {{.contents = "Dear Sir\r\n"}},
                 uint8_t hour = 12) {
  return {.destination = "5551234",
          .attachments = std::move(attachments),
          .date = PackDate({2003, 6, 9}),
          .time = PackTime({hour, 0, 0})};
}

inline uint16_t Word(uint8_t high, uint8_t low) { return high * 256 + low; }

class RequestTest : public ServerTest {
 protected:
  static EventId Queued(TestUser& user, const Fax& fax = Later()) {
    const Result result = user.Submit(fax);
    EXPECT_TRUE(IsEvent(result)) << std::hex << result;
    return result;
  }

  // The event in the receiver's queue that a file transfer to their mailbox becomes.
  EventId Delivered(TestUser& sender, TestUser& receiver, const std::string& name,
                    std::vector<Attachment> attachments = {{.contents = "one"}}) {
    const size_t before = receiver.List(kReceiveQueue).size();
    const Fax message{"{" + name + "}", std::move(attachments), TransferType::kFile};
    EXPECT_EQ(RunUntilEnded(Queued(sender, message)), 0);
    const std::vector<EventId> received = receiver.List(kReceiveQueue);
    EXPECT_EQ(received.size(), before + 1);
    return received.empty() ? 0 : received.back();
  }

  static std::vector<std::string> FilesOf(MailboxId mailbox) {
    return dos::FindFiles(MailboxDir(mailbox) + "\\*.*");
  }
};
