// Makes the app's own file-system writes, renames and syncs, and the store's reads, fail on demand: the
// failures of a full disk, failing media or a read-only folder, which a test machine (running as root,
// without its own small file system) cannot otherwise make. The store's SQLite file layer and the app's
// file operations ask it before each such call; nothing is armed unless a test or the OVRIDA_FAULTS
// variable asks.
//
// Use: in a test, `foundation::faults::arm(Kind::write, 3, ENOSPC, true)` and later `disarm()` (or hold a
// `faults::Armed` for the scope); for the program, OVRIDA_FAULTS="write:3+:ENOSPC" (see armFromText).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace foundation::faults {

enum class Kind { write, rename, sync, read };

// In place of an errno: the process is killed (SIGKILL) at that call, as a crash or a power cut would.
constexpr int kill = -1;

// The n-th call of `kind` from now on (1: the next one) fails with `error` (an errno such as ENOSPC, EIO,
// EROFS, or `kill`); with `sticky`, so does every later one, as a full disk stays full. Each kind holds
// one armed failure; arming it again starts its count again.
void arm(Kind kind, std::uint64_t nth, int error, bool sticky = false);
// Forgets every armed failure.
void disarm();
// How many calls of `kind` were asked about since it was armed (0 when it is not armed): a test arms a
// failure past the end to count the calls a run makes, and then fails each of them in turn.
std::uint64_t callsSinceArmed(Kind kind);
// Asked before each write, rename, sync and read: 0 to go on, or the errno to fail with (it also sets errno).
// Kills the process when the armed failure says so.
int check(Kind kind);

// Arms from a text such as "write:3+:ENOSPC,rename:1:EIO,read:40:EIO": kind, count ("+" for sticky) and one
// of ENOSPC, EIO, EROFS, EACCES or KILL, several joined by ",". Arms nothing and answers why for a text it
// cannot read.
bool armFromText(std::string_view text, std::string& problem);

// Arms for the life of a scope.
struct Armed {
    Armed(Kind kind, std::uint64_t nth, int error, bool sticky = false) { arm(kind, nth, error, sticky); }
    ~Armed() { disarm(); }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
};

} // namespace foundation::faults
