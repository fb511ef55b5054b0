// What start-up makes sure of before it relies on the machine. Each test reports its own failure
// and ends the program.
#pragma once

void CheckMemoryManager();
void CheckDosAndHandles();
void CheckLogoAndWidthFiles();
// Also tests that enough files can be open together.
void CreateDirectories();
// A failure only sets key ohc.
void TestFileMove();
void InitCache();
void TestHeap();
