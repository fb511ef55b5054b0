// What a submitted record asks to be sent, and where to.
#pragma once

#include <string>
#include <vector>

#include "platform/gfax/records.h"
#include "platform/gfax/text_document.h"

namespace gfax {

struct SendItem {
  std::string path;
  TextStyle style{};  // for a text
};

// The files in the order of sending: the cover page, then each document, or each page file of one.
// Returns kCallDone, or why they cannot be sent.
CallResult ListSendItems(const QueueRecord& record, std::vector<SendItem>& items);

// The digits of the number to dial.
std::string DialledNumber(const QueueRecord& record);

}  // namespace gfax
