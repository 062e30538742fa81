// One running app per documents folder, in one process for the test: the first claim listens, a later
// claim on the same folder hands its files over (made absolute) and gets no instance; another folder
// has its own; a message that is not a hand-over is ignored and the listener goes on.
#include "platform/host/SingleInstance.h"
#include "platform/foundation/Dispatch.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

class SingleInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ovrida-instance-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        fs::create_directories(folder + "/Documents");
        fs::create_directories(folder + "/Other");
    }
    void TearDown() override { fs::remove_all(folder); }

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
    const std::string name = host::SingleInstance::socketName(documents);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    for (const std::string& junk :
         {std::string(), std::string("GET / HTTP/1.0\r\n\r\n"), std::string(5000, 'x')}) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), length), 0);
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

} // namespace
