// Room for the installation: free space, and the directories that it goes into.
// Each of these tells the operator itself why it returns false.
#pragma once

#include <string_view>

#include "install/settings.h"

bool CheckInstallSpace(char drive);

// Makes every level of a full path that is missing.
bool MakeDirTree(std::string_view path);
bool MakeInstallDirs(const Settings& settings);
