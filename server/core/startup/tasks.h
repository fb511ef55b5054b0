// Jobs that run once at start-up: the task file TALVEX.TSK, /test and /wipe.
#pragma once

// Runs the file's lines, and then renames it to TALVEX.BAK.
void RunTaskFile();

// Queues a message with the PCL test page for the public mailbox.
void SendTestMessage();

// Removes the queue state and the files of every event.
void WipeAll();
