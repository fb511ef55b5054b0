// Uploads: the event that a session is putting together, and the files that it streams into it.
//
// A workstation may rewrite UploadEvent and UploadCount in its session, so what it really has is
// kept here.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/pc/dos.h"
#include "server/core/requests/packet.h"
#include "server/core/requests/session.h"

// Gives the session a new event in place of one that it never committed. 0 when there is none.
EventId BeginUpload(SessionRec& session);
// Removes the uncommitted event with its files.
void AbandonUpload(SessionRec& session);

// Opens, writes or closes a file, and replies where a reply is due.
void UploadWrite(SessionRec& session, RequestPacket& packet);
// How many data packets a workstation may send before it asks again.
uint16_t UploadWindow();

// Closes a file of the session, whether or not it is an upload's.
void CloseSessionFile(const SessionRec& session, dos::Handle handle);

// Sets UploadEvent and UploadCount, as far as they describe the session's real upload.
void RestoreUpload(SessionRec& session, EventId e, uint16_t count);

struct UploadedFiles {
  EventId event;
  int count;    // the last is the control file
  bool intact;  // every byte that was sent has been written
};
// Closes the upload's files and hands its event over to the caller. Nothing when no file has been
// uploaded.
std::optional<UploadedFiles> FinishUpload(SessionRec& session);
