// Claims on Inbox copies: an open descriptor with a shared flock per copy, which a process that ends for
// any reason lets go of.
#include "app/InboxCopies.h"

#include "platform/foundation/Log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace inboxcopies {

namespace {

std::mutex mutex;
// The descriptor holding each claim, by path.
std::map<std::string, int>& claims() {
    static std::map<std::string, int> held;
    return held;
}

} // namespace

bool claim(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_SH) != 0) {
        ::close(fd);
        return false;
    }
    std::lock_guard lock(mutex);
    auto [at, added] = claims().try_emplace(path, fd);
    if (!added) {
        ::close(at->second);
        at->second = fd;
    }
    return true;
}

void renamed(const std::string& from, const std::string& to) {
    std::lock_guard lock(mutex);
    auto node = claims().extract(from);
    if (node.empty())
        return;
    node.key() = to;
    claims().insert(std::move(node));
}

bool isClaimed(const std::string& path) {
    std::lock_guard lock(mutex);
    return claims().count(path) > 0;
}

void release(const std::string& path) {
    std::lock_guard lock(mutex);
    if (auto at = claims().find(path); at != claims().end()) {
        ::close(at->second);
        claims().erase(at);
    }
}

bool discard(const std::string& path) {
    {
        std::lock_guard lock(mutex);
        auto at = claims().find(path);
        if (at == claims().end())
            return false;
        ::close(at->second);
        claims().erase(at);
    }
    if (::unlink(path.c_str()) == 0 || errno == ENOENT)
        return true;
    foundation::log("Unable to delete file: " + path);
    return false;
}

void discardAll() {
    std::map<std::string, int> held;
    {
        std::lock_guard lock(mutex);
        held.swap(claims());
    }
    for (const auto& [path, fd] : held) {
        ::close(fd);
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            foundation::log("Unable to delete file: " + path);
    }
}

bool isInUse(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    // A claim anywhere, this process's own included, holds its shared lock: no exclusive one is given.
    const bool inUse = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return inUse;
}

} // namespace inboxcopies
