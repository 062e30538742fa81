// The local socket between starts of the app on one documents folder. A start that finds the socket
// taken sends its files, each an absolute path ended by a zero byte, closes its side, and waits for
// "OK". The listening process answers on a thread of its own, so a busy window still answers at once,
// and passes the files to its main queue.
#include "platform/host/SingleInstance.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace host {

namespace {

constexpr char kGreeting[] = "ovrida hand-over 1\n";
// A start waits this long for the running one to take its files.
constexpr int kAnswerWaitMs = 10000;
// The running one gives a start this long to send them.
constexpr int kSendWaitMs = 5000;
constexpr size_t kMostBytes = size_t(1) << 20;

struct Address {
    sockaddr_un address{};
    socklen_t length = 0;
};

Address addressOf(const std::string& name) {
    Address a;
    a.address.sun_family = AF_UNIX;
    // Abstract: a leading zero byte, then the name (no file, no terminator).
    const size_t n = std::min(name.size(), sizeof a.address.sun_path - 1);
    std::memcpy(a.address.sun_path + 1, name.data(), n);
    a.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return a;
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
        error = "the running Ovrida did not take the files";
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

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& documentsFolder,
                                                      const std::vector<std::string>& files, bool& handedOver,
                                                      std::string& error) {
    handedOver = false;
    const Address a = addressOf(socketName(documentsFolder));
    // A process that has bound the name but does not listen yet, or is ending, refuses a connection
    // for a moment: asked again a few times.
    for (int attempt = 0; attempt < 40; ++attempt) {
        const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listening < 0) {
            error = std::string("cannot make a local socket: ") + std::strerror(errno);
            return nullptr;
        }
        if (::bind(listening, reinterpret_cast<const sockaddr*>(&a.address), a.length) == 0) {
            int wake[2];
            if (::listen(listening, 16) != 0 || ::pipe2(wake, O_CLOEXEC) != 0) {
                error = std::string("cannot listen on a local socket: ") + std::strerror(errno);
                ::close(listening);
                return nullptr;
            }
            std::unique_ptr<SingleInstance> instance(new SingleInstance(listening, wake[0]));
            instance->wake_[1] = wake[1];
            instance->thread_ = std::thread([self = instance.get()] { self->serve(); });
            return instance;
        }
        const int bindError = errno;
        ::close(listening);
        if (bindError != EADDRINUSE) {
            error = std::string("cannot take the local socket: ") + std::strerror(bindError);
            return nullptr;
        }
        const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connection < 0) {
            error = std::string("cannot make a local socket: ") + std::strerror(errno);
            return nullptr;
        }
        if (::connect(connection, reinterpret_cast<const sockaddr*>(&a.address), a.length) == 0) {
            handedOver = handOver(connection, files, error);
            ::close(connection);
            return nullptr;
        }
        ::close(connection);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error = "another Ovrida holds the documents folder but does not answer";
    return nullptr;
}

SingleInstance::SingleInstance(int listening, int wake)
    : listening_(listening),
      receive_(std::make_shared<std::function<void(const std::vector<std::string>&)>>()) {
    wake_[0] = wake;
}

SingleInstance::~SingleInstance() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &byte, 1);
    if (thread_.joinable())
        thread_.join();
    ::close(listening_);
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
    // Only a start by the same user is heard: anyone on the machine can reach an abstract socket.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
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
