// The file operations on the real file system, and the removal of a workspace with its companions.
#include "app/FileOperations.h"

#include "platform/foundation/FaultInjection.h"
#include "platform/foundation/FileWriting.h"
#include "platform/foundation/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;
using foundation::faults::Kind;

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// A descriptor closed when it goes.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int d) : fd(d) {}
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

// Copies the bytes of `from` into a new file `to` and flushes it. The new file has the permission bits
// of `from`, with reading and writing for the user (less the umask, as any new file).
bool copyBytes(const std::string& from, const std::string& to, std::error_code& ec) {
    Descriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat source {};
    if (in.fd < 0 || ::fstat(in.fd, &source) != 0) {
        ec = lastError();
        return false;
    }
    const mode_t mode = (source.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO)) | S_IRUSR | S_IWUSR;
    Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (out.fd < 0) {
        ec = lastError();
        return false;
    }
    if (!foundation::files::copyContents(in.fd, out.fd, ec) || !foundation::files::sync(out.fd, ec))
        return false;
    if (::close(out.fd) != 0) {
        out.fd = -1;
        ec = lastError();
        return false;
    }
    out.fd = -1;
    return true;
}

} // namespace

std::vector<std::string> FileOperations::contentsOfDirectory(const std::string& folder, std::error_code& ec) {
    std::vector<std::string> out;
    ec.clear();
    fs::directory_iterator it(folder, ec);
    if (ec)
        return {};
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            return {};
        out.push_back(it->path().string());
    }
    return out;
}

bool FileOperations::copyItem(const std::string& from, const std::string& to, std::error_code& ec) {
    ec.clear();
    if (fileExists(to)) {
        ec = std::make_error_code(std::errc::file_exists);
        return false;
    }
    if (copyBytes(from, to, ec))
        return true;
    // Nothing of a copy that failed part-way stays behind (a full disk would be left full); a target
    // that was there already was not ours to remove.
    if (ec != std::errc::file_exists) {
        std::error_code ignored;
        fs::remove(to, ignored);
    }
    return false;
}

bool FileOperations::moveItem(const std::string& from, const std::string& to, std::error_code& ec) {
    ec.clear();
    // rename() would silently replace what is at the target.
    if (fileExists(to)) {
        ec = std::make_error_code(std::errc::file_exists);
        return false;
    }
    if (const int error = foundation::faults::check(Kind::rename)) {
        ec = std::error_code(error, std::generic_category());
        return false;
    }
    fs::rename(from, to, ec);
    if (ec != std::errc::cross_device_link)
        return !ec;
    // Another file system: copy, then remove the original only once the copy is whole.
    if (!copyItem(from, to, ec))
        return false;
    if (!removeItem(from, ec)) {
        std::error_code ignored;
        fs::remove(to, ignored);
        return false;
    }
    return true;
}

bool FileOperations::replaceItem(const std::string& from, const std::string& to, std::error_code& ec) {
    ec.clear();
    if (!syncItem(from, ec))
        return false;
    if (foundation::faults::check(Kind::rename) != 0 || ::rename(from.c_str(), to.c_str()) != 0) {
        ec = lastError();
        return false;
    }
    // The new name reaches the disk with the folder. Should that flush fail, the rename has still been
    // made: the file is in place, only not yet certain to survive a power cut.
    std::error_code folder;
    if (!syncItem(fs::path(to).parent_path().string(), folder))
        foundation::log("Unable to flush the folder of " + to + ": " + folder.message());
    return true;
}

bool FileOperations::linkItem(const std::string& from, const std::string& to, std::error_code& ec) {
    ec.clear();
    if (::link(from.c_str(), to.c_str()) != 0) {
        ec = lastError();
        return false;
    }
    return true;
}

bool FileOperations::syncItem(const std::string& path, std::error_code& ec) {
    ec.clear();
    Descriptor d(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (d.fd < 0) {
        ec = lastError();
        return false;
    }
    return foundation::files::sync(d.fd, ec);
}

bool FileOperations::removeItem(const std::string& path, std::error_code& ec) {
    ec.clear();
    const auto removed = fs::remove_all(path, ec);
    if (ec)
        return false;
    if (removed == 0) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    return true;
}

bool FileOperations::createDirectory(const std::string& path, std::error_code& ec) {
    ec.clear();
    fs::create_directories(path, ec);
    return !ec && fs::is_directory(path, ec);
}

bool FileOperations::fileExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

bool FileOperations::isDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool FileOperations::removeWorkspace(const std::string& path, std::error_code& ec) {
    if (!removeItem(path, ec))
        return false;
    for (const char* suffix : companionSuffixes) {
        const std::string companion = path + suffix;
        if (!fileExists(companion))
            continue;
        std::error_code companionError;
        if (!removeItem(companion, companionError))
            foundation::log("Unable to delete file: " + companion + ": " + companionError.message());
    }
    return true;
}

bool FileOperations::setPermissions(const std::string& path, unsigned mode, std::error_code& ec) {
    ec.clear();
    if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) {
        ec = lastError();
        return false;
    }
    return true;
}

std::optional<unsigned> FileOperations::permissionsOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return static_cast<unsigned>(st.st_mode & 07777);
}

unsigned FileOperations::lessUmask(unsigned mode) {
    // Read from the process's status: umask() itself sets the mask, which other threads would see
    // changed for a moment.
    unsigned mask = 077; // when it cannot be told: nothing for anyone else
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (unsigned value = 0; std::sscanf(line.c_str(), "Umask: %o", &value) == 1) {
            mask = value;
            break;
        }
    return mode & ~mask & 07777;
}

FileOperations& FileOperations::standard() {
    static FileOperations operations;
    return operations;
}
