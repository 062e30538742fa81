// The file operations of the Workspaces screen and the workspace requests (list, copy, move, remove,
// make a folder), behind one small interface so that tests can make any of them fail: the tests run as
// root, where permissions never refuse a move or a removal.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

class FileOperations {
  public:
    virtual ~FileOperations() = default;

    // The paths of the entries directly inside `folder`, hidden ones included, in no particular order.
    virtual std::vector<std::string> contentsOfDirectory(const std::string& folder, std::error_code& ec);
    // Each answers false and sets `ec` on failure. A copy or move never replaces an existing file. A copy
    // that fails part-way removes what it wrote; a finished one is flushed to disk. A copy is never more
    // readable than its source: it gets the source's permission bits (the user may still read and
    // write it), less the umask.
    virtual bool copyItem(const std::string& from, const std::string& to, std::error_code& ec);
    virtual bool moveItem(const std::string& from, const std::string& to, std::error_code& ec);
    // Puts `from` in the place of `to` in one step, replacing any file there: `from` is flushed to disk
    // first and the folder after the rename, so that a crash leaves either file whole under the name.
    // Both in one folder.
    virtual bool replaceItem(const std::string& from, const std::string& to, std::error_code& ec);
    // Gives the file `from` a second name `to` in the same folder (a hard link); false, with `ec`, where
    // the file system has no such names or `to` exists.
    virtual bool linkItem(const std::string& from, const std::string& to, std::error_code& ec);
    // Flushes a file or a folder's entries to disk.
    virtual bool syncItem(const std::string& path, std::error_code& ec);
    // A file, or a folder with everything in it.
    virtual bool removeItem(const std::string& path, std::error_code& ec);
    // The folder and any missing parents; true when it exists afterwards.
    virtual bool createDirectory(const std::string& path, std::error_code& ec);
    virtual bool fileExists(const std::string& path);
    virtual bool isDirectory(const std::string& path);
    // Gives the file the permission bits `mode`, as chmod does.
    bool setPermissions(const std::string& path, unsigned mode, std::error_code& ec);

    // The permission bits of the file at `path` (a link followed); nothing when it cannot be looked at.
    static std::optional<unsigned> permissionsOf(const std::string& path);
    // `mode` less the process's umask: the bits a file made with `mode` gets.
    static unsigned lessUmask(unsigned mode);

    // Removes a workspace file, then the companions the store may leave beside it ("-journal", "-wal",
    // "-shm"): a companion left behind could later be taken for the journal of a new workspace of the
    // same name. False when the workspace itself could not be removed (its companions then stay too).
    bool removeWorkspace(const std::string& path, std::error_code& ec);
    static constexpr const char* companionSuffixes[] = {"-journal", "-wal", "-shm"};

    // The operations on the real file system (once-only shared object).
    static FileOperations& standard();
};

// The extension of a file name or path, without its dot ("csv" of "a/b.csv"); empty when it has none.
inline std::string extensionOf(const std::string& path) {
    const std::string ext = std::filesystem::path(path).extension().string();
    return ext.empty() ? ext : ext.substr(1);
}
