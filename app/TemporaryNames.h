// Hidden names of files the app is still writing (a new workspace, a copy into the Inbox): the prefix,
// the writing process's id and a counter, so that a later start can tell a file left by a process that
// died from one another running instance is writing.
#pragma once

#include <optional>
#include <string>

// prefix + pid + "-" + counter + suffix, as ".ovrida-import-4711-3.ov".
std::string temporaryName(const std::string& prefix, long pid, unsigned counter, const std::string& suffix);
// The process id in such a name with that prefix, or nothing for any other name.
std::optional<long> temporaryPid(const std::string& prefix, const std::string& name);
// Whether a process of that id runs (one of another user's counts).
bool processRuns(long pid);
