// A process of another user listening where a running app listens for later starts, as another local
// user would if they could reach the socket: it takes the folder's lock, makes the socket, becomes
// `nobody` and listens, then answers "OK" to whatever arrives and counts the bytes it was sent. The
// tests run as root, which can make it; elsewhere `made` is false with the reason.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

// The address of a local socket at a path.
inline sockaddr_un socketAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

struct ForeignListener {
    pid_t pid = -1;
    bool made = false;
    std::string whyNot;
    int heard = -1; // a pipe: one byte for each byte a start sent

    ForeignListener(const std::string& socket, const std::string& lock) {
        const passwd* nobody = ::getpwnam("nobody");
        if (::geteuid() != 0 || !nobody) {
            whyNot = "another user's process can only be made by root, with a user nobody";
            return;
        }
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        const sockaddr_un address = socketAddress(socket);
        int ready[2], counts[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(counts, O_CLOEXEC | O_NONBLOCK) != 0) {
            whyNot = "no pipe";
            return;
        }
        pid = ::fork();
        if (pid == 0) {
            // Calls that are safe after a fork of a process with threads only.
            const int held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ::unlink(socket.c_str());
            char byte = 0;
            if (held >= 0 && ::flock(held, LOCK_EX) == 0 && s >= 0 &&
                ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 &&
                ::listen(s, 4) == 0)
                byte = 1;
            (void)!::write(ready[1], &byte, 1);
            for (;;) {
                const int c = ::accept(s, nullptr, nullptr);
                if (c < 0)
                    ::_exit(0);
                char buffer[4096];
                ssize_t n;
                while ((n = ::recv(c, buffer, sizeof buffer, 0)) > 0)
                    for (ssize_t i = 0; i < n; ++i)
                        (void)!::write(counts[1], "x", 1);
                (void)!::send(c, "OK\n", 3, MSG_NOSIGNAL);
                ::close(c);
            }
        }
        ::close(ready[1]);
        ::close(counts[1]);
        heard = counts[0];
        char byte = 0;
        made = pid > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 1;
        ::close(ready[0]);
        if (!made)
            whyNot = "the other user's listener could not be made";
    }
    ~ForeignListener() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (heard >= 0)
            ::close(heard);
    }
    // How many bytes starts have sent it so far.
    size_t bytesHeard() {
        size_t total = 0;
        char buffer[256];
        ssize_t n;
        while ((n = ::read(heard, buffer, sizeof buffer)) > 0)
            total += static_cast<size_t>(n);
        heard_ += total;
        return heard_;
    }

  private:
    size_t heard_ = 0;
};
