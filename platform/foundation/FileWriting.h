// Writing the app's own files (reports, CSV files, mail messages, copies, settings) through the fault seam:
// every write, flush and rename asks foundation::faults first, so that a test or OVRIDA_FAULTS can make
// it fail as a full disk or failing media would, and every failure keeps its errno for the message.
// A new file is made unnamed in its folder and linked in only once whole, so that a crash or a kill
// while it is written leaves nothing where the user looks.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace foundation::files {

// Writes every byte (a write cut short by a signal goes on); false with `ec` on a failure.
bool writeAll(int fd, const void* bytes, std::size_t size, std::error_code& ec);
// Flushes what was written to the disk.
bool sync(int fd, std::error_code& ec);
// Writes `bytes` into the file at `path`, made or emptied first: a path that is already the writer's
// place (a NewFile's writePath), or a file of no importance. Partial on a failure.
bool writeAt(const std::string& path, std::string_view bytes, std::error_code& ec);

// Writes what is left to read of `in` to `out`; false with `ec` on a failed read or write.
bool copyContents(int in, int out, std::error_code& ec);
// The whole of the file at `path`; nothing, with the cause in `ec`, when it cannot be opened or read.
std::optional<std::string> contentsOf(const std::string& path, std::error_code& ec);
// Copies the bytes of the file `from` into the file at `path`, made or emptied first (as writeAt).
bool copyAt(const std::string& from, const std::string& path, std::error_code& ec);

// The mode a new file gets from this process: 0666 less the umask.
mode_t newFileMode();

// A file being made for `path`: written through fd() or writePath(), then put in place by commit().
// Until then it has no name the user sees (an unnamed file of the folder, or where the file system has
// none, a hidden name of the app's own beside the path, which a failed or dropped file takes with it).
class NewFile {
  public:
    // `mode`: the finished file's permission bits; without one, those of the file it replaces, else the
    // usual mode of a new file.
    explicit NewFile(std::string path, std::optional<mode_t> mode = std::nullopt);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // False when the folder took no new file; error() says why.
    bool isOpen() const { return fd_ >= 0; }
    const std::error_code& error() const { return error_; }
    const std::string& path() const { return path_; }
    int fd() const { return fd_; }
    // A path that opens this file, for writers that open what they write.
    const std::string& writePath() const { return writePath_; }
    // Whether a writer that answered `answered` made the file: true when it answered so and the file
    // holds something; otherwise false, with a cause in `ec` when the writer gave none and the disk is full.
    bool isWritten(bool answered, std::error_code& ec) const;
    // Flushes the file and gives it its name: over a file there with `replace`, else only where there is
    // none (file_exists otherwise). The folder is flushed after. False with `ec` when it is not in place;
    // the file is then dropped.
    bool commit(bool replace, std::error_code& ec);
    // commit() in its steps, for files put in place together (commitTogether): the finished file's mode
    // and the flush of its bytes, then its name, without the flush of the folder. False with `ec` when
    // the step failed; the file is then dropped.
    bool flush(bool replace, std::error_code& ec);
    bool place(bool replace, std::error_code& ec);

  private:
    friend bool commitTogether(const std::vector<NewFile*>& files, bool replace, std::error_code& ec);
    friend bool commitWithLast(const std::vector<NewFile*>& files, bool replace, NewFile& last,
                               const std::function<std::string()>& nextName, std::error_code& ec,
                               std::error_code& lastEc);
    // Both: `files`, and `last` where there is one.
    static bool commitBatch(const std::vector<NewFile*>& files, bool replace, NewFile* last,
                            const std::function<std::string()>& nextName, std::error_code& ec,
                            std::error_code& lastEc);
    // flush() before the disk's own flush: the finished file's mode, and the fault seam's answer for the
    // flush. Then flushBytes(), the disk's flush alone. Each drops the file when it fails.
    bool readyToFlush(bool replace, std::error_code& ec);
    bool flushBytes(std::error_code& ec);
    // place() without dropping the file when it failed: a name found taken can be given up for another.
    bool placeNow(bool replace, std::error_code& ec);
    void drop();

    std::string path_;
    std::optional<mode_t> mode_;
    int fd_ = -1;
    bool unnamed_ = false;
    std::string hidden_; // the stand-in name where the folder has no unnamed files
    std::string writePath_;
    std::error_code error_;
};

// `write` fills the new file through the path it is given; the file takes `path` only when `write`
// answers true and the file holds something. False with `ec` (the writer's, else the cause found)
// otherwise, with nothing left behind and any file at `path` as it was.
using Writer = std::function<bool(const std::string& writePath, std::error_code& ec)>;
bool writeWhole(const std::string& path, const Writer& write, std::error_code& ec, bool replace = true,
                std::optional<mode_t> mode = std::nullopt);
// `bytes` as the whole file at `path`, likewise.
bool writeFile(const std::string& path, std::string_view bytes, std::error_code& ec, bool replace = true,
               std::optional<mode_t> mode = std::nullopt);
// A copy of the file `from` as the whole file `to`, likewise.
bool copyFile(const std::string& from, const std::string& to, std::error_code& ec, bool replace = true,
              std::optional<mode_t> mode = std::nullopt);

// The steps of writeWhole and copyFile for a NewFile the caller holds, to be put in place later (commit,
// commitTogether): false with `ec` when the file could not be made or filled, as those say.
bool fill(NewFile& file, const Writer& write, std::error_code& ec);
bool fillWithCopy(NewFile& file, const std::string& from, std::error_code& ec);
// Puts each of `files` in place as its commit() would, with the disk's flushes shared: every file's bytes
// go to the disk at once and are flushed, the flushes asked for at the same time, before any file takes
// its name, and each folder is flushed once after, the folders' flushes at the same time. False with `ec` at
// the first failure: when a flush failed no file is in place; when a name could not be given, the files named
// before keep theirs. A file not in place goes with its NewFile.
bool commitTogether(const std::vector<NewFile*>& files, bool replace, std::error_code& ec);
// commitTogether of `files` with one file more, `last`, made of their bytes (a message that carries them):
// its bytes are flushed at the same time as theirs and its folder with theirs, but it takes a name only once
// all of them took theirs, and never over a file: where its name is taken, the next `nextName` gives is
// tried ("" when there is none). False with `ec` when any of `files` is not in place (nor then is `last`);
// true otherwise, with `lastEc` set when `last` is not in place (and is dropped), else its path() the name
// it took.
bool commitWithLast(const std::vector<NewFile*>& files, bool replace, NewFile& last,
                    const std::function<std::string()>& nextName, std::error_code& ec,
                    std::error_code& lastEc);

// Removes from `folder` what a process that died while writing a file there left under the stand-in
// names of new files (where the folder has no unnamed files, or on the way over an existing file).
void removeLeftovers(const std::string& folder);

// A folder only this user enters (mode 0700), made with its parents when missing; false with `ec` when it
// cannot be made or what is there is not a folder of this user's.
bool makePrivateFolder(const std::string& path, std::error_code& ec);
// Removes what `folder` holds that was last changed more than `seconds` ago (files, and folders with what
// they hold); nothing else. A failure is logged.
void removeOlderThan(const std::string& folder, double seconds);

// Why a write failed, in the words messages use: "the disk is full", "the disk is read-only", "the
// folder cannot be written to", "the disk reported an input/output error", else the system's own words.
std::string reasonOf(const std::error_code& ec);

} // namespace foundation::files
