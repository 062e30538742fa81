// A SQLite file layer over the default one: each method forwards to the real file, reads, writes and
// syncs asking foundation::faults first. Failures are answered with the codes SQLite's own layer gives for
// that errno, so that the store sees exactly what a failing disk would show it. A workspace file's
// writes that follow one another (a commit's pages, in order) are handed to the real file together.
#include "platform/store/FaultLayer.h"

#include "platform/foundation/FaultInjection.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace store {

namespace {

using foundation::faults::Kind;

// A workspace file's writes that follow one another are gathered and handed to the real file as one:
// a write of a page was a system call, some 3 us, and a commit writes a few hundred pages. They are
// handed over before anything else is asked of the file (a read, its size, a lock, a sync) and at the
// point where a commit syncs the file, which SQLite signals even when it does not sync: a failure is
// answered there, inside the commit. A journal's writes are not held: they must be on the file before
// the workspace file's own writes begin.
// SQLite's own layer writes at most 128 KB less a byte in one call.
constexpr int kGatheredBytes = 64 * 1024;

struct LayerFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool gathers;            // a workspace file
    unsigned char* gathered; // kGatheredBytes, made at the first write held
    int gatheredBytes;
    sqlite3_int64 gatheredAt;
};

sqlite3_vfs* realVfs = nullptr;
// The errno of the last failed read, write or sync on this thread, made or real, since it was last
// cleared: SQLite keeps none for a failure inside a commit (whose rollback may well write without a
// failure), nor for one of ours.
thread_local int failedErrno = 0;

int answer(int rc) {
    if (rc != SQLITE_OK)
        failedErrno = errno;
    return rc;
}

LayerFile* layerFile(sqlite3_file* f) {
    return reinterpret_cast<LayerFile*>(f);
}
sqlite3_file* real(sqlite3_file* f) {
    return layerFile(f)->real;
}

// Hands the gathered writes to the real file: SQLITE_OK, or the failure of that write.
int handOver(sqlite3_file* f) {
    LayerFile* file = layerFile(f);
    if (file->gatheredBytes == 0)
        return SQLITE_OK;
    const int bytes = std::exchange(file->gatheredBytes, 0);
    return answer(real(f)->pMethods->xWrite(real(f), file->gathered, bytes, file->gatheredAt));
}

int layerClose(sqlite3_file* f) {
    const int handed = handOver(f);
    std::free(layerFile(f)->gathered);
    layerFile(f)->gathered = nullptr;
    const int rc = real(f)->pMethods->xClose(real(f));
    return handed != SQLITE_OK ? handed : rc;
}
int layerRead(sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
    if (const int rc = handOver(f); rc != SQLITE_OK)
        return rc;
    if (const int error = foundation::faults::check(Kind::read)) {
        failedErrno = error;
        return SQLITE_IOERR_READ;
    }
    const int rc = real(f)->pMethods->xRead(real(f), p, n, o);
    // A short read is no failure: SQLite fills the rest with zeros, as at the end of a file.
    return rc == SQLITE_IOERR_SHORT_READ ? rc : answer(rc);
}
int layerWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    if (const int error = foundation::faults::check(Kind::write)) {
        // The writes before it reach the file first, as they would have.
        handOver(f);
        failedErrno = error;
        return error == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
    }
    LayerFile* file = layerFile(f);
    if (!file->gathers || n > kGatheredBytes) {
        if (const int rc = handOver(f); rc != SQLITE_OK)
            return rc;
        return answer(real(f)->pMethods->xWrite(real(f), p, n, o));
    }
    if (file->gatheredBytes > 0 &&
        (o != file->gatheredAt + file->gatheredBytes || file->gatheredBytes + n > kGatheredBytes))
        if (const int rc = handOver(f); rc != SQLITE_OK)
            return rc;
    if (!file->gathered) {
        file->gathered = static_cast<unsigned char*>(std::malloc(kGatheredBytes));
        if (!file->gathered)
            return answer(real(f)->pMethods->xWrite(real(f), p, n, o));
    }
    if (file->gatheredBytes == 0)
        file->gatheredAt = o;
    std::memcpy(file->gathered + file->gatheredBytes, p, static_cast<size_t>(n));
    file->gatheredBytes += n;
    return SQLITE_OK;
}
int layerTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (const int rc = handOver(f); rc != SQLITE_OK)
        return rc;
    return real(f)->pMethods->xTruncate(real(f), size);
}
int layerSync(sqlite3_file* f, int flags) {
    if (const int rc = handOver(f); rc != SQLITE_OK)
        return rc;
    if (const int error = foundation::faults::check(Kind::sync)) {
        failedErrno = error;
        return error == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_FSYNC;
    }
    return answer(real(f)->pMethods->xSync(real(f), flags));
}
int layerFileSize(sqlite3_file* f, sqlite3_int64* size) {
    if (const int rc = handOver(f); rc != SQLITE_OK)
        return rc;
    return real(f)->pMethods->xFileSize(real(f), size);
}
int layerLock(sqlite3_file* f, int level) {
    if (const int rc = handOver(f); rc != SQLITE_OK)
        return rc;
    return real(f)->pMethods->xLock(real(f), level);
}
int layerUnlock(sqlite3_file* f, int level) {
    // Nothing is held here after a commit or a rollback: both end at the sync point.
    const int handed = handOver(f);
    const int rc = real(f)->pMethods->xUnlock(real(f), level);
    return handed != SQLITE_OK ? handed : rc;
}
int layerCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int layerFileControl(sqlite3_file* f, int op, void* arg) {
    // SQLITE_FCNTL_SYNC among them: the commit's sync point, sent even when the file is not synced.
    if (const int rc = handOver(f); rc != SQLITE_OK)
        return rc;
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int layerSectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int layerDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int layerShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int layerShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void layerShmBarrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int layerShmUnmap(sqlite3_file* f, int deleteFlag) {
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}

// Version 2: no memory-mapped reads, which the store does not turn on.
const sqlite3_io_methods layerMethods = {
    2,
    layerClose,
    layerRead,
    layerWrite,
    layerTruncate,
    layerSync,
    layerFileSize,
    layerLock,
    layerUnlock,
    layerCheckReservedLock,
    layerFileControl,
    layerSectorSize,
    layerDeviceCharacteristics,
    layerShmMap,
    layerShmLock,
    layerShmBarrier,
    layerShmUnmap,
    nullptr,
    nullptr,
};

int layerOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<LayerFile*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->gathers = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    file->gathered = nullptr;
    file->gatheredBytes = 0;
    file->gatheredAt = 0;
    const int rc = realVfs->xOpen(realVfs, name, file->real, flags, outFlags);
    // SQLite closes a file only when it has methods; the real one decides.
    file->base.pMethods = file->real->pMethods ? &layerMethods : nullptr;
    return rc;
}

// Paths too long for SQLite's own layer, whose buffers hold 512 bytes (a longer one would overflow
// them): such a file is named to SQLite through its folder, opened once and kept open, as
// "/proc/self/fd/N/name". The kernel follows that name to the folder whatever its depth, no working
// folder is changed (threads keep theirs), and SQLite's locks go by the file itself, so every name of
// one file shares them.
constexpr size_t kLongPath = 400;

std::mutex foldersMutex;
// Folder path -> its open descriptor.
std::map<std::string, int>& openFolders() {
    static std::map<std::string, int> folders;
    return folders;
}

// The descriptor of an open folder that is still the one at `path` (a folder removed and made again
// is opened again); -1 with errno set when it cannot be opened.
int folderDescriptor(const std::string& path) {
    struct stat now {};
    if (::stat(path.c_str(), &now) != 0)
        return -1;
    std::lock_guard lock(foldersMutex);
    auto& folders = openFolders();
    if (auto found = folders.find(path); found != folders.end()) {
        struct stat kept {};
        if (::fstat(found->second, &kept) == 0 && kept.st_dev == now.st_dev && kept.st_ino == now.st_ino)
            return found->second;
        ::close(found->second);
        folders.erase(found);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        folders[path] = fd;
    return fd;
}

int layerFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    const std::string_view path(name);
    const size_t slash = path.rfind('/');
    if (path.size() < kLongPath || path.front() != '/' || slash == 0 || slash == std::string_view::npos)
        return realVfs->xFullPathname(realVfs, name, size, out);
    const int fd = folderDescriptor(std::string(path.substr(0, slash)));
    if (fd < 0) {
        failedErrno = errno;
        return SQLITE_CANTOPEN;
    }
    const std::string alias = "/proc/self/fd/" + std::to_string(fd) + std::string(path.substr(slash));
    if (alias.size() + 1 > static_cast<size_t>(size)) {
        failedErrno = ENAMETOOLONG;
        return SQLITE_CANTOPEN;
    }
    std::memcpy(out, alias.c_str(), alias.size() + 1);
    return SQLITE_OK;
}

} // namespace

int lastFailedErrno() {
    return failedErrno;
}

void clearFailedErrno() {
    failedErrno = 0;
}

void installFaultLayer() {
    static std::once_flag once;
    std::call_once(once, [] {
        static sqlite3_vfs layer;
        realVfs = sqlite3_vfs_find(nullptr);
        layer = *realVfs;
        layer.zName = "ovrida-faults";
        layer.szOsFile = static_cast<int>(sizeof(LayerFile)) + realVfs->szOsFile;
        layer.xFullPathname = layerFullPathname;
        layer.xOpen = layerOpen;
        sqlite3_vfs_register(&layer, 1);
    });
}

} // namespace store
