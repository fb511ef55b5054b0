// The life of the user database: the table engine's set-up, and the creation, opening and closing
// of the tables USERS, AUDIT, PHONE and GROUP.
#pragma once

#include <string_view>

// Key pxs: the first letter chooses the order of names, and is stored in Config.pxs. Any letter
// that names no order is reported on standard output and changes nothing.
bool SetSortOrder(std::string_view text);

// Each returns 0, or another number after it has reported and recorded the failure.
int InitEngine();
int CreateDatabases();  // new and empty; with /reindex, the old rows under new indexes
int OpenDatabases();

// Harmless when they are not open.
void CloseDatabases();

// Takes up what other servers have changed, and puts the buffered changes on the disk.
void SyncTables();

// After a batch of additions, such as the task file's: removes the users without a name, saves the
// tables and sets the counters from them.
void SettleTables();

// Loads the events of every mailbox.
void ScanQueue();
