// A SQLite file layer over the default one: each method forwards to the real file, writes and syncs
// asking foundation::faults first. Failures are answered with the codes SQLite's own layer gives for
// that errno, so that the store sees exactly what a failing disk would show it.
#include "platform/store/FaultLayer.h"

#include "platform/foundation/FaultInjection.h"

#include <sqlite3.h>

#include <cerrno>
#include <mutex>

namespace store {

namespace {

using foundation::faults::Kind;

struct LayerFile {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_vfs* realVfs = nullptr;
// The errno of the last failed write or sync on this thread, made or real, since it was last cleared:
// SQLite keeps none for a failure inside a commit (whose rollback may well write without a failure).
thread_local int failedErrno = 0;

int answer(int rc) {
    if (rc != SQLITE_OK)
        failedErrno = errno;
    return rc;
}

sqlite3_file* real(sqlite3_file* f) {
    return reinterpret_cast<LayerFile*>(f)->real;
}

int layerClose(sqlite3_file* f) {
    return real(f)->pMethods->xClose(real(f));
}
int layerRead(sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
    return real(f)->pMethods->xRead(real(f), p, n, o);
}
int layerWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    if (const int error = foundation::faults::check(Kind::write)) {
        failedErrno = error;
        return error == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
    }
    return answer(real(f)->pMethods->xWrite(real(f), p, n, o));
}
int layerTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return real(f)->pMethods->xTruncate(real(f), size);
}
int layerSync(sqlite3_file* f, int flags) {
    if (const int error = foundation::faults::check(Kind::sync)) {
        failedErrno = error;
        return error == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_FSYNC;
    }
    return answer(real(f)->pMethods->xSync(real(f), flags));
}
int layerFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int layerLock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xLock(real(f), level);
}
int layerUnlock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xUnlock(real(f), level);
}
int layerCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int layerFileControl(sqlite3_file* f, int op, void* arg) {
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
    const int rc = realVfs->xOpen(realVfs, name, file->real, flags, outFlags);
    // SQLite closes a file only when it has methods; the real one decides.
    file->base.pMethods = file->real->pMethods ? &layerMethods : nullptr;
    return rc;
}

} // namespace

int lastFailedWriteErrno() {
    return failedErrno;
}

void clearFailedWriteErrno() {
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
        layer.xOpen = layerOpen;
        sqlite3_vfs_register(&layer, 1);
    });
}

} // namespace store
