// Hidden names of files the app is still writing (a new workspace, a copy into the Inbox, a workspace
// rewritten in a newer layout): the prefix, the writing process's id and a counter, so that a later start
// can tell a file left by a process that died from one another running instance is writing.
#pragma once

#include <optional>
#include <string>

namespace foundation {

// prefix + pid + "-" + counter + suffix, as ".ovrida-import-4711-3.ov".
std::string temporaryName(const std::string& prefix, long pid, unsigned counter, const std::string& suffix);
// The process id in such a name with that prefix, or nothing for any other name.
std::optional<long> temporaryPid(const std::string& prefix, const std::string& name);
// Whether a process of that id runs (one of another user's counts).
bool processRuns(long pid);
// Removes the entries of `folder` named with `prefix` by a process that no longer runs (a file, or a
// folder with what it holds); nothing else. A failure is logged.
void removeStaleTemporaries(const std::string& folder, const std::string& prefix);

} // namespace foundation
