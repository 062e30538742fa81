// The app's file writes through the fault seam; new files unnamed until whole; private folders; the
// words for a failed write.
#include "platform/foundation/FileWriting.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FaultInjection.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TemporaryNames.h"
#include "platform/foundation/Tr.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace fs = std::filesystem;

namespace foundation::files {

namespace {

// The hidden names of new files where the folder has no unnamed ones, and of a finished one on its way
// over an existing file.
constexpr const char* kNewPrefix = ".ovrida-new-";
std::atomic<unsigned> newCounter{0};

std::error_code lastError() {
    return {errno ? errno : EIO, std::generic_category()};
}

std::error_code faultOf(faults::Kind kind) {
    const int error = faults::check(kind);
    return error ? std::error_code(error, std::generic_category()) : std::error_code();
}

std::string folderOf(const std::string& path) {
    const std::string folder = fs::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

std::string hiddenNameIn(const std::string& folder) {
    return (fs::path(folder) / temporaryName(kNewPrefix, ::getpid(), ++newCounter, "")).string();
}

// The disk's flush of what was written to `fd`, the fault seam asked before.
bool syncNow(int fd, std::error_code& ec) {
    if (::fsync(fd) == 0)
        return true;
    ec = lastError();
    return false;
}

// Each of `count` flushes (`flush(i)`) at the same time, each on a worker of its own where one is free:
// flushes the disk is given together share its work (one commit of the file system's journal serves all
// of them), where one after the other each waits for a commit of its own.
void flushAtOnce(std::size_t count, const std::function<void(std::size_t)>& flush) {
    if (count == 1)
        flush(0);
    else
        dispatch::apply(count, flush);
}

// Flushes the names in each of `folders`, all at once. The names are in place already: a flush that fails
// only leaves them less certain to survive a power cut, and is logged.
void syncFolders(const std::vector<std::string>& folders) {
    std::vector<int> fds;
    std::vector<std::error_code> errors;
    for (const std::string& folder : folders) {
        fds.push_back(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        errors.push_back(fds.back() < 0 ? std::error_code() : faultOf(faults::Kind::sync));
    }
    flushAtOnce(fds.size(), [&](std::size_t i) {
        if (fds[i] >= 0 && !errors[i])
            syncNow(fds[i], errors[i]);
    });
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (errors[i])
            log("Unable to flush the folder " + folders[i] + ": " + errors[i].message());
        if (fds[i] >= 0)
            ::close(fds[i]);
    }
}

void syncFolder(const std::string& folder) {
    syncFolders({folder});
}

} // namespace

bool writeAll(int fd, const void* bytes, std::size_t size, std::error_code& ec) {
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        if ((ec = faultOf(faults::Kind::write)))
            return false;
        const ssize_t written = ::write(fd, at, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ec = written < 0 ? lastError() : std::make_error_code(std::errc::no_space_on_device);
            return false;
        }
        at += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool sync(int fd, std::error_code& ec) {
    if ((ec = faultOf(faults::Kind::sync)))
        return false;
    return syncNow(fd, ec);
}

bool writeAt(const std::string& path, std::string_view bytes, std::error_code& ec) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        ec = lastError();
        return false;
    }
    bool ok = writeAll(fd, bytes.data(), bytes.size(), ec);
    if (::close(fd) != 0 && ok) {
        ec = lastError();
        ok = false;
    }
    return ok;
}

bool copyContents(int in, int out, std::error_code& ec) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ec = lastError();
            return false;
        }
        if (got == 0)
            return true;
        if (!writeAll(out, buffer.data(), static_cast<std::size_t>(got), ec))
            return false;
    }
}

std::optional<std::string> contentsOf(const std::string& path, std::error_code& ec) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ec = lastError();
        return std::nullopt;
    }
    std::string bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    bool read = true;
    for (ssize_t got; read && (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ec = lastError();
            read = false;
        } else {
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    if (!read)
        return std::nullopt;
    return bytes;
}

bool copyAt(const std::string& from, const std::string& path, std::error_code& ec) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        ec = lastError();
        return false;
    }
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = out >= 0;
    if (!ok)
        ec = lastError();
    ok = ok && copyContents(in, out, ec);
    if (out >= 0 && ::close(out) != 0 && ok) {
        ec = lastError();
        ok = false;
    }
    ::close(in);
    return ok;
}

mode_t newFileMode() {
    // Read from the kernel's status rather than set and reset: umask() would change it for every thread.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return mode_t(0666) & ~mode_t(std::strtol(line.c_str() + 6, nullptr, 8));
    return 0644;
}

// ---- NewFile

NewFile::NewFile(std::string path, std::optional<mode_t> mode) : path_(std::move(path)), mode_(mode) {
    const std::string folder = folderOf(path_);
    removeLeftovers(folder);
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
        writePath_ = "/proc/self/fd/" + std::to_string(fd_);
        // Without /proc the file could not be reached by a path, nor named: the stand-in instead.
        if (::access(writePath_.c_str(), W_OK) == 0) {
            unnamed_ = true;
            return;
        }
        ::close(fd_);
        fd_ = -1;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        error_ = lastError();
        return;
    }
    for (;;) {
        hidden_ = hiddenNameIn(folder);
        fd_ = ::open(hidden_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            break;
        // A name a process of this id left: the next one.
        if (errno != EEXIST) {
            error_ = lastError();
            hidden_.clear();
            return;
        }
    }
    writePath_ = hidden_;
}

NewFile::~NewFile() {
    drop();
}

void NewFile::drop() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!hidden_.empty())
        ::unlink(hidden_.c_str());
    hidden_.clear();
}

bool NewFile::isWritten(bool answered, std::error_code& ec) const {
    struct stat made {};
    if (answered && fd_ >= 0 && ::fstat(fd_, &made) == 0 && made.st_size > 0)
        return true;
    // A writer that cannot say why failed most likely for want of room.
    std::error_code spaceError;
    if (!ec && fs::space(folderOf(path_), spaceError).available == 0 && !spaceError)
        ec = std::make_error_code(std::errc::no_space_on_device);
    return false;
}

bool NewFile::commit(bool replace, std::error_code& ec) {
    if (!flush(replace, ec) || !place(replace, ec))
        return false;
    syncFolder(folderOf(path_));
    return true;
}

bool NewFile::flush(bool replace, std::error_code& ec) {
    return readyToFlush(replace, ec) && flushBytes(ec);
}

bool NewFile::readyToFlush(bool replace, std::error_code& ec) {
    if (fd_ < 0) {
        ec = error_ ? error_ : std::make_error_code(std::errc::bad_file_descriptor);
        return false;
    }
    mode_t mode = mode_.value_or(0);
    if (!mode_) {
        struct stat existing {};
        mode = replace && ::stat(path_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
                   ? (existing.st_mode & 07777)
                   : newFileMode();
    }
    if (::fchmod(fd_, mode) != 0) {
        ec = lastError();
        drop();
        return false;
    }
    if ((ec = faultOf(faults::Kind::sync))) {
        drop();
        return false;
    }
    return true;
}

bool NewFile::flushBytes(std::error_code& ec) {
    if (!syncNow(fd_, ec)) {
        drop();
        return false;
    }
    return true;
}

bool NewFile::place(bool replace, std::error_code& ec) {
    if (placeNow(replace, ec))
        return true;
    drop();
    return false;
}

bool NewFile::placeNow(bool replace, std::error_code& ec) {
    if (fd_ < 0) {
        ec = error_ ? error_ : std::make_error_code(std::errc::bad_file_descriptor);
        return false;
    }
    if ((ec = faultOf(faults::Kind::rename)))
        return false;
    bool placed = false;
    if (unnamed_ && !replace) {
        placed = ::linkat(AT_FDCWD, writePath_.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) == 0;
    } else if (unnamed_) {
        // A file can be linked in only under a free name: a stand-in one, renamed over the old file at once.
        while (!placed) {
            hidden_ = hiddenNameIn(folderOf(path_));
            if (::linkat(AT_FDCWD, writePath_.c_str(), AT_FDCWD, hidden_.c_str(), AT_SYMLINK_FOLLOW) == 0)
                placed = true;
            else if (errno != EEXIST)
                break;
        }
        if (!placed)
            hidden_.clear();
        placed = placed && ::rename(hidden_.c_str(), path_.c_str()) == 0;
    } else if (replace) {
        placed = ::rename(hidden_.c_str(), path_.c_str()) == 0;
    } else {
        placed = ::link(hidden_.c_str(), path_.c_str()) == 0;
    }
    if (!placed) {
        ec = lastError();
        return false;
    }
    // The stand-in name, where one was used, is not the file's any more (renamed) or goes (linked).
    if (!replace && !hidden_.empty())
        ::unlink(hidden_.c_str());
    hidden_.clear();
    ::close(fd_);
    fd_ = -1;
    return true;
}

// ---- whole files

namespace {

// A new file for `path` that `fill` writes, put in place when it answers true.
bool makeWhole(const std::string& path, std::optional<mode_t> mode, bool replace, std::error_code& ec,
               const std::function<bool(NewFile&, std::error_code&)>& fill) {
    ec.clear();
    NewFile file(path, mode);
    if (!file.isOpen()) {
        ec = file.error();
        return false;
    }
    return fill(file, ec) && file.commit(replace, ec);
}

} // namespace

bool writeWhole(const std::string& path, const Writer& write, std::error_code& ec, bool replace,
                std::optional<mode_t> mode) {
    return makeWhole(path, mode, replace, ec,
                     [&](NewFile& file, std::error_code& e) { return fill(file, write, e); });
}

bool fill(NewFile& file, const Writer& write, std::error_code& ec) {
    ec.clear();
    if (!file.isOpen()) {
        ec = file.error();
        return false;
    }
    return file.isWritten(write(file.writePath(), ec), ec);
}

bool fillWithCopy(NewFile& file, const std::string& from, std::error_code& ec) {
    ec.clear();
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        ec = lastError();
        return false;
    }
    bool copied = file.isOpen();
    if (!copied)
        ec = file.error();
    copied = copied && copyContents(in, file.fd(), ec);
    ::close(in);
    return copied;
}

bool commitTogether(const std::vector<NewFile*>& files, bool replace, std::error_code& ec) {
    std::error_code none;
    return NewFile::commitBatch(files, replace, nullptr, {}, ec, none);
}

bool commitWithLast(const std::vector<NewFile*>& files, bool replace, NewFile& last,
                    const std::function<std::string()>& nextName, std::error_code& ec,
                    std::error_code& lastEc) {
    return NewFile::commitBatch(files, replace, &last, nextName, ec, lastEc);
}

bool NewFile::commitBatch(const std::vector<NewFile*>& files, bool replace, NewFile* last,
                          const std::function<std::string()>& nextName, std::error_code& ec,
                          std::error_code& lastEc) {
    std::vector<NewFile*> all = files;
    if (last)
        all.push_back(last);
    // Where one of `files` is not in place, neither is the file made of them.
    auto failed = [&] {
        if (last)
            last->drop();
        return false;
    };
    // The bytes of every file go to the disk at once; the flushes are then asked for at the same time.
    for (NewFile* file : all)
        if (file->isOpen())
            ::sync_file_range(file->fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
    for (NewFile* file : files)
        if (!file->readyToFlush(replace, ec))
            return failed();
    if (last && !last->readyToFlush(false, lastEc))
        all.pop_back();
    std::vector<std::error_code> flushed(all.size());
    flushAtOnce(all.size(), [&](std::size_t i) { all[i]->flushBytes(flushed[i]); });
    for (std::size_t i = 0; i < files.size(); ++i)
        if (flushed[i]) {
            ec = flushed[i];
            return failed();
        }
    if (all.size() > files.size() && flushed.back())
        lastEc = flushed.back();
    std::vector<std::string> folders;
    auto named = [&](const NewFile& file) {
        const std::string folder = folderOf(file.path());
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    };
    bool placed = true;
    for (NewFile* file : files) {
        if (!(placed = file->place(replace, ec)))
            break;
        named(*file);
    }
    if (last && !placed) {
        last->drop();
    } else if (last && !lastEc) {
        // A name taken since it was chosen: the next one, the bytes already flushed.
        for (;;) {
            if (last->placeNow(false, lastEc)) {
                lastEc.clear();
                named(*last);
                break;
            }
            std::string next = lastEc == std::errc::file_exists && nextName ? nextName() : std::string();
            if (next.empty()) {
                last->drop();
                break;
            }
            last->path_ = std::move(next);
        }
    }
    syncFolders(folders);
    return placed;
}

bool writeFile(const std::string& path, std::string_view bytes, std::error_code& ec, bool replace,
               std::optional<mode_t> mode) {
    return makeWhole(path, mode, replace, ec, [&](NewFile& file, std::error_code& e) {
        return writeAll(file.fd(), bytes.data(), bytes.size(), e);
    });
}

bool copyFile(const std::string& from, const std::string& to, std::error_code& ec, bool replace,
              std::optional<mode_t> mode) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        ec = lastError();
        return false;
    }
    const bool copied = makeWhole(to, mode, replace, ec, [&](NewFile& file, std::error_code& e) {
        return copyContents(in, file.fd(), e);
    });
    ::close(in);
    return copied;
}

// ---- folders

void removeLeftovers(const std::string& folder) {
    removeStaleTemporaries(folder, kNewPrefix);
}

bool makePrivateFolder(const std::string& path, std::error_code& ec) {
    ec.clear();
    // Each missing part is made private too, as a cache folder the user never had should be.
    fs::path made;
    for (const auto& part : fs::path(path).lexically_normal()) {
        made /= part;
        if (part.empty() || ::mkdir(made.c_str(), 0700) == 0 || errno == EEXIST)
            continue;
        ec = lastError();
        return false;
    }
    struct stat folder {};
    if (::lstat(path.c_str(), &folder) != 0) {
        ec = lastError();
        return false;
    }
    // A link or someone else's folder in its place could hand the files to another user.
    if (!S_ISDIR(folder.st_mode) || folder.st_uid != ::geteuid()) {
        ec = std::make_error_code(std::errc::permission_denied);
        return false;
    }
    if ((folder.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0) {
        ec = lastError();
        return false;
    }
    return true;
}

void removeOlderThan(const std::string& folder, double seconds) {
    const auto limit =
        fs::file_time_type::clock::now() -
        std::chrono::duration_cast<fs::file_time_type::duration>(std::chrono::duration<double>(seconds));
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code timeError;
        const auto changed = fs::symlink_status(it->path(), timeError).type() == fs::file_type::symlink
                                 ? fs::file_time_type::min()
                                 : fs::last_write_time(it->path(), timeError);
        if (timeError || changed > limit)
            continue;
        std::error_code removal;
        fs::remove_all(it->path(), removal);
        if (removal)
            log("Unable to delete file: " + it->path().string() + ": " + removal.message());
    }
}

std::string reasonOf(const std::error_code& ec) {
    if (!ec)
        return tr("the file could not be written");
    if (ec == std::errc::no_space_on_device || ec.value() == EDQUOT)
        return tr("the disk is full");
    if (ec == std::errc::read_only_file_system)
        return tr("the disk is read-only");
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted)
        return tr("the folder cannot be written to");
    if (ec == std::errc::io_error)
        return tr("the disk reported an input/output error");
    std::string words = ec.message();
    if (!words.empty())
        words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
    return words;
}

} // namespace foundation::files
