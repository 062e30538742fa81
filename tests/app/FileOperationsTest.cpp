// The file operations under failing writes, flushes and renames: a replacement is all or nothing, and a
// copy that fails leaves nothing behind.
#include "WorkspacesFixture.h"

#include "app/FileOperations.h"
#include "platform/foundation/FaultInjection.h"
#include "tests/FolderNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>

using foundation::faults::Kind;

namespace {

// Each test gets a fresh folder made by mkdtemp under the system temporary directory; TearDown
// disarms fault injection and then removes the folder with everything left in it.
class FileOperationsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ovrida-files-XXXXXX").string();
        // mkdtemp fills in the trailing XXXXXX in place, so the pattern must be a writable buffer,
        // which is why it is a std::string passed through data().
        folder = ::mkdtemp(pattern.data());
    }
    void TearDown() override {
        foundation::faults::disarm();
        fs::remove_all(folder);
    }
    std::string path(const std::string& name) const { return (fs::path(folder) / name).string(); }
    // Lists the folder's entries, so a test can show that no temporary or partial file was left
    // behind.
    std::vector<std::string> names() const { return folderNames(folder); }
    std::string folder;
    FileOperations files;
};

// The nth field picks which call of that kind fails: in the last case the first sync, of the new
// file, succeeds and only the second, of the folder, fails.
TEST_F(FileOperationsTest, AReplacementTakesTheNameWholeOrLeavesBothFilesAsTheyWere) {
    struct Case {
        const char* name;
        Kind kind;
        std::uint64_t nth;
        int error; // 0: nothing fails
        bool replaced;
    };
    const Case cases[] = {
        {"nothing fails", Kind::write, 1, 0, true},
        {"the new file cannot be flushed", Kind::sync, 1, EIO, false},
        {"the rename fails", Kind::rename, 1, EROFS, false},
        // Once renamed, the new file is in place; a failed flush of the folder only delays its safety.
        {"the folder cannot be flushed", Kind::sync, 2, EIO, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are written afresh on each pass because a successful replacement consumes
        // new.tmp and overwrites w.ov.
        writeFile(path("new.tmp"), "new");
        writeFile(path("w.ov"), "old");
        std::error_code ec;
        // Armed sits in an optional so the nothing-fails case arms nothing; reset() disarms right
        // after the call, so the checks below read the files without faults.
        std::optional<foundation::faults::Armed> armed;
        if (c.error)
            armed.emplace(c.kind, c.nth, c.error);
        const bool done = files.replaceItem(path("new.tmp"), path("w.ov"), ec);
        armed.reset();
        EXPECT_EQ(done, c.replaced);
        // All or nothing: the target holds exactly the new bytes or exactly the old ones.
        EXPECT_EQ(readAll(path("w.ov")), c.replaced ? "new" : "old");
        if (c.replaced) {
            EXPECT_EQ(names(), std::vector<std::string>{"w.ov"});
        } else {
            // On failure the injected errno reaches the caller, and the source file is still there
            // with its bytes.
            EXPECT_EQ(ec.value(), c.error);
            EXPECT_EQ(readAll(path("new.tmp")), "new");
        }
        // Clears the new.tmp that failing cases leave; after a success it is already gone.
        fs::remove(path("new.tmp"));
    }
}

TEST_F(FileOperationsTest, ACopyThatFailsLeavesNothingAndNeverReplaces) {
    struct Case {
        const char* name;
        Kind kind;
        std::uint64_t nth;
        int error; // 0: nothing fails
    };
    const Case cases[] = {
        {"nothing fails", Kind::write, 1, 0},
        {"the disk fills on the second write", Kind::write, 2, ENOSPC},
        {"the folder is read-only", Kind::write, 1, EROFS},
        {"the copy cannot be flushed", Kind::sync, 1, EIO},
    };
    // Several writes' worth of bytes.
    std::string bytes;
    // Appends "0,1,2,…" until the text passes 300000 bytes, so the copy needs more than one write
    // and the second-write fault lands partway through.
    for (int i = 0; bytes.size() < 300000; ++i)
        bytes += std::to_string(i) + ",";
    writeFile(path("from.csv"), bytes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        std::optional<foundation::faults::Armed> armed;
        if (c.error)
            armed.emplace(c.kind, c.nth, c.error, true);
        const bool done = files.copyItem(path("from.csv"), path("to.csv"), ec);
        armed.reset();
        // copyItem reports success exactly when no fault was armed.
        EXPECT_EQ(done, c.error == 0);
        if (c.error == 0) {
            EXPECT_EQ(readAll(path("to.csv")), bytes);
        } else {
            EXPECT_EQ(ec.value(), c.error);
            // A copy that fails part way must remove what it had written.
            EXPECT_FALSE(fs::exists(path("to.csv")));
        }
        EXPECT_EQ(readAll(path("from.csv")), bytes);
        fs::remove(path("to.csv"));
    }
    // A file already at the target stays.
    writeFile(path("to.csv"), "mine");
    std::error_code ec;
    // With a file already at the target, copyItem refuses with file_exists instead of overwriting,
    // and "mine" survives.
    EXPECT_FALSE(files.copyItem(path("from.csv"), path("to.csv"), ec));
    EXPECT_EQ(ec, std::errc::file_exists);
    EXPECT_EQ(readAll(path("to.csv")), "mine");
}

} // namespace
