// The app's file road: whole files or nothing under every failure the fault seam makes (the file that was
// there kept, no hidden file left), alone or put in place together, the modes a finished file gets,
// private folders, the clearing of old hand-over files, and the words for each cause.
#include "platform/foundation/FileWriting.h"
#include "platform/foundation/FaultInjection.h"
#include "tests/DiskFaults.h"
#include "tests/FolderNames.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace files = foundation::files;
using foundation::faults::Kind;

class FileWritingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::path(OVRIDA_BUILD_DIR) / "file-writing-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        foundation::faults::disarm();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    std::string path(const std::string& name) const { return (fs::path(folder) / name).string(); }
    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void write(const std::string& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::vector<std::string> names() const { return folderNames(folder); }
    static unsigned modeOf(const std::string& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    }

    std::string folder;
};

// Each way of writing, under each failure: false with the cause, and the folder as it was.
TEST_F(FileWritingTest, AFailureAnywhereLeavesTheOldFileAndNothingElse) {
    struct Road {
        const char* name;
        std::function<bool(const std::string& to, std::error_code&)> write;
    };
    const std::string big(200000, 'n');
    const Road roads[] = {
        {"bytes", [&](const std::string& to, std::error_code& ec) { return files::writeFile(to, big, ec); }},
        {"a copy",
         [&](const std::string& to, std::error_code& ec) { return files::copyFile(path("source"), to, ec); }},
        {"a writer given a path",
         [&](const std::string& to, std::error_code& ec) {
             return files::writeWhole(
                 to,
                 [&](const std::string& place, std::error_code& e) { return files::writeAt(place, big, e); },
                 ec);
         }},
    };
    write(path("source"), big);
    for (const auto& road : roads)
        for (const auto& f : kDiskFaults) {
            SCOPED_TRACE(std::string(road.name) + ", " + f.name);
            write(path("out.csv"), "old");
            const auto before = names();
            std::error_code ec;
            {
                foundation::faults::Armed armed(f.kind, 1, f.error, true);
                EXPECT_FALSE(road.write(path("out.csv"), ec));
            }
            EXPECT_EQ(ec, std::error_code(f.error, std::generic_category()));
            EXPECT_EQ(read(path("out.csv")), "old");
            EXPECT_EQ(names(), before);

            EXPECT_TRUE(road.write(path("out.csv"), ec)) << ec.message();
            EXPECT_EQ(read(path("out.csv")), big);
            EXPECT_EQ(names(), before);
        }
}

// A finished file keeps the mode of the one it replaces, takes the one asked for, or the usual mode of a
// new file; one that may not replace finds the name taken and leaves it.
TEST_F(FileWritingTest, ModesAndNamesTaken) {
    std::error_code ec;
    write(path("kept.txt"), "old");
    ::chmod(path("kept.txt").c_str(), 0640);
    ASSERT_TRUE(files::writeFile(path("kept.txt"), "new", ec));
    EXPECT_EQ(modeOf(path("kept.txt")), 0640u);
    ASSERT_TRUE(files::writeFile(path("private.eml"), "x", ec, true, 0600));
    EXPECT_EQ(modeOf(path("private.eml")), 0600u);
    ASSERT_TRUE(files::writeFile(path("plain.txt"), "x", ec));
    EXPECT_EQ(modeOf(path("plain.txt")), unsigned(files::newFileMode()));

    EXPECT_FALSE(files::writeFile(path("kept.txt"), "other", ec, false));
    EXPECT_EQ(ec, std::errc::file_exists);
    EXPECT_EQ(read(path("kept.txt")), "new");
    EXPECT_EQ(names(), (std::vector<std::string>{"kept.txt", "plain.txt", "private.eml"}));

    // A writer that writes nothing made no file, whatever it answers.
    EXPECT_FALSE(files::writeWhole(
        path("empty.pdf"), [](const std::string&, std::error_code&) { return true; }, ec));
    EXPECT_FALSE(fs::exists(path("empty.pdf")));
}

// A process killed while it writes a file leaves nothing of it; the hidden stand-in names a killed
// process left are removed by the next new file in that folder.
TEST_F(FileWritingTest, AKillWhileWritingLeavesNothing) {
    write(path("data.csv"), "old");
    const std::string source = path("../") + fs::path(folder).filename().string() + "-source";
    write(source, std::string(3 << 20, 'k'));
    const pid_t child = ::fork();
    if (child == 0) {
        // Killed at the tenth write of 64 KB, a good way into the copy.
        foundation::faults::arm(Kind::write, 10, foundation::faults::kill);
        std::error_code ec;
        files::copyFile(source, path("data.csv"), ec);
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    fs::remove(source);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(read(path("data.csv")), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"data.csv"});

    const std::string left = ".ovrida-new-" + std::to_string(child) + "-1";
    write(path(left), "half");
    std::error_code ec;
    ASSERT_TRUE(files::writeFile(path("other.csv"), "x", ec));
    EXPECT_EQ(names(), (std::vector<std::string>{"data.csv", "other.csv"}));
}

// Files put in place together, in two folders: under each failure none takes its name and each folder is
// as it was; when all go well each is whole with the mode commit() gives; a name refused on the way
// leaves those named before it in place and nothing else behind.
TEST_F(FileWritingTest, FilesPutInPlaceTogetherAreWholeOrNotThere) {
    const std::string copies = path("copies");
    fs::create_directory(copies);
    const std::string report = path("report.pdf"), results = path("results.csv"),
                      copy = copies + "/report.pdf";
    write(report, "old report");
    ::chmod(report.c_str(), 0640);
    const std::string big(200000, 'r');
    auto putTogether = [&](std::error_code& ec) {
        files::NewFile a(report), b(results), c(copy, 0600);
        return files::fill(
                   a,
                   [&](const std::string& place, std::error_code& e) {
                       return files::writeAt(place, big, e);
                   },
                   ec) &&
               files::fill(
                   b,
                   [&](const std::string& place, std::error_code& e) {
                       return files::writeAt(place, "r,1\n", e);
                   },
                   ec) &&
               files::fillWithCopy(c, a.writePath(), ec) && files::commitTogether({&a, &b, &c}, true, ec);
    };
    for (const auto& f : kDiskFaults) {
        SCOPED_TRACE(f.name);
        std::error_code ec;
        {
            foundation::faults::Armed armed(f.kind, 1, f.error, true);
            EXPECT_FALSE(putTogether(ec));
        }
        EXPECT_EQ(ec, std::error_code(f.error, std::generic_category()));
        EXPECT_EQ(names(), (std::vector<std::string>{"copies", "report.pdf"}));
        EXPECT_EQ(folderNames(copies), std::vector<std::string>{});
        EXPECT_EQ(read(report), "old report");
    }

    // The last file's flush failing: the two flushed before it are not in place either.
    std::error_code ec;
    {
        foundation::faults::Armed armed(Kind::sync, 3, EIO);
        EXPECT_FALSE(putTogether(ec));
    }
    EXPECT_EQ(ec, std::errc::io_error);
    EXPECT_EQ(names(), (std::vector<std::string>{"copies", "report.pdf"}));
    EXPECT_EQ(read(report), "old report");

    ASSERT_TRUE(putTogether(ec)) << ec.message();
    EXPECT_EQ(names(), (std::vector<std::string>{"copies", "report.pdf", "results.csv"}));
    EXPECT_EQ(folderNames(copies), std::vector<std::string>{"report.pdf"});
    EXPECT_EQ(read(report), big);
    EXPECT_EQ(read(results), "r,1\n");
    EXPECT_EQ(read(copy), big);
    EXPECT_EQ(modeOf(report), 0640u);
    EXPECT_EQ(modeOf(results), unsigned(files::newFileMode()));
    EXPECT_EQ(modeOf(copy), 0600u);

    // A folder where the results go: the report before it is in place, the copy after it is not.
    fs::remove(results);
    fs::remove(copy);
    fs::create_directory(results);
    write(report, "old report");
    EXPECT_FALSE(putTogether(ec));
    EXPECT_EQ(ec, std::errc::is_a_directory);
    EXPECT_EQ(read(report), big);
    EXPECT_TRUE(fs::is_directory(results));
    EXPECT_EQ(names(), (std::vector<std::string>{"copies", "report.pdf", "results.csv"}));
    EXPECT_EQ(folderNames(copies), std::vector<std::string>{});
}

// A file made of others' bytes (a message carrying copies) put in place with them: flushed with them, it
// takes a name only after all of them took theirs and never over a file (a name taken meanwhile passes to
// the next); its own failure leaves them in place, theirs leaves it out too. Nothing stray is left.
TEST_F(FileWritingTest, AFileMadeOfOthersTakesItsNameAfterThemOrNotAtAll) {
    const std::string copies = path("copies"), mail = path("mail");
    const std::string report = path("report.pdf"), copy = copies + "/report.pdf";
    const std::string big(200000, 'r');
    struct Case {
        const char* name;
        Kind kind;
        int nth;
        bool sticky;
        bool takenMeanwhile; // message-2.eml made after the file was named for it
        bool namesLeft;      // whether another name may be tried
        bool othersPlaced;   // report and copy in place
        bool reportPlaced;   // the report, named first
        std::vector<std::string> messages;
        std::error_code ec, lastEc;
    };
    const std::error_code eio(EIO, std::generic_category()), erofs(EROFS, std::generic_category());
    const std::error_code taken = std::make_error_code(std::errc::file_exists);
    const std::vector<std::string> old = {"message-1.eml"}, made = {"message-1.eml", "message-2.eml"};
    const Case cases[] = {
        {"all well", Kind::write, 100, false, false, true, true, true, made, {}, {}},
        {"the report's flush", Kind::sync, 1, false, false, true, false, false, old, eio, {}},
        {"the copy's flush", Kind::sync, 2, false, false, true, false, false, old, eio, {}},
        {"the message's flush", Kind::sync, 3, false, false, true, true, true, old, {}, eio},
        {"the folders' flushes, logged only", Kind::sync, 4, true, false, true, true, true, made, {}, {}},
        {"the report's name", Kind::rename, 1, false, false, true, false, false, old, erofs, {}},
        {"the copy's name: the report named before it keeps its name",
         Kind::rename,
         2,
         false,
         false,
         true,
         false,
         true,
         old,
         erofs,
         {}},
        {"the message's name", Kind::rename, 3, false, false, true, true, true, old, {}, erofs},
        {"its name taken meanwhile",
         Kind::write,
         100,
         false,
         true,
         true,
         true,
         true,
         {"message-1.eml", "message-2.eml", "message-3.eml"},
         {},
         {}},
        {"its name taken and no other", Kind::write, 100, false, true, false, true, true, made, {}, taken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(copies);
        fs::remove_all(mail);
        fs::create_directory(copies);
        fs::create_directory(mail);
        write(report, "old report");
        write(mail + "/message-1.eml", "an earlier message");
        std::error_code ec, lastEc;
        bool together = false;
        {
            files::NewFile a(report), b(copy, 0600), message(mail + "/message-2.eml", 0600);
            ASSERT_TRUE(files::fill(
                a,
                [&](const std::string& place, std::error_code& e) { return files::writeAt(place, big, e); },
                ec));
            ASSERT_TRUE(files::fillWithCopy(b, a.writePath(), ec));
            ASSERT_TRUE(files::fillWithCopy(message, b.writePath(), ec));
            if (c.takenMeanwhile)
                write(mail + "/message-2.eml", "a message made meanwhile");
            int next = 3;
            auto nextName = [&]() -> std::string {
                return c.namesLeft ? mail + "/message-" + std::to_string(next++) + ".eml" : std::string();
            };
            foundation::faults::Armed armed(c.kind, c.nth, c.kind == Kind::rename ? EROFS : EIO, c.sticky);
            together = files::commitWithLast({&a, &b}, true, message, nextName, ec, lastEc);
            if (together && !lastEc) {
                EXPECT_EQ(message.path(), mail + "/" + c.messages.back());
            }
        }
        EXPECT_EQ(together, c.othersPlaced);
        EXPECT_EQ(ec, c.ec);
        EXPECT_EQ(lastEc, c.lastEc);
        EXPECT_TRUE(read(report) == (c.reportPlaced ? big : "old report"));
        EXPECT_EQ(folderNames(copies),
                  c.othersPlaced ? std::vector<std::string>{"report.pdf"} : std::vector<std::string>{});
        EXPECT_EQ(folderNames(mail), c.messages);
        EXPECT_EQ(names(), (std::vector<std::string>{"copies", "mail", "report.pdf"}));
        EXPECT_EQ(read(mail + "/message-1.eml"), "an earlier message");
        if (c.takenMeanwhile) {
            EXPECT_EQ(read(mail + "/message-2.eml"), "a message made meanwhile");
        }
        if (c.messages.size() > (c.takenMeanwhile ? 2u : 1u)) {
            EXPECT_TRUE(read(mail + "/" + c.messages.back()) == big);
            EXPECT_EQ(modeOf(mail + "/" + c.messages.back()), 0600u);
        }
        if (c.othersPlaced) {
            EXPECT_EQ(modeOf(copy), 0600u);
        }
    }
}

TEST_F(FileWritingTest, APrivateFolderIsMadeWithItsPartsAndAnythingElseRefused) {
    std::error_code ec;
    const std::string cache = path("home/.cache/ovrida");
    ASSERT_TRUE(files::makePrivateFolder(cache, ec)) << ec.message();
    EXPECT_EQ(modeOf(cache), 0700u);
    EXPECT_EQ(modeOf(path("home/.cache")), 0700u);
    ::chmod(cache.c_str(), 0755);
    ASSERT_TRUE(files::makePrivateFolder(cache, ec));
    EXPECT_EQ(modeOf(cache), 0700u);

    // A link in its place could lead anywhere; a file is no folder.
    fs::create_directory(path("elsewhere"));
    fs::create_directory_symlink(path("elsewhere"), path("linked"));
    EXPECT_FALSE(files::makePrivateFolder(path("linked"), ec));
    write(path("plain"), "x");
    EXPECT_FALSE(files::makePrivateFolder(path("plain"), ec));
}

TEST_F(FileWritingTest, OnlyWhatIsOlderThanTheLimitGoes) {
    write(path("old.eml"), "x");
    fs::create_directories(path("open-old/inside"));
    write(path("fresh.eml"), "x");
    const auto weekAgo = fs::file_time_type::clock::now() - std::chrono::hours(24 * 8);
    fs::last_write_time(path("old.eml"), weekAgo);
    fs::last_write_time(path("open-old"), weekAgo);
    files::removeOlderThan(folder, 7 * 24 * 3600.0);
    EXPECT_EQ(names(), std::vector<std::string>{"fresh.eml"});
    files::removeOlderThan(path("missing"), 1);
}

TEST(FileWritingReasons, EachCauseInWords) {
    const std::pair<int, const char*> cases[] = {
        {ENOSPC, "the disk is full"},
        {EDQUOT, "the disk is full"},
        {EROFS, "the disk is read-only"},
        {EACCES, "the folder cannot be written to"},
        {EIO, "the disk reported an input/output error"},
        {ENAMETOOLONG, "file name too long"},
    };
    for (const auto& [error, words] : cases)
        EXPECT_EQ(files::reasonOf({error, std::generic_category()}), words) << error;
    EXPECT_EQ(files::reasonOf({}), "the file could not be written");
}

} // namespace
