// File and memory byte streams over POSIX descriptors and stdio.
#include "import/Streams.h"

#include "platform/foundation/FileWriting.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string errnoText(int errnum) {
    char buffer[256];
    // The GNU variant returns the text, which may or may not be in the buffer.
    return strerror_r(errnum, buffer, sizeof buffer);
}

std::string notRegular(const std::string& path) {
    return "The file \"" + path + "\" is not a regular file.";
}

std::string notOpened(const std::string& path, int errnum) {
    return "The file \"" + path + "\" could not be opened: " + errnoText(errnum);
}

} // namespace

int openRegularFile(const std::string& path, std::string& error) {
    // Looked at before opening: opening a pipe waits for a writer, and opening some devices acts on them.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = notOpened(path, errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        error = notRegular(path);
        return -1;
    }
    // Non-blocking and checked again once open, in case another file took the name in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = notOpened(path, errno);
        return -1;
    }
    // A failing fstat is reported with the same not-regular message as a non-regular file, not
    // with its errno text.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = notRegular(path);
        return -1;
    }
    // The descriptor was opened non-blocking only to avoid waiting on a non-regular file; the flag
    // is cleared here so later reads block as usual, and if F_GETFL fails the flags are left as
    // they were.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// This opens the file through the same checks and closes it at once, so the answer can differ by
// the time the caller opens it.
std::optional<std::string> regularFileProblem(const std::string& path) {
    std::string error;
    const int fd = openRegularFile(path, error);
    if (fd < 0)
        return error;
    ::close(fd);
    return std::nullopt;
}

FileInputStream::FileInputStream(std::string path) : path_(std::move(path)) {}

FileInputStream::FileInputStream(std::string path, std::uint64_t offset)
    : path_(std::move(path)), offset_(offset) {}

FileInputStream::~FileInputStream() {
    close();
}

// Calling this again while open does nothing. A failed seek to the offset closes the descriptor,
// so a stream that failed here stays unopened and keeps its message.
bool FileInputStream::open() {
    if (fd_ >= 0)
        return true;
    fd_ = openRegularFile(path_, error_);
    if (fd_ >= 0 && offset_ > 0 && ::lseek(fd_, static_cast<off_t>(offset_), SEEK_SET) < 0) {
        error_ = "The file \"" + path_ + "\" could not be read: " + errnoText(errno);
        ::close(fd_);
        fd_ = -1;
    }
    return fd_ >= 0;
}

std::ptrdiff_t FileInputStream::read(char* buffer, std::size_t capacity) {
    // An error left by a failed open is kept, so the caller sees why the open failed rather than
    // "not open".
    if (fd_ < 0) {
        if (error_.empty())
            error_ = "The file \"" + path_ + "\" is not open";
        return -1;
    }
    for (;;) {
        // Interrupted reads are retried; any other failure ends the read with -1 and a message.
        ssize_t n = ::read(fd_, buffer, capacity);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        error_ = "The file \"" + path_ + "\" could not be read: " + errnoText(errno);
        return -1;
    }
}

void FileInputStream::close() {
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
}

// Reads copy from the current offset and return 0 once it reaches the end. With 10 bytes, offset 8
// and capacity 4, a read returns 2 and the next returns 0.
std::ptrdiff_t DataInputStream::read(char* buffer, std::size_t capacity) {
    std::size_t n = std::min(capacity, view_.size() - offset_);
    std::memcpy(buffer, view_.data() + offset_, n);
    offset_ += n;
    return static_cast<std::ptrdiff_t>(n);
}

FileOutputStream::FileOutputStream(std::string path) : path_(std::move(path)) {}

FileOutputStream::~FileOutputStream() {
    close();
}

// Only the first failure is recorded, with its errno, so a later close error cannot hide the write
// error that caused it.
void FileOutputStream::fail(const char* what, int errnum) {
    if (!error_.empty())
        return;
    error_ = "The file \"" + path_ + "\" could not be " + what + ": " + errnoText(errnum);
    errorNumber_ = errnum;
}

bool FileOutputStream::open() {
    if (fd_ >= 0)
        return true;
    // O_TRUNC empties any existing file, and the 0666 mode is reduced by the process umask.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ >= 0)
        return true;
    fail("created", errno);
    return false;
}

bool FileOutputStream::flush() {
    std::error_code ec;
    const bool written = foundation::files::writeAll(fd_, buffer_.data(), buffer_.size(), ec);
    // The buffer is emptied even when writing fails, and write refuses everything after that
    // failure.
    buffer_.clear();
    if (!written)
        fail("written", ec.value());
    return written;
}

bool FileOutputStream::write(const char* bytes, std::size_t length) {
    if (fd_ < 0) {
        if (error_.empty())
            error_ = "The file \"" + path_ + "\" is not open";
        return false;
    }
    // After a failure nothing more is tried: a full disk stays full.
    if (!error_.empty())
        return false;
    // Bytes gather until the buffer reaches 64 KiB. Three writes of 30000 bytes flush all 90000 on
    // the third write.
    constexpr std::size_t kBuffer = 1 << 16;
    buffer_.append(bytes, length);
    return buffer_.size() < kBuffer || flush();
}

bool FileOutputStream::close() {
    if (fd_ < 0)
        return true;
    // Buffered bytes are flushed only when no failure came before. The descriptor is closed and
    // reset in every case.
    bool ok = error_.empty() && flush();
    if (::close(fd_) != 0 && ok) {
        fail("closed", errno);
        ok = false;
    }
    fd_ = -1;
    return ok;
}

bool StringOutputStream::write(const char* bytes, std::size_t length) {
    // Writes are refused outside open and close, and nothing is appended then.
    if (!open_)
        return false;
    sink_.append(bytes, length);
    return true;
}
