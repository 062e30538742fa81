// Temporary names and the processes that wrote them.
#include "app/TemporaryNames.h"

#include <cerrno>
#include <csignal>
#include <string_view>

std::string temporaryName(const std::string& prefix, long pid, unsigned counter, const std::string& suffix) {
    return prefix + std::to_string(pid) + "-" + std::to_string(counter) + suffix;
}

std::optional<long> temporaryPid(const std::string& prefix, const std::string& name) {
    if (!name.starts_with(prefix))
        return std::nullopt;
    const std::string rest = name.substr(prefix.size());
    const size_t dash = rest.find('-');
    // There must be at least one digit, and the digits must run right up to the first dash. With
    // prefix ".ovrida-import-" and name ".ovrida-import-4711-3.ov", rest is "4711-3.ov": the dash
    // is at 4 and the first non-digit is at 4, which gives 4711. A rest of "-3.ov" or "47a1-3"
    // gives nothing.
    if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789") != dash)
        return std::nullopt;
    try {
        // std::stol can still throw out_of_range for an over-long run of digits. That case gives
        // nothing.
        return std::stol(rest.substr(0, dash));
    } catch (...) {
        return std::nullopt;
    }
}

bool processRuns(long pid) {
    // kill with zero or a negative id addresses process groups rather than one process, so such
    // ids count as not running. Signal 0 only tests whether the process exists and may be
    // signalled.
    if (pid <= 0)
        return false;
    // A process of another user answers EPERM: it runs.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}
