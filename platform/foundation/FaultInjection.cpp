// Armed failures of writes, renames, syncs and reads, counted per kind across every thread of the process.
#include "platform/foundation/FaultInjection.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <mutex>
#include <unistd.h>
#include <utility>
#include <vector>

namespace foundation::faults {

namespace {

// One armed failure per kind: `nth` is the call that fails, `seen` counts the calls asked about
// since arming, and `sticky` makes every call after `nth` fail too.
struct Fault {
    bool armed = false;
    std::uint64_t nth = 0;
    std::uint64_t seen = 0;
    int error = 0;
    bool sticky = false;
};

std::mutex mutex;
// Indexed by the value of Kind, so the four entries match the four kinds in their declared order.
std::array<Fault, 4> faults;
// Read without the lock on every call: nothing armed is the common case.
std::atomic<bool> anyArmed{false};

Fault& faultOf(Kind kind) {
    return faults[static_cast<size_t>(kind)];
}

// Keeps empty parts: "a,,b" gives "a", "", "b", and an empty text gives one empty part, which the
// callers then reject as malformed.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

} // namespace

void arm(Kind kind, std::uint64_t nth, int error, bool sticky) {
    std::lock_guard lock(mutex);
    // An `nth` of 0 is taken as 1, so the next call fails; arming anew also resets `seen`,
    // restarting the count.
    faultOf(kind) = Fault{true, nth == 0 ? 1 : nth, 0, error, sticky};
    anyArmed.store(true);
}

void disarm() {
    std::lock_guard lock(mutex);
    // Resets every entry to its defaults, unarmed with `seen` at 0, so callsSinceArmed answers 0
    // afterwards.
    faults = {};
    anyArmed.store(false);
}

std::uint64_t callsSinceArmed(Kind kind) {
    std::lock_guard lock(mutex);
    return faultOf(kind).seen;
}

int check(Kind kind) {
    // A relaxed read that skips the lock when nothing is armed.
    if (!anyArmed.load(std::memory_order_relaxed))
        return 0;
    int error = 0;
    {
        std::lock_guard lock(mutex);
        Fault& fault = faultOf(kind);
        if (!fault.armed)
            return 0;
        ++fault.seen;
        // With nth 3 and sticky, calls 1 and 2 go on and calls 3, 4, 5 and so on fail; without
        // sticky, only call 3 fails.
        if (fault.seen == fault.nth || (fault.sticky && fault.seen > fault.nth))
            error = fault.error;
    }
    // The kill comes after the lock is released.
    if (error == kill)
        ::kill(::getpid(), SIGKILL);
    if (error != 0)
        errno = error;
    return error;
}

bool armFromText(std::string_view text, std::string& problem) {
    static const std::pair<const char*, Kind> kinds[] = {
        {"write", Kind::write}, {"rename", Kind::rename}, {"sync", Kind::sync}, {"read", Kind::read}};
    static const std::pair<const char*, int> errors[] = {
        {"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EROFS", EROFS}, {"EACCES", EACCES}, {"KILL", kill}};
    struct Parsed {
        Kind kind;
        std::uint64_t nth;
        int error;
        bool sticky;
    };
    std::vector<Parsed> parsed;
    // Every item is parsed before any is armed, so one bad item leaves everything as it was.
    for (std::string_view item : split(text, ',')) {
        const auto parts = split(item, ':');
        // Set up front for the wrong-number-of-parts case; the later checks overwrite it with a
        // more precise message.
        problem = "\"" + std::string(item) + "\" is not KIND:COUNT:ERROR (for example write:3+:ENOSPC)";
        if (parts.size() != 3)
            return false;
        Parsed p{};
        bool known = false;
        for (const auto& [name, kind] : kinds)
            if (parts[0] == name) {
                p.kind = kind;
                known = true;
            }
        if (!known) {
            problem = "unknown kind \"" + std::string(parts[0]) + "\" (write, rename, sync or read)";
            return false;
        }
        std::string_view count = parts[1];
        p.sticky = count.ends_with('+');
        if (p.sticky)
            count.remove_suffix(1);
        const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), p.nth);
        // The number must take up the whole count: "3+" gives sticky 3, while "", "0" or "3x" are
        // rejected.
        if (ec != std::errc() || end != count.data() + count.size() || p.nth == 0) {
            problem = "the count \"" + std::string(parts[1]) + "\" is not a whole number from 1 on";
            return false;
        }
        known = false;
        for (const auto& [name, error] : errors)
            if (parts[2] == name) {
                p.error = error;
                known = true;
            }
        if (!known) {
            problem = "unknown error \"" + std::string(parts[2]) + "\" (ENOSPC, EIO, EROFS, EACCES or KILL)";
            return false;
        }
        parsed.push_back(p);
    }
    problem.clear();
    // Items are armed in order, and a later item of the same kind replaces an earlier one:
    // "write:1:EIO,write:2:EIO" leaves write armed at 2.
    for (const auto& p : parsed)
        arm(p.kind, p.nth, p.error, p.sticky);
    return true;
}

} // namespace foundation::faults
