// Log sink: standard error (traced lines only when asked) plus any live captures, under one mutex so
// lines never interleave.
#include "Log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace foundation {
namespace {
// Writes each log and trace line to standard error and to every live LogCapture. The mutex and the
// capture list are function-local statics, so they exist before the first line is written from any
// thread. Each capture adds itself to the list when built and removes itself when destroyed, and
// every step is done under the same mutex as the writes. A capture therefore sees exactly the
// lines written during its lifetime.
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
std::vector<LogCapture*>& captures() {
    static std::vector<LogCapture*> c;
    return c;
}
} // namespace

void LogCapture::write(std::string_view line, bool toStandardError) {
    std::lock_guard lock(logMutex());
    if (toStandardError) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
    // Every live capture gets its own copy of the line, appended while the mutex is still held.
    // Nested captures therefore record the same lines in the same order.
    for (LogCapture* c : captures())
        c->lines_.emplace_back(line);
}

void log(std::string_view line) {
    LogCapture::write(line, true);
}

void trace(std::string_view line) {
    // The static is initialised once per process, on the first trace call, and C++ makes that
    // thread-safe. Changing the environment after that has no effect.
    static const bool tracing = [] {
        const char* value = std::getenv("OVRIDA_TRACE");
        return value && *value;
    }();
    LogCapture::write(line, tracing);
}

LogCapture::LogCapture() {
    std::lock_guard lock(logMutex());
    captures().push_back(this);
}

LogCapture::~LogCapture() {
    std::lock_guard lock(logMutex());
    auto& c = captures();
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(logMutex());
    // Returns a copy under the lock, so the caller can read it while other threads keep logging.
    return lines_;
}

bool LogCapture::contains(std::string_view fragment) const {
    std::lock_guard lock(logMutex());
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

} // namespace foundation
