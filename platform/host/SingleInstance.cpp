// The local socket between starts of the app on one documents folder. A start that finds the folder's
// lock held connects to the socket, makes sure the listener is of its own user, sends its files, each an
// absolute path ended by a zero byte, closes its side, and waits for "OK". The listening process answers
// on a thread of its own, so a busy window still answers at once, and passes the files to its main queue.
#include "platform/host/SingleInstance.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace host {

namespace {

constexpr char kGreeting[] = "ovrida hand-over 1\n";
// A start waits this long for the running one to take its files: it answers on a thread of its own at
// once, so one that does not has hung, and the start runs on its own rather than wait for it.
constexpr int kAnswerWaitMs = 3000;
// The running one gives a start this long to send them.
constexpr int kSendWaitMs = 5000;
constexpr size_t kMostBytes = size_t(1) << 20;

struct Address {
    sockaddr_un address{};
    socklen_t length = 0;
};

Address addressOf(const std::string& path) {
    Address a;
    a.address.sun_family = AF_UNIX;
    const size_t n = std::min(path.size(), sizeof a.address.sun_path - 1);
    std::memcpy(a.address.sun_path, path.data(), n);
    a.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + n + 1);
    return a;
}

// The user of the process at the other end of a connection; -1 when it cannot be told.
long peerUser(int connection) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return -1;
    return static_cast<long>(peer.uid);
}

// Whether the folder is one only this user can reach: a folder (not a link to one) of this user's, which
// no one else may enter, read or write.
bool isPrivateFolder(const std::string& folder) {
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The folder of the sockets: $XDG_RUNTIME_DIR when it is private, else "ovrida-UID" in the temporary
// folder ($TMPDIR, else /tmp), made private or found so. Another user who made that folder first only
// makes each start run on its own.
std::string socketFolder(std::string& error) {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime && *runtime == '/' && isPrivateFolder(runtime))
        return runtime;
    const char* t = std::getenv("TMPDIR");
    const std::string folder = std::string(t && *t ? t : "/tmp") + "/ovrida-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make the folder " + folder + ": " + std::strerror(errno);
        return {};
    }
    if (!isPrivateFolder(folder)) {
        error = "the folder " + folder + " is not this user's own with mode 0700";
        return {};
    }
    return folder;
}

// Waits for the descriptor to be ready for `events`; false when the time passed first.
bool ready(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int rc = ::poll(&p, 1, ms);
        if (rc > 0)
            return true;
        if (rc == 0 || errno != EINTR)
            return false;
    }
}

bool sendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        if (!ready(fd, POLLOUT, kAnswerWaitMs))
            return false;
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Everything the other side sends until it closes its side, within the time and size allowed.
bool receiveAll(int fd, std::string& out, int ms) {
    char buffer[4096];
    for (;;) {
        if (!ready(fd, POLLIN, ms))
            return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buffer, static_cast<size_t>(n));
        if (out.size() > kMostBytes)
            return false;
    }
}

// Hands the files to the process listening at the address; false, saying why, when it does not take them.
bool handOver(int fd, const std::vector<std::string>& files, std::string& error) {
    std::string message = kGreeting;
    for (const auto& file : files) {
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(file, ec);
        message += (ec ? file : absolute.string());
        message += '\0';
    }
    std::string answer;
    if (!sendAll(fd, message) || ::shutdown(fd, SHUT_WR) != 0 || !receiveAll(fd, answer, kAnswerWaitMs) ||
        answer != "OK\n") {
        error = "the running Ovrida did not take the files within " + std::to_string(kAnswerWaitMs / 1000) +
                " seconds";
        return false;
    }
    return true;
}

} // namespace

std::string SingleInstance::socketName(const std::string& documentsFolder) {
    std::error_code ec;
    std::string folder = std::filesystem::weakly_canonical(documentsFolder, ec).string();
    if (ec)
        folder = std::filesystem::absolute(documentsFolder, ec).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // FNV-1a: the same name from every build.
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : folder) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return "ovrida-" + std::to_string(::getuid()) + "-" + hex;
}

std::string SingleInstance::socketPath(const std::string& documentsFolder, std::string& error) {
    const std::string folder = socketFolder(error);
    if (folder.empty())
        return {};
    const std::string path = folder + "/" + socketName(documentsFolder);
    if (lockPath(path).size() >= sizeof(sockaddr_un::sun_path)) {
        error = "the folder " + folder + " has too long a path for a local socket";
        return {};
    }
    return path;
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& documentsFolder,
                                                      const std::vector<std::string>& files, bool& handedOver,
                                                      std::string& error) {
    handedOver = false;
    error.clear();
    const std::string path = socketPath(documentsFolder, error);
    if (path.empty())
        return nullptr;
    const int lock = ::open(lockPath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) {
        error = "cannot open the lock file " + lockPath(path) + ": " + std::strerror(errno);
        return nullptr;
    }
    const Address a = addressOf(path);
    auto giveUp = [&](std::string why) {
        error = std::move(why);
        ::close(lock);
        return nullptr;
    };
    // The process that holds the lock has listened, or is about to (or is ending): asked a few times.
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            // No process runs on the folder: a socket left by one that ended goes.
            ::unlink(path.c_str());
            const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            int wake[2] = {-1, -1};
            if (listening < 0 ||
                ::bind(listening, reinterpret_cast<const sockaddr*>(&a.address), a.length) != 0 ||
                ::listen(listening, 16) != 0 || ::pipe2(wake, O_CLOEXEC) != 0) {
                const std::string why =
                    std::string("cannot listen on a local socket: ") + std::strerror(errno);
                if (listening >= 0)
                    ::close(listening);
                ::unlink(path.c_str());
                return giveUp(why);
            }
            std::unique_ptr<SingleInstance> instance(new SingleInstance(listening, wake[0], lock, path));
            instance->wake_[1] = wake[1];
            instance->thread_ = std::thread([self = instance.get()] { self->serve(); });
            return instance;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return giveUp("cannot lock " + lockPath(path) + ": " + std::strerror(errno));
        const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (connection < 0)
            return giveUp(std::string("cannot make a local socket: ") + std::strerror(errno));
        if (::connect(connection, reinterpret_cast<const sockaddr*>(&a.address), a.length) == 0) {
            // Only a process of this user hears of the files: none other can have made the socket in a
            // private folder, but the folder's owner is looked at once, the listener at each start.
            if (const long user = peerUser(connection); user != static_cast<long>(::getuid())) {
                ::close(connection);
                return giveUp("the socket " + path + " is held by another user (" + std::to_string(user) +
                              ")");
            }
            handedOver = handOver(connection, files, error);
            ::close(connection);
            ::close(lock);
            return nullptr;
        }
        const int connectError = errno;
        ::close(connection);
        // A listener whose queue of starts is full has stopped taking them.
        if (connectError == EAGAIN)
            return giveUp("another Ovrida holds the documents folder but does not answer");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return giveUp("another Ovrida holds the documents folder but does not answer");
}

SingleInstance::SingleInstance(int listening, int wake, int lock, std::string path)
    : listening_(listening), lock_(lock), path_(std::move(path)),
      receive_(std::make_shared<std::function<void(const std::vector<std::string>&)>>()) {
    wake_[0] = wake;
}

SingleInstance::~SingleInstance() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &byte, 1);
    if (thread_.joinable())
        thread_.join();
    ::close(listening_);
    // The socket goes while the lock is still held: no later start has made one of its own there yet.
    ::unlink(path_.c_str());
    ::close(lock_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void SingleInstance::onFiles(std::function<void(const std::vector<std::string>&)> receive) {
    *receive_ = std::move(receive);
}

void SingleInstance::serve() {
    for (;;) {
        pollfd p[2] = {{listening_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            foundation::log(std::string("The local socket for later starts failed: ") + std::strerror(errno));
            return;
        }
        if (p[1].revents)
            return;
        if (!(p[0].revents & POLLIN))
            continue;
        const int connection = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        answer(connection);
        ::close(connection);
    }
}

void SingleInstance::answer(int connection) {
    // Only a start by the same user is heard (the folder keeps others out; root is not kept out).
    if (peerUser(connection) != static_cast<long>(::getuid())) {
        foundation::log("A hand-over from another user was refused");
        return;
    }
    std::string message;
    const std::string greeting = kGreeting;
    if (!receiveAll(connection, message, kSendWaitMs) || message.compare(0, greeting.size(), greeting) != 0) {
        foundation::log("A hand-over that was not one was ignored");
        return;
    }
    std::vector<std::string> files;
    for (size_t at = greeting.size(); at < message.size();) {
        const size_t end = message.find('\0', at);
        if (end == std::string::npos)
            break; // cut short: the rest is no path
        if (end > at)
            files.push_back(message.substr(at, end - at));
        at = end + 1;
    }
    sendAll(connection, "OK\n");
    dispatch::mainQueue().async([receive = receive_, files] {
        if (*receive)
            (*receive)(files);
    });
}

} // namespace host
