// One running app per documents folder, in one process for the test: the first claim listens, a later
// claim on the same folder hands its files over (made absolute) and gets no instance; another folder
// has its own; a message that is not a hand-over is ignored and the listener goes on. Nobody else gets
// the files: a listener of another user, one that does not answer, a socket folder that is not the
// user's own all make a start run on its own at once.
#include "platform/host/SingleInstance.h"
#include "platform/foundation/Dispatch.h"
#include "tests/ForeignListener.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>

namespace fs = std::filesystem;

namespace {

class SingleInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ovrida-instance-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        fs::create_directories(folder + "/Documents");
        fs::create_directories(folder + "/Other");
        // The sockets go in a private folder of the test's own.
        fs::create_directories(folder + "/run");
        fs::permissions(folder + "/run", fs::perms::owner_all);
        fs::create_directories(folder + "/tmp");
        for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
            if (const char* v = std::getenv(name))
                saved[name] = v;
        ::setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
        ::setenv("TMPDIR", (folder + "/tmp").c_str(), 1);
    }
    void TearDown() override {
        for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
            if (saved.count(name))
                ::setenv(name, saved[name].c_str(), 1);
            else
                ::unsetenv(name);
        }
        fs::remove_all(folder);
    }
    std::string socketOf(const std::string& documents) {
        std::string why;
        const std::string socket = host::SingleInstance::socketPath(documents, why);
        EXPECT_FALSE(socket.empty()) << why;
        return socket;
    }
    // Connects to the socket as a start would; -1 when nothing listens.
    static int connectTo(const std::string& socket) {
        const sockaddr_un address = socketAddress(socket);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return fd;
        ::close(fd);
        return -1;
    }

    // Claims the folder, and on success records the files each later start hands over.
    std::unique_ptr<host::SingleInstance> claim(const std::string& documents,
                                                const std::vector<std::string>& files = {}) {
        handedOver = false;
        error.clear();
        auto instance = host::SingleInstance::claim(documents, files, handedOver, error);
        if (instance)
            instance->onFiles([this](const std::vector<std::string>& f) { received.push_back(f); });
        return instance;
    }

    std::string folder, error;
    bool handedOver = false;
    std::vector<std::vector<std::string>> received;
    std::map<std::string, std::string> saved;
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsFilesToTheFirstOfItsFolder) {
    const std::string documents = folder + "/Documents";
    auto first = claim(documents);
    ASSERT_NE(first, nullptr) << error;

    // Another start on the same folder, named through another path to it, from another directory.
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    auto later =
        claim(folder + "/Other/../Documents/", {"data one.csv", "/abs/path/ws.ov", "with\nline.csv"});
    fs::current_path(before);
    EXPECT_EQ(later, nullptr);
    EXPECT_TRUE(handedOver) << error;
    ASSERT_TRUE(dispatch::runUntil([&] { return received.size() == 1; }, 10));
    EXPECT_EQ(received[0], (std::vector<std::string>{folder + "/data one.csv", "/abs/path/ws.ov",
                                                     folder + "/with\nline.csv"}));

    // No files: the window is only to come forward.
    EXPECT_EQ(claim(documents), nullptr);
    EXPECT_TRUE(handedOver);
    ASSERT_TRUE(dispatch::runUntil([&] { return received.size() == 2; }, 10));
    EXPECT_TRUE(received[1].empty());

    // Another folder is an instance of its own.
    auto other = claim(folder + "/Other");
    EXPECT_NE(other, nullptr) << error;
    EXPECT_FALSE(handedOver);
    EXPECT_NE(host::SingleInstance::socketName(documents),
              host::SingleInstance::socketName(folder + "/Other"));

    // Once the first has gone, the folder can be claimed again.
    first.reset();
    auto again = claim(documents);
    EXPECT_NE(again, nullptr) << error;
}

TEST_F(SingleInstanceTest, WhatIsNotAHandOverIsIgnoredAndTheListenerGoesOn) {
    const std::string documents = folder + "/Documents";
    auto first = claim(documents);
    ASSERT_NE(first, nullptr) << error;
    const std::string socket = socketOf(documents);
    for (const std::string& junk :
         {std::string(), std::string("GET / HTTP/1.0\r\n\r\n"), std::string(5000, 'x')}) {
        const int fd = connectTo(socket);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, junk.data(), junk.size(), MSG_NOSIGNAL), ssize_t(junk.size()));
        ::shutdown(fd, SHUT_WR);
        char answer[8] = {};
        EXPECT_LE(::recv(fd, answer, sizeof answer, 0), 0) << "no answer to what is not a hand-over";
        ::close(fd);
    }
    EXPECT_EQ(claim(documents, {"/x/after.csv"}), nullptr);
    EXPECT_TRUE(handedOver) << error;
    ASSERT_TRUE(dispatch::runUntil([&] { return received.size() == 1; }, 10));
    EXPECT_EQ(received[0], (std::vector<std::string>{"/x/after.csv"}));
}

// A start hands its files only to a listener it can be sure of: one of its own user, in a folder that
// only the user reaches, that answers. Anything else, and it runs on its own at once, saying why; the
// files reach no one.
TEST_F(SingleInstanceTest, AStartRunsOnItsOwnWhereItCannotBeSureOfTheListener) {
    const std::string documents = folder + "/Documents";
    const std::vector<std::string> files{"/home/someone/private.csv"};
    std::optional<ForeignListener> foreign;
    int silent = -1, silentLock = -1;
    struct Case {
        const char* name;
        std::function<std::string()> prepare; // why the case cannot be made here, or empty
        const char* says;
        double seconds; // the start's end comes within
    };
    const Case cases[] = {
        {"a listener of another user",
         [&] {
             const std::string socket = socketOf(documents);
             foreign.emplace(socket, host::SingleInstance::lockPath(socket));
             return foreign->made ? std::string() : foreign->whyNot;
         },
         "is held by another user", 2},
        {"a listener of this user that does not answer",
         [&] {
             const std::string socket = socketOf(documents);
             silentLock =
                 ::open(host::SingleInstance::lockPath(socket).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
             EXPECT_EQ(::flock(silentLock, LOCK_EX), 0);
             silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             const sockaddr_un address = socketAddress(socket);
             EXPECT_EQ(::bind(silent, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
             EXPECT_EQ(::listen(silent, 4), 0);
             return std::string();
         },
         "did not take the files within 3 seconds", 6},
        {"a socket folder another user may enter",
         [&] {
             // $XDG_RUNTIME_DIR open to others is passed over for the temporary folder, where the
             // folder of the user's sockets was made first, open to everyone.
             fs::permissions(folder + "/run", fs::perms::all);
             const std::string shared = folder + "/tmp/ovrida-" + std::to_string(::getuid());
             fs::create_directories(shared);
             fs::permissions(shared, fs::perms::all);
             return std::string();
         },
         "/tmp/ovrida-", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder + "/run");
        fs::remove_all(folder + "/tmp");
        fs::create_directories(folder + "/run");
        fs::create_directories(folder + "/tmp");
        fs::permissions(folder + "/run", fs::perms::owner_all);
        if (const std::string whyNot = c.prepare(); !whyNot.empty()) {
            std::cout << "skipped: " << whyNot << "\n";
            continue;
        }
        const auto started = std::chrono::steady_clock::now();
        auto instance = claim(documents, files);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(instance, nullptr);
        EXPECT_FALSE(handedOver);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_LT(took, c.seconds);
        if (foreign) {
            EXPECT_EQ(foreign->bytesHeard(), 0u) << "the other user heard nothing of the files";
            foreign.reset();
        }
        if (silent >= 0) {
            ::close(silent);
            ::close(silentLock);
            silent = silentLock = -1;
        }
    }
}

// A process killed while it listened leaves its socket behind, but not its lock: the next start takes
// the folder as if nothing were there.
TEST_F(SingleInstanceTest, ASocketLeftByAKilledProcessIsTakenOver) {
    const std::string documents = folder + "/Documents";
    const std::string socket = socketOf(documents);
    {
        const int left = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = socketAddress(socket);
        ASSERT_EQ(::bind(left, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(left);
    }
    ASSERT_TRUE(fs::exists(socket));
    auto first = claim(documents);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(claim(documents, {"/x/later.csv"}), nullptr);
    EXPECT_TRUE(handedOver) << error;
    ASSERT_TRUE(dispatch::runUntil([&] { return received.size() == 1; }, 10));
    first.reset();
    EXPECT_FALSE(fs::exists(socket)) << "the socket goes with its process";
    // The folder of the sockets is the user's alone: without $XDG_RUNTIME_DIR, one made so in the
    // temporary folder.
    EXPECT_EQ(fs::status(folder + "/run").permissions() & fs::perms::all, fs::perms::owner_all);
    ::unsetenv("XDG_RUNTIME_DIR");
    auto again = claim(documents);
    ASSERT_NE(again, nullptr) << error;
    const std::string own = folder + "/tmp/ovrida-" + std::to_string(::getuid());
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::path(socketOf(documents)).parent_path(), own);
}

} // namespace
