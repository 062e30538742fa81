// Unpacks zip archives into a folder entry by entry (and writes archives) over minizip and zlib, with
// ISA-L's inflate for the entries that are neither encrypted nor stored.
#include "import/SSZipArchive.h"

#include "import/ZipCrypto.h"
#include "import/xls/Text.h"
#include "platform/foundation/FileWriting.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Tr.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Buffer size for each write into a new archive, for the encrypted entry's input buffer, and for
// the password check's reads.
constexpr size_t kChunk = 4096;
// Unpacking moves whole parts of a workbook: fewer, larger reads and writes cost less per byte.
constexpr size_t kUnpackChunk = 1 << 16;

void zipLog(const std::string& line) {
    foundation::log("[SSZipArchive] " + line);
}

// Every error this file reports in its own domain goes through here, with the description
// translated and no underlying error attached.
ImportError zipError(int code, const char* description) {
    return ImportError{SSZipArchive::ErrorDomain, code, foundation::tr(description), {}};
}

// Entries made under Unix (3) or macOS (19) carry a Unix mode in the high half of their attributes.
bool isUnixEntry(const unz_file_info64& info) {
    // The high byte of "version made by" names the host system; the low byte, the spec version, is
    // ignored.
    return (info.version >> 8) == 3 || (info.version >> 8) == 19;
}

// DOS date bits: year from 1980 in 25-31, month 21-24, day 16-20, hour 11-15, minute 5-10, seconds/2 0-4.
std::time_t dosDateToTime(unsigned long dos) {
    // Starts from a zeroed tm so every field not set below stays zero before mktime normalises it.
    std::tm t{};
    // DOS years count from 1980 and tm_year counts from 1900, hence the 80: a year field of 5
    // gives tm_year 85.
    t.tm_year = static_cast<int>((dos >> 25) & 0x7F) + 80;
    // DOS months run 1 to 12 while tm_mon runs 0 to 11.
    t.tm_mon = static_cast<int>((dos >> 21) & 0x0F) - 1;
    t.tm_mday = static_cast<int>((dos >> 16) & 0x1F);
    t.tm_hour = static_cast<int>((dos >> 11) & 0x1F);
    t.tm_min = static_cast<int>((dos >> 5) & 0x3F);
    // Seconds are stored halved, so an odd second cannot be recovered: a field of 7 gives 14.
    t.tm_sec = static_cast<int>(dos & 0x1F) * 2;
    // The DOS value carries no zone, so mktime reads it as local time and decides daylight saving
    // itself.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

std::string entryName(const unz_file_info64& info, std::string raw) {
    // Anything from the first NUL on is dropped, so a record holding a NUL yields only the name
    // before it.
    if (auto nul = raw.find('\0'); nul != std::string::npos)
        raw.resize(nul);
    // Host byte 0 is MS-DOS; such names without the UTF-8 flag (general purpose bit 11, 0x800) are
    // read as code page 437.
    const bool dos = (info.version >> 8) == 0;
    const bool utf8Flag = info.flag & 0x800;
    if (dos && !utf8Flag)
        return xls::codePageToUtf8(raw, 437);
    // Valid UTF-8 is kept as it is, whether or not the flag was set.
    if (xls::isValidUtf8(raw))
        return raw;
    // Not UTF-8 after all: read the bytes as the commonest legacy encoding; that never fails, so the
    // hexadecimal form is only a guard for a conversion that produced nothing.
    std::string guessed = xls::codePageToUtf8(raw, 1252);
    return guessed.empty() && !raw.empty() ? SSZipArchive::hexString(raw) : guessed;
}

// A file that could not be written. Only a lack of space is told as such: any other cause is named,
// with the entry, since "check your free space" would send the user the wrong way.
ImportError writeFailure(const std::string& entry, const std::string& why) {
    // Reason and entry name are joined after the translated text, e.g. `Failed to write file
    // "xl/a.xml": Permission denied`.
    return ImportError{SSZipArchive::ErrorDomain,
                       SSZipArchive::ErrorCodeFailedToWriteFile,
                       foundation::tr("Failed to write file") + " \"" + entry + "\": " + why,
                       {}};
}

ImportError writeFailure(const std::string& entry, int err) {
    // A full disk or an exhausted quota both get the free-space message, which names no entry.
    if (err == ENOSPC || err == EDQUOT)
        return zipError(SSZipArchive::ErrorCodeFailedToWriteFile,
                        "Failed to write file (check your free space)");
    return writeFailure(entry, std::strerror(err));
}

bool makeDirectories(const std::string& path, std::string& why) {
    std::error_code ec;
    // create_directories reports no error when the folders already exist, so this succeeds for a
    // path created by an earlier entry.
    fs::create_directories(path, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    return true;
}

// True when `path` (which exists) resolves to a place inside `root`: a symbolic link already present
// in the destination must not carry an entry elsewhere.
bool staysInside(const std::string& path, const std::string& root) {
    char resolvedPath[PATH_MAX];
    char resolvedRoot[PATH_MAX];
    // realpath needs the path to exist; a path that cannot be resolved counts as outside.
    if (!realpath(path.c_str(), resolvedPath) || !realpath(root.c_str(), resolvedRoot))
        return false;
    const std::string p = resolvedPath;
    const std::string r = resolvedRoot;
    // The character after the root prefix must be '/', so "/d/ab" is not inside "/d/a"; a root of
    // "/" holds every absolute path.
    return p == r ||
           (p.size() > r.size() && p.compare(0, r.size(), r) == 0 && (p[r.size()] == '/' || r == "/"));
}

void setModificationDate(const std::string& path, std::time_t date, bool& ok) {
    timespec times[2];
    // The access time (times[0]) and the modification time (times[1]) both get the same date, with
    // no fraction of a second.
    times[0].tv_sec = date;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    // AT_SYMLINK_NOFOLLOW dates a link itself rather than what it points to.
    ok = utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// An archive holding nothing but its end record (with an optional comment) and no entries.
bool isEmptyArchive(const std::string& path) {
    std::error_code ec;
    // The size is checked before reading so that only files small enough to be a lone end record
    // are read whole.
    const auto size = fs::file_size(path, ec);
    if (ec || size < 22 || size > 22 + 0xFFFF)
        return false;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The signature must open the file, not merely occur in it: only a file that is nothing but
    // the end record qualifies. The size is tested again on the bytes actually read.
    if (bytes.size() < 22 || bytes.size() > 22 + 0xFFFF || bytes.compare(0, 4, "PK\x05\x06") != 0)
        return false;
    // Reads a little-endian 16-bit field, as every zip record field is stored.
    auto u16 = [&](size_t at) {
        return static_cast<unsigned>(static_cast<uint8_t>(bytes[at])) |
               (static_cast<unsigned>(static_cast<uint8_t>(bytes[at + 1])) << 8);
    };
    // Both entry counts must be zero and the comment length must account for every byte after the
    // fixed 22, so trailing data fails the test.
    return u16(8) == 0 && u16(10) == 0 && 22 + u16(20) == bytes.size();
}

bool hasExtensionZip(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    // The extension is lowered first, so "Data.ZIP" matches, while "a.zip.bak" does not since its
    // extension is ".bak".
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".zip";
}

// Reads the current entry's contents: a deflated entry that is not encrypted as raw bytes inflated by
// ISA-L (some three times faster than zlib), a stored one through minizip, an encrypted one opened with a
// password as raw bytes decrypted here and inflated with zlib. Each gives what minizip would: never more
// than the recorded size, a negative error where the data stops before the stream ends or is not
// deflate data, and a CRC error at the close when the recorded size was read and its CRC differs.
class EntryReader {
  public:
    // The reader only borrows the archive handle; the caller opens and closes the archive around
    // it.
    explicit EntryReader(unzFile zip) : zip_(zip) {}
    ~EntryReader() {
        // inflateEnd is called only when inflateInit2 succeeded, the one case that set the flag.
        if (inflating_)
            inflateEnd(&zs_);
    }
    EntryReader(const EntryReader&) = delete;
    EntryReader& operator=(const EntryReader&) = delete;

    int open(const unz_file_info64& info, const SSZipArchive::Password& password) {
        // Flag bit 0 marks encryption. The unencrypted deflated case, the common one for
        // workbooks, goes to ISA-L.
        if (!(info.flag & 1) && info.compression_method == Z_DEFLATED)
            return openDeflated(info);
        if (!password || !(info.flag & 1))
            return password ? unzOpenCurrentFilePassword(zip_, password->c_str()) : unzOpenCurrentFile(zip_);
        int level = 0;
        // The last argument asks for raw mode: minizip hands over the packed bytes without
        // decrypting or inflating them, and method_ receives the entry's method.
        if (unzOpenCurrentFile2(zip_, &method_, &level, 1) != UNZ_OK)
            return UNZ_BADZIPFILE;
        // Only stored (0) and deflated entries can be decrypted and unpacked here.
        if (method_ != 0 && method_ != Z_DEFLATED)
            return UNZ_BADZIPFILE;
        uint8_t header[12];
        // The 12-byte encryption header precedes the data and must be consumed before any content.
        if (unzReadCurrentFile(zip_, header, sizeof header) != 12)
            return UNZ_BADZIPFILE;
        crypto_.emplace(*password);
        // With flag bit 3 the CRC is written after the data, so the header's check byte is taken
        // from the DOS time instead of the CRC's top byte, as the traditional zip encryption
        // defines.
        const uint8_t check = (info.flag & 8) ? static_cast<uint8_t>((info.dosDate >> 8) & 0xFF)
                                              : static_cast<uint8_t>(info.crc >> 24);
        if (!crypto_->acceptHeader(header, check))
            return UNZ_BADZIPFILE; // wrong password
        // Kept for close(), which compares it against the CRC of the decrypted output.
        expectedCrc_ = static_cast<uint32_t>(info.crc);
        if (method_ == Z_DEFLATED) {
            // A negative window size tells zlib the stream is raw deflate with no zlib header, the
            // form zip entries use.
            if (inflateInit2(&zs_, -MAX_WBITS) != Z_OK)
                return UNZ_INTERNALERROR;
            inflating_ = true;
        }
        return UNZ_OK;
    }

    // Bytes read, 0 at the end, or a negative error.
    int read(char* out, unsigned size) {
        // The route chosen by open(): isal_ set means ISA-L, crypto_ set means decrypt here,
        // neither means minizip does everything.
        if (isal_)
            return readDeflated(out, size);
        if (!crypto_)
            return unzReadCurrentFile(zip_, out, size);
        if (method_ == 0) {
            // A stored encrypted entry is decrypted in place and its CRC is taken over the plain
            // bytes.
            const int n = unzReadCurrentFile(zip_, out, size);
            if (n > 0) {
                crypto_->decrypt(reinterpret_cast<uint8_t*>(out), static_cast<size_t>(n));
                crc_ = static_cast<uint32_t>(
                    crc32(crc_, reinterpret_cast<const Bytef*>(out), static_cast<uInt>(n)));
            }
            return n;
        }
        zs_.next_out = reinterpret_cast<Bytef*>(out);
        zs_.avail_out = size;
        // Fills the whole of `out` unless the stream ends first, pulling and decrypting more
        // packed bytes whenever zlib's input runs dry.
        while (zs_.avail_out > 0 && !ended_) {
            if (zs_.avail_in == 0) {
                const int n = unzReadCurrentFile(zip_, in_, sizeof in_);
                // Minizip's own negative error is passed on; running out of packed bytes before
                // Z_STREAM_END becomes UNZ_ERRNO.
                if (n <= 0)
                    return n < 0 ? n : UNZ_ERRNO; // the data stops before the stream ends
                crypto_->decrypt(in_, static_cast<size_t>(n));
                zs_.next_in = in_;
                zs_.avail_in = static_cast<uInt>(n);
            }
            const int r = inflate(&zs_, Z_NO_FLUSH);
            // Once the stream has ended the loop no longer runs, so the next read produces 0
            // bytes, which callers take as the end.
            if (r == Z_STREAM_END)
                ended_ = true;
            else if (r != Z_OK)
                return UNZ_ERRNO;
        }
        // Only the bytes inflated in this call enter the running CRC.
        const unsigned produced = size - zs_.avail_out;
        crc_ = static_cast<uint32_t>(crc32(crc_, reinterpret_cast<const Bytef*>(out), produced));
        return static_cast<int>(produced);
    }

    int close() {
        const int ret = unzCloseCurrentFile(zip_);
        // Judged only when minizip closed cleanly, so a minizip error takes precedence over the
        // CRC.
        if (crypto_ && ret == UNZ_OK && crc_ != expectedCrc_)
            return UNZ_CRCERROR;
        // A partly read entry cannot be judged, so ISA-L output is checked only once the recorded
        // size has been produced.
        if (isal_ && ret == UNZ_OK && produced_ == declared_ && crc_ != expectedCrc_)
            return UNZ_CRCERROR;
        return ret;
    }

  private:
    int openDeflated(const unz_file_info64& info) {
        int method = 0, level = 0;
        // Opened raw, the entry's header is checked as for an entry opened to inflate.
        if (const int r = unzOpenCurrentFile2(zip_, &method, &level, 1); r != UNZ_OK)
            return r;
        isal_ = std::make_unique<inflate_state>();
        isal_inflate_init(isal_.get());
        // ISAL_DEFLATE means raw deflate with no gzip or zlib wrapper, matching zip entry data.
        isal_->crc_flag = ISAL_DEFLATE;
        packed_.resize(kUnpackChunk);
        // declared_ caps every later read, so this route never yields more than the recorded size.
        declared_ = info.uncompressed_size;
        expectedCrc_ = static_cast<uint32_t>(info.crc);
        return UNZ_OK;
    }

    int readDeflated(char* out, unsigned size) {
        inflate_state& s = *isal_;
        // The request is cut to what the record says remains: with 100000 declared, 65536 produced
        // and 65536 asked for, want is 34464. Once the two are equal want is 0 and the read
        // returns 0, the end.
        const auto want = static_cast<unsigned>(std::min<uint64_t>(size, declared_ - produced_));
        s.next_out = reinterpret_cast<uint8_t*>(out);
        s.avail_out = want;
        while (s.avail_out > 0 && s.block_state != ISAL_BLOCK_FINISH) {
            bool more = true;
            if (s.avail_in == 0) {
                // Packed data is pulled in 64 KiB pieces; 0 from minizip means the entry's packed
                // bytes are exhausted.
                const int n = unzReadCurrentFile(zip_, packed_.data(), static_cast<unsigned>(packed_.size()));
                if (n < 0)
                    return n;
                more = n > 0;
                s.next_in = reinterpret_cast<uint8_t*>(packed_.data());
                s.avail_in = static_cast<uint32_t>(n);
            }
            const uint32_t before = s.avail_out;
            if (isal_inflate(&s) != ISAL_DECOMP_OK)
                return Z_DATA_ERROR;
            // The packed bytes are used up and the stream has not ended.
            if (!more && s.avail_out == before && s.block_state != ISAL_BLOCK_FINISH)
                return Z_BUF_ERROR;
        }
        const unsigned produced = want - s.avail_out;
        // The CRC is accumulated across reads and compared in close() with the one in the record.
        crc_ = crc32_gzip_refl(crc_, reinterpret_cast<const uint8_t*>(out), produced);
        produced_ += produced;
        return static_cast<int>(produced);
    }

    unzFile zip_;
    int method_ = 0;
    // Present only for an encrypted entry opened with a password.
    std::optional<ZipCrypto> crypto_;
    z_stream zs_{};
    bool inflating_ = false;
    bool ended_ = false;
    uint32_t crc_ = 0;
    uint32_t expectedCrc_ = 0;
    // Holds decrypted packed bytes waiting for zlib on the encrypted deflated route.
    uint8_t in_[kChunk];
    // Present only on the ISA-L route; packed_ is its input buffer and declared_ and produced_
    // bound its output.
    std::unique_ptr<inflate_state> isal_;
    std::vector<char> packed_;
    uint64_t declared_ = 0, produced_ = 0;
};

// Entries that are never unpacked: the resource forks a macOS archiver adds, and symbolic links, which
// could point anywhere on the device (their targets are never followed nor created).
bool isMacMetadata(const std::string& name) {
    // The prefix must start the name, so only a top-level "__MACOSX/" folder is skipped.
    return name.rfind("__MACOSX/", 0) == 0;
}

bool isLinkEntry(const unz_file_info64& info) {
    // The Unix mode sits in the high 16 bits of the external attributes; other hosts' entries are
    // never taken for links.
    return isUnixEntry(info) && S_ISLNK(static_cast<mode_t>(info.external_fa >> 16));
}

bool isFolderName(const std::string& name) {
    // Both separators count, since sanitizedPath accepts both.
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

// The current entry's record and raw name (the record tells the name's length).
int readEntryRecord(unzFile zip, unz_file_info64& info, std::string& rawName) {
    // The first call, with no buffers, only learns the name's length; the second fills a string of
    // exactly that size. A failed first call leaves the zeroed length and an empty name.
    int ret = unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    rawName.assign(info.size_filename, '\0');
    if (ret == UNZ_OK)
        ret = unzGetCurrentFileInfo64(zip, &info, rawName.data(), static_cast<uLong>(rawName.size()), nullptr,
                                      0, nullptr, 0);
    return ret;
}

// Writes all of `size` bytes (through the app's fault seam); 0, or the error that stopped the writing.
int writeFully(int fd, const char* data, size_t size) {
    std::error_code ec;
    // Returns the error code the write helper reported, which writeFailure reads as an errno
    // value.
    return foundation::files::writeAll(fd, data, size, ec) ? 0 : ec.value();
}

// The entry's date, and its mode where a Unix archiver recorded one.
void keepEntryAttributes(const std::string& path, const unz_file_info64& info) {
    bool ok = true;
    setModificationDate(path, dosDateToTime(info.dosDate), ok);
    // A date that cannot be set is logged and never stops the unpacking.
    if (!ok)
        zipLog("Failed to set attributes - whilst setting modification date");
    // Only the permission bits are kept; type and set-id bits are masked off here.
    const mode_t permissions = static_cast<mode_t>(info.external_fa >> 16) & 0777;
    if (isUnixEntry(info) && permissions != 0) {
        // Only plain read/write and execute survive: no set-id bits, no world-writable files.
        const mode_t mode = (permissions & 0111) ? 0755 : 0644;
        if (chmod(path.c_str(), mode) != 0)
            zipLog("Failed to set attributes - whilst setting permissions");
    }
}

// What the caller asked of one unpacking.
struct UnpackOptions {
    // The members are references: the options must outlive the unpacker, as the locals in unzip
    // do.
    const std::string& path;
    const std::string& destination;
    bool preserveAttributes;
    bool overwrite;
    int nestedZipLevel;
    const SSZipArchive::Password& password;
    SSZipArchiveDelegate* delegate;
    const SSZipArchive::ProgressHandler& progressHandler;
    // Indices count every entry in directory order, chosen or not, as chooseEntries numbers them.
    const std::set<long>* chosen; // the only entries unpacked; null for every entry
};

// Unpacks the entries of an open archive one after the other. The first entry that fails ends the
// unpacking with its error; a delegate that declines an entry ends it without one.
class ArchiveUnpacker {
  public:
    ArchiveUnpacker(unzFile zip, const UnpackOptions& options, unsigned long long total, long totalFiles)
        : zip_(zip), options_(options), total_(total), totalFiles_(totalFiles), buffer_(kUnpackChunk) {}

    // Every entry from the first to the end of the directory; `ret` is what moving to the first answered.
    bool unpackAll(int ret) {
        // The index advances for every entry, skipped or unpacked, so it matches the delegate's
        // and chooseEntries' numbering.
        long index = 0;
        while (ret == UNZ_OK) {
            // The record comes first: how to open an entry depends on whether it is encrypted.
            unz_file_info64 info{};
            std::string rawName;
            if (readEntryRecord(zip_, info, rawName) != UNZ_OK) {
                failure_ =
                    zipError(SSZipArchive::ErrorCodeFileInfoNotLoadable, "failed to retrieve info for file");
                return false;
            }
            // An entry not chosen is passed over by its directory record alone: never opened, inflated
            // nor written.
            const bool chosen = !options_.chosen || options_.chosen->count(index);
            if (chosen && !unpackEntry(index, info, rawName))
                return false;
            ++index;
            // A failed step to the next entry ends the loop with that code, judged below.
            ret = unzGoToNextFile(zip_);
        }
        // A directory that breaks off between entries is damaged, not finished.
        if (ret != UNZ_END_OF_LIST_OF_FILE) {
            failure_ =
                zipError(SSZipArchive::ErrorCodeFailedOpenFileInZip, "failed to open file in zip file");
            return false;
        }
        return true;
    }

    // Folders get their dates last: writing their contents would have moved them again.
    void dateFolders() const {
        // Only folders that were created and found inside the destination were recorded.
        for (const auto& folder : folders_) {
            bool ok = true;
            setModificationDate(folder.path, folder.modDate, ok);
            if (!ok) {
                zipLog("Set attributes failed for directory: " + folder.path + ".");
                zipLog("Error setting directory file modification date attribute: " +
                       std::string(std::strerror(errno)));
            }
        }
    }

    const std::optional<ImportError>& failure() const { return failure_; }

  private:
    struct Folder {
        std::string path;
        std::time_t modDate;
    };

    // False when the unpacking stops at this entry.
    bool unpackEntry(long index, const unz_file_info64& info, const std::string& rawName) {
        SSZipArchiveDelegate* delegate = options_.delegate;
        EntryReader entry(zip_);
        if (entry.open(info, options_.password) != UNZ_OK) {
            failure_ =
                zipError(SSZipArchive::ErrorCodeFailedOpenFileInZip, "failed to open file in zip file");
            entry.close();
            return false;
        }
        // A decline returns false without setting a failure, so unzip returns false and leaves the
        // caller's error untouched.
        if (delegate &&
            !delegate->zipArchiveShouldUnzipFileAtIndex(index, totalFiles_, options_.path, info)) {
            entry.close();
            return false;
        }
        if (delegate)
            delegate->zipArchiveWillUnzipFileAtIndex(index, totalFiles_, options_.path, info);
        // Progress advances by the packed size before the entry is written, so skipped entries
        // still move it.
        position_ += info.compressed_size;
        if (delegate)
            delegate->zipArchiveProgressEvent(position_, total_);

        const std::string name = entryName(info, rawName);
        // Skipped entries have already been announced to the delegate but get no completion
        // callback.
        if (isMacMetadata(name)) {
            entry.close();
            return true;
        }
        if (isLinkEntry(info)) {
            zipLog("Skipped symbolic link entry \"" + name + "\"");
            entry.close();
            return true;
        }
        // Limits are checked on the recorded sizes before anything is created or written.
        if (beyondLimits(info)) {
            zipLog("Refused entry \"" + name + "\": it expands beyond the safe limits");
            failure_ =
                zipError(SSZipArchive::ErrorCodeArchiveTooLarge, "archive expands beyond the safe limits");
            entry.close();
            return false;
        }

        std::string safe = SSZipArchive::sanitizedPath(name);
        // A name that sanitizes to nothing, such as "./x/..", is written under its index, e.g.
        // "7".
        if (safe.empty())
            safe = std::to_string(index);
        const std::string fullPath = (fs::path(options_.destination) / safe).string();
        // A folder entry's failures are only logged: it never stops the unpacking.
        if (isFolderName(name)) {
            makeFolder(fullPath, name, dosDateToTime(info.dosDate));
        } else if (!writeFile(entry, info, name, fullPath)) {
            entry.close();
            return false;
        }

        // Other close errors are ignored; only a CRC mismatch fails the entry, after its file was
        // written.
        if (entry.close() == UNZ_CRCERROR) {
            failure_ = zipError(SSZipArchive::ErrorCodeFileInfoNotLoadable, "crc check failed for file");
            return false;
        }
        // The callback with the unpacked path is made only when the first completion callback
        // answers false.
        if (delegate && !delegate->zipArchiveDidUnzipFileAtIndex(index, totalFiles_, options_.path, info))
            delegate->zipArchiveDidUnzipFileAtIndexUnzippedFilePath(index, totalFiles_, options_.path,
                                                                    fullPath);
        if (options_.progressHandler)
            options_.progressHandler(name, info, index, totalFiles_);
        return true;
    }

    // The recorded sizes checked before anything is written: an entry that inflates far beyond its
    // packed size, or that would take the archive past its limit.
    bool beyondLimits(const unz_file_info64& info) const {
        const uint64_t declared = info.uncompressed_size;
        // The first test needs both an entry above kMaxEntryBytes and a packed-to-unpacked ratio
        // of at least kMaxExpansion, so a big entry that compresses modestly passes. The divisor
        // is at least 1 so a packed size of 0 cannot divide by zero.
        return (declared > SSZipArchive::kMaxEntryBytes &&
                declared / SSZipArchive::kMaxExpansion >= std::max<uint64_t>(info.compressed_size, 1)) ||
               declared >
                   SSZipArchive::kMaxArchiveBytes - std::min(unpackedBytes_, SSZipArchive::kMaxArchiveBytes);
    }

    void makeFolder(const std::string& fullPath, const std::string& name, std::time_t modDate) {
        std::string why;
        // The folder is created before the containment check because realpath needs it to exist;
        // either failure is only logged.
        if (!makeDirectories(fullPath, why))
            zipLog("Error: " + why);
        else if (!staysInside(fullPath, options_.destination))
            zipLog("Error: folder \"" + name + "\" resolves outside the destination");
        else
            folders_.push_back({fullPath, modDate});
    }

    // Writes the entry's file (a file present already stays unless the caller overwrites), unpacks it
    // in turn when it is an archive to unpack, and gives it the entry's attributes. False on a failure.
    bool writeFile(EntryReader& entry, const unz_file_info64& info, const std::string& name,
                   const std::string& fullPath) {
        const std::string parent = fs::path(fullPath).parent_path().string();
        std::string why;
        // A parent that cannot be made is only logged; the open below then fails and reports the
        // error.
        if (!makeDirectories(parent, why))
            zipLog("Error: " + why);
        struct stat existing {};
        // lstat does not follow links, so a link at the target counts as existing rather than as
        // its target.
        const bool exists = lstat(fullPath.c_str(), &existing) == 0;
        // An existing file that is kept counts as a success, before any containment check.
        if (exists && !options_.overwrite)
            return true;
        // The parent now exists and is resolved, so a link among its folders that leads out of the
        // destination is caught here.
        if (!staysInside(parent, options_.destination)) {
            zipLog("Error: entry \"" + name + "\" resolves outside the destination");
            failure_ = writeFailure(name, foundation::tr("its folder leads outside the destination"));
            return false;
        }
        if (exists && S_ISLNK(existing.st_mode))
            unlink(fullPath.c_str());
        // O_NOFOLLOW makes the open fail if a link appears at the last component after the unlink;
        // O_TRUNC empties a file being overwritten.
        const int fd = ::open(fullPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            const int err = errno;
            zipLog("Failed to write file at \"" + fullPath + "\": " + std::strerror(err));
            // A full device when creating is the platform's own error, as a caller may expect.
            failure_ = err == ENOSPC
                           ? ImportError{SSZipArchive::PosixErrorDomain, ENOSPC, std::strerror(ENOSPC), {}}
                           : writeFailure(name, err);
            return false;
        }
        // Bytes read count against the archive's budget even when the copy failed part way.
        const uint64_t written = copyContents(entry, fd, info.uncompressed_size, name, fullPath);
        ::close(fd);
        unpackedBytes_ += written;
        if (failure_)
            return false;
        if (options_.nestedZipLevel > 0 && hasExtensionZip(fullPath)) {
            // The inner archive unpacks into the same folder with one level fewer, no delegate, no
            // handlers and its own limits; its errors are dropped and the inner archive is deleted
            // only when it succeeded.
            if (SSZipArchive::unzipFileAtPath(fullPath, parent, options_.preserveAttributes,
                                              options_.overwrite, options_.nestedZipLevel - 1,
                                              options_.password, nullptr, nullptr, {}, {})) {
                std::error_code ec;
                fs::remove(fullPath, ec);
            }
        }
        // Checked again because a nested archive that unpacked has just been removed.
        if (options_.preserveAttributes && fs::exists(fullPath))
            keepEntryAttributes(fullPath, info);
        return true;
    }

    // The entry's bytes into the open file; the count read. Sets the failure on a read or write error,
    // and when the entry inflates beyond its recorded size or the archive's limit.
    uint64_t copyContents(EntryReader& entry, int fd, uint64_t declared, const std::string& name,
                          const std::string& fullPath) {
        uint64_t written = 0;
        for (;;) {
            // Each read returns at most the buffer's 64 KiB.
            const int n = entry.read(buffer_.data(), static_cast<unsigned>(buffer_.size()));
            if (n == 0)
                break;
            if (n < 0) {
                failure_ = zipError(SSZipArchive::ErrorCodeFileContentNotReadable,
                                    "failed to read contents of file entry");
                break;
            }
            written += static_cast<uint64_t>(n);
            // The recorded size may lie: what is actually inflated is held to the same limits.
            if (written > declared || unpackedBytes_ + written > SSZipArchive::kMaxArchiveBytes) {
                zipLog("Refused entry \"" + name + "\": it expands beyond its recorded size");
                failure_ = zipError(SSZipArchive::ErrorCodeArchiveTooLarge,
                                    "archive expands beyond the safe limits");
                break;
            }
            // A failed write stops the entry; the partial file stays on disk.
            if (const int err = writeFully(fd, buffer_.data(), static_cast<size_t>(n)); err != 0) {
                zipLog("Failed to write file at \"" + fullPath + "\": " + std::strerror(err));
                failure_ = writeFailure(name, err);
                break;
            }
        }
        return written;
    }

    unzFile zip_;
    const UnpackOptions& options_;
    const unsigned long long total_;
    const long totalFiles_;
    // Compared with total_, the archive file's own size, so the two end close together.
    unsigned long long position_ = 0; // the packed bytes of the entries reached, for the progress
    // Bytes of every entry unpacked so far in this archive, checked against kMaxArchiveBytes
    // before and during each copy.
    uint64_t unpackedBytes_ = 0;
    std::vector<Folder> folders_;
    std::vector<char> buffer_;
    std::optional<ImportError> failure_;
};

// minizip refuses an archive without entries; it is a valid package that unpacks to nothing.
void announceEmptyArchive(SSZipArchiveDelegate* delegate, const std::string& path,
                          const std::string& destination, unsigned long long total) {
    // Makes the same callbacks, in the same order, as a successful unpacking, with zeroed global
    // info.
    if (!delegate)
        return;
    unz_global_info64 none{};
    delegate->zipArchiveWillUnzipArchiveAtPath(path, none);
    delegate->zipArchiveProgressEvent(0, total);
    delegate->zipArchiveDidUnzipArchiveAtPath(path, none, destination);
    delegate->zipArchiveProgressEvent(total, total);
}

} // namespace

bool SSZipArchive::unzipFileAtPath(const std::string& path, const std::string& destination) {
    // The cast picks the delegate overload rather than another one taking a pointer.
    return unzipFileAtPath(path, destination, static_cast<SSZipArchiveDelegate*>(nullptr));
}

bool SSZipArchive::unzipFileAtPath(const std::string& path, const std::string& destination,
                                   SSZipArchiveDelegate* delegate) {
    // Attributes kept, overwrite on, no password and no error out-parameter.
    return unzipFileAtPath(path, destination, true, true, std::nullopt, nullptr, delegate);
}

bool SSZipArchive::unzipFileAtPath(const std::string& path, const std::string& destination, bool overwrite,
                                   const Password& password, ImportError* error) {
    return unzipFileAtPath(path, destination, true, overwrite, password, error, nullptr);
}

bool SSZipArchive::unzipFileAtPath(const std::string& path, const std::string& destination, bool overwrite,
                                   const Password& password, ImportError* error,
                                   SSZipArchiveDelegate* delegate) {
    return unzipFileAtPath(path, destination, true, overwrite, password, error, delegate);
}

bool SSZipArchive::unzipFileAtPath(const std::string& path, const std::string& destination, bool overwrite,
                                   const Password& password, const ProgressHandler& progressHandler,
                                   CompletionHandler completionHandler) {
    // Attributes are kept here; failures reach only the completion handler, as no error pointer is
    // passed.
    return unzipFileAtPath(path, destination, true, overwrite, password, nullptr, nullptr, progressHandler,
                           std::move(completionHandler));
}

bool SSZipArchive::unzipFileAtPath(const std::string& path, const std::string& destination,
                                   const ProgressHandler& progressHandler,
                                   CompletionHandler completionHandler) {
    return unzipFileAtPath(path, destination, true, true, std::nullopt, nullptr, nullptr, progressHandler,
                           std::move(completionHandler));
}

bool SSZipArchive::unzipFileAtPath(const std::string& path, const std::string& destination,
                                   bool preserveAttributes, bool overwrite, const Password& password,
                                   ImportError* error, SSZipArchiveDelegate* delegate) {
    // Without handlers; this and the forms above all end in the full form below with no nesting.
    return unzipFileAtPath(path, destination, preserveAttributes, overwrite, password, error, delegate, {},
                           {});
}

bool SSZipArchive::unzipFileAtPath(const std::string& path, const std::string& destination,
                                   bool preserveAttributes, bool overwrite, const Password& password,
                                   ImportError* error, SSZipArchiveDelegate* delegate,
                                   const ProgressHandler& progressHandler,
                                   CompletionHandler completionHandler) {
    return unzipFileAtPath(path, destination, preserveAttributes, overwrite, 0, password, error, delegate,
                           progressHandler, std::move(completionHandler));
}

bool SSZipArchive::unzipFileAtPath(const std::string& path, const std::string& destination,
                                   bool preserveAttributes, bool overwrite, int nestedZipLevel,
                                   const Password& password, ImportError* error,
                                   SSZipArchiveDelegate* delegate, const ProgressHandler& progressHandler,
                                   CompletionHandler completionHandler) {
    // Every public unpacking ends in unzip; only unzipEntriesAtPath passes an entry filter.
    return unzip(path, destination, preserveAttributes, overwrite, nestedZipLevel, password, error, delegate,
                 progressHandler, std::move(completionHandler), nullptr);
}

bool SSZipArchive::unzipEntriesAtPath(const std::string& path, const std::string& destination,
                                      const std::set<std::string>& names, ImportError* error) {
    // Names are matched against sanitized entry names, e.g. "xl/workbook.xml"; no password, no
    // nested archives, overwriting on.
    return unzip(path, destination, true, true, 0, std::nullopt, error, nullptr, {}, {}, &names);
}

bool SSZipArchive::unzip(const std::string& path, const std::string& destination, bool preserveAttributes,
                         bool overwrite, int nestedZipLevel, const Password& password, ImportError* error,
                         SSZipArchiveDelegate* delegate, const ProgressHandler& progressHandler,
                         CompletionHandler completionHandler, const std::set<std::string>* only) {
    std::optional<ImportError> failure;
    // The completion handler always runs, with the failure when there is one; a declined entry
    // gives false with no failure, leaving *error as it was.
    auto finish = [&](bool success) {
        if (completionHandler)
            completionHandler(path, success, failure);
        if (error && failure)
            *error = *failure;
        return success;
    };
    if (path.empty() || destination.empty()) {
        failure = zipError(ErrorCodeInvalidArguments, "received invalid argument(s)");
        return finish(false);
    }
    std::error_code sizeError;
    // A size error is ignored; the size is only used to report progress.
    const unsigned long long total = fs::file_size(path, sizeError);
    unzFile zip = unzOpen64(path.c_str());
    // The empty-archive test runs only after minizip refuses the file, so ordinary archives never
    // pay for it.
    if (!zip && isEmptyArchive(path)) {
        announceEmptyArchive(delegate, path, destination, total);
        return finish(true);
    }
    if (!zip) {
        failure = zipError(ErrorCodeFailedOpenZipFile, "failed to open zip file");
        return finish(false);
    }

    unz_global_info64 globalInfo{};
    unzGetGlobalInfo64(zip, &globalInfo);
    // chooseEntries walks the directory itself, so it runs before moving to the first entry, which
    // rewinds.
    const std::set<long> chosen = only ? chooseEntries(zip, *only) : std::set<long>();
    const int first = unzGoToFirstFile(zip);
    // End of list here means no entries: the unpacking goes on and succeeds with nothing written.
    if (first != UNZ_OK && first != UNZ_END_OF_LIST_OF_FILE) {
        unzClose(zip);
        failure = zipError(ErrorCodeFailedOpenFileInZip, "failed to open first file in zip file");
        return finish(false);
    }
    if (delegate) {
        delegate->zipArchiveWillUnzipArchiveAtPath(path, globalInfo);
        delegate->zipArchiveProgressEvent(0, total);
    }

    const UnpackOptions options{path,      destination,     preserveAttributes,
                                overwrite, nestedZipLevel,  password,
                                delegate,  progressHandler, only ? &chosen : nullptr};
    ArchiveUnpacker unpacker(zip, options, total, static_cast<long>(globalInfo.number_entry));
    const bool success = unpacker.unpackAll(first);
    failure = unpacker.failure();
    // The archive is closed before folders are dated, and folders are dated even after a failure.
    unzClose(zip);
    if (preserveAttributes)
        unpacker.dateFolders();
    // The finishing callbacks are made only on success; a failure leaves the delegate with only
    // the start and per-entry calls.
    if (success && delegate) {
        delegate->zipArchiveDidUnzipArchiveAtPath(path, globalInfo, destination);
        delegate->zipArchiveProgressEvent(total, total);
    }
    return finish(success);
}

std::string SSZipArchive::sanitizedPath(std::string_view name) {
    // Splits on either separator, drops empty and "." parts, and lets ".." remove the previous
    // part but never climb above the start: "/a/../../b\\./c" becomes "b/c".
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&] {
        if (part == "..") {
            // A ".." with nothing before it is dropped, so no result can leave the destination by
            // name.
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char c : name) {
        if (c == '/' || c == '\\')
            flush();
        else
            part += c;
    }
    flush();
    // Parts are always joined with '/', so the result never starts with a separator.
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty())
            out += '/';
        out += p;
    }
    return out;
}

std::set<long> SSZipArchive::chooseEntries(unzFile zip, const std::set<std::string>& names) {
    // A later entry with the same safe name would overwrite an earlier one, so only the last is
    // chosen: entries 2 and 5 both named "xl/a.xml" give only 5.
    std::map<std::string, long> last; // safe name -> the last entry that would write that file
    long index = 0;
    // The index also advances for entries skipped by the continue below, matching unpackAll's
    // count of every entry.
    for (int ret = unzGoToFirstFile(zip); ret == UNZ_OK; ret = unzGoToNextFile(zip), ++index) {
        unz_file_info64 info{};
        std::string raw;
        // An unreadable record ends the scan; entries after it are never chosen.
        if (readEntryRecord(zip, info, raw) != UNZ_OK)
            break;
        const std::string name = entryName(info, raw);
        // Folders, links and resource forks are never chosen, as they would never produce a file.
        if (isFolderName(name) || isLinkEntry(info) || isMacMetadata(name))
            continue;
        const std::string safe = sanitizedPath(name);
        if (names.count(safe))
            last[safe] = index;
    }
    std::set<long> chosen;
    for (const auto& [name, at] : last)
        chosen.insert(at);
    return chosen;
}

bool SSZipArchive::isFilePasswordProtectedAtPath(const std::string& path) {
    unzFile zip = unzOpen64(path.c_str());
    // An archive that cannot be opened is reported as not protected.
    if (!zip)
        return false;
    bool protectedEntry = false;
    int ret = unzGoToFirstFile(zip);
    while (ret == UNZ_OK && !protectedEntry) {
        unz_file_info64 info{};
        const bool flagged =
            unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
            (info.flag & 1);
        // An entry whose record cannot be read is tried by opening it; a failed open also counts
        // as protected.
        if (flagged || unzOpenCurrentFile(zip) != UNZ_OK) // not flagged: opens only with a password
            protectedEntry = true;
        else
            unzCloseCurrentFile(zip);
        // The loop stops at the first protected entry.
        ret = unzGoToNextFile(zip);
    }
    unzClose(zip);
    return protectedEntry;
}

bool SSZipArchive::isPasswordValidForArchiveAtPath(const std::string& path, const std::string& password,
                                                   ImportError* error) {
    auto fail = [&](int code, const char* description) {
        if (error)
            *error = zipError(code, description);
        return false;
    };
    // Only the first entry is tried: an archive whose other entries use other passwords passes
    // when the first one opens.
    unzFile zip = unzOpen64(path.c_str());
    if (!zip)
        return fail(ErrorCodeFailedOpenZipFile, "failed to open zip file");
    int ret = unzGoToFirstFile(zip);
    if (ret == UNZ_END_OF_LIST_OF_FILE) {
        unzClose(zip);
        return true; // nothing is protected in an empty archive
    }
    unz_file_info64 info{};
    if (ret != UNZ_OK || unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        unzClose(zip);
        return fail(ErrorCodeFileInfoNotLoadable, "failed to retrieve info for file");
    }
    bool valid = false;
    {
        EntryReader entry(zip);
        // An empty password is the same as none.
        if (entry.open(info, password.empty() ? Password{} : Password{password}) != UNZ_OK) {
            entry.close();
            unzClose(zip);
            return fail(ErrorCodeFailedOpenFileInZip, "failed to open first file in zip file");
        }
        // Reading the whole first entry settles it: a wrong password fails to inflate or fails the CRC.
        std::vector<char> buffer(kChunk);
        int n = 0;
        // Everything is read and discarded; the last result tells an error (negative) from the end
        // (0).
        while ((n = entry.read(buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
        }
        const int closed = entry.close();
        // The results of these fail calls are not used: valid stays false and the archive is
        // closed below.
        if (n < 0)
            fail(ErrorCodeFileContentNotReadable, "failed to read contents of file entry");
        else if (closed == UNZ_CRCERROR)
            fail(ErrorCodeFileInfoNotLoadable, "crc check failed for file");
        else
            valid = true;
    }
    unzClose(zip);
    return valid;
}

bool SSZipArchive::createZipFileAtPath(const std::string& path, const std::vector<std::string>& paths,
                                       const Password& password,
                                       const CreateProgressHandler& progressHandler) {
    // Each file goes in under its bare file name, so files with the same name in different folders
    // get entries with the same name.
    SSZipArchive archive(path);
    if (!archive.open())
        return false;
    bool ok = true;
    unsigned long done = 0;
    for (const auto& file : paths) {
        // A failed file does not stop the rest; any failure makes the result false.
        ok = archive.writeFile(file, password) && ok;
        if (progressHandler)
            progressHandler(++done, paths.size());
    }
    return archive.close() && ok;
}

bool SSZipArchive::createZipFileAtPath(const std::string& path, const std::string& directoryPath,
                                       bool keepParentDirectory, const Password& password, bool aes,
                                       int compressionLevel, const CreateProgressHandler& progressHandler) {
    std::error_code ec;
    std::vector<fs::path> items;
    // A listing error aborts before the archive file is created.
    for (auto it = fs::recursive_directory_iterator(directoryPath, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        items.push_back(it->path());
    if (ec)
        return false;
    // Paths compare element by element, so a folder sorts before its contents and the archive's
    // order does not depend on the directory's.
    std::sort(items.begin(), items.end());
    SSZipArchive archive(path);
    if (!archive.open())
        return false;
    const std::string parentName = fs::path(directoryPath).lexically_normal().filename().string();
    bool ok = true;
    // With keepParentDirectory the folder itself becomes the first entry and every name below is
    // prefixed with its name.
    if (keepParentDirectory)
        ok = archive.writeFolderAtPath(directoryPath, parentName, password);
    unsigned long done = 0;
    for (const auto& item : items) {
        std::string relative = fs::relative(item, directoryPath, ec).generic_string();
        if (keepParentDirectory)
            relative = parentName + "/" + relative;
        if (fs::is_directory(item, ec)) {
            // Only empty folders get entries of their own; the others are implied by the names of
            // the files inside them.
            if (fs::is_empty(item, ec))
                ok = archive.writeFolderAtPath(item.string(), relative, password) && ok;
        } else {
            ok = archive.writeFileAtPath(item.string(), relative, compressionLevel, password, aes) && ok;
        }
        if (progressHandler)
            progressHandler(++done, items.size());
    }
    return archive.close() && ok;
}

SSZipArchive::SSZipArchive(std::string path) : path_(std::move(path)) {}

SSZipArchive::~SSZipArchive() {
    // Closing here is a fallback for an archive never closed; its result is lost.
    if (zip_)
        zipClose(zip_, nullptr);
}

bool SSZipArchive::open() {
    // Opening twice fails rather than leaking the handle already held.
    if (zip_)
        return false;
    // APPEND_STATUS_CREATE writes a new archive at the path, not an addition to an existing one.
    zip_ = zipOpen64(path_.c_str(), APPEND_STATUS_CREATE);
    return zip_ != nullptr;
}

bool SSZipArchive::writeFolderAtPath(const std::string& path, const std::string& folderName,
                                     const Password& password) {
    zip_fileinfo info{};
    zipInfoSetAttributesOfItemAtPath(info, path);
    std::string name = folderName;
    // The trailing '/' is what marks a folder entry, as isFolderName reads it on unpacking.
    if (name.empty() || name.back() != '/')
        name += '/';
    // A folder has no data and is stored at level 0.
    return writeEntry({}, name, info, 0, password, false);
}

bool SSZipArchive::writeFile(const std::string& path, const Password& password) {
    return writeFileAtPath(path, fs::path(path).filename().string(), password);
}

bool SSZipArchive::writeFileAtPath(const std::string& path, const std::string& fileName,
                                   const Password& password) {
    return writeFileAtPath(path, fileName, Z_DEFAULT_COMPRESSION, password, false);
}

bool SSZipArchive::writeFileAtPath(const std::string& path, const std::string& fileName, int compressionLevel,
                                   const Password& password, bool aes) {
    // The whole file is read into memory before its entry is written.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // bad() catches a read error; an empty file still gives an empty entry.
    if (in.bad())
        return false;
    zip_fileinfo info{};
    zipInfoSetAttributesOfItemAtPath(info, path);
    return writeEntry(data, fileName, info, compressionLevel, password, aes);
}

bool SSZipArchive::writeData(std::string_view data, const std::string& filename, const Password& password) {
    return writeData(data, filename, Z_DEFAULT_COMPRESSION, password, false);
}

bool SSZipArchive::writeData(std::string_view data, const std::string& filename, int compressionLevel,
                             const Password& password, bool aes) {
    zip_fileinfo info{};
    // Data has no file behind it, so it gets the current time and a plain 0644 regular-file mode.
    zipInfoSetDate(info, std::time(nullptr));
    info.external_fa = static_cast<uLong>(S_IFREG | 0644) << 16;
    return writeEntry(data, filename, info, compressionLevel, password, aes);
}

bool SSZipArchive::writeEntry(std::string_view data, const std::string& name, const zip_fileinfo& info,
                              int compressionLevel, const Password& password, bool aes) {
    // Writing fails before open() or after close().
    if (!zip_)
        return false;
    if (aes && password) {
        // The packaged minizip offers only the traditional zip encryption.
        zipLog("AES encryption is not available; entry \"" + name + "\" not written");
        return false;
    }
    // The CRC is taken first because the encrypted route needs it for its header and for the
    // closing record.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    // Host 3 in the high byte marks the entry as made under Unix, so isUnixEntry reads its mode
    // back when it is unpacked.
    const uLong unixMadeBy = (3u << 8) | 20u;
    const uLong utf8Names = 0x800;
    // zip64 records are asked for only when the size does not fit the 32-bit fields.
    const bool zip64 = data.size() >= 0xFFFFFFFFull;
    if (!password) {
        // Unencrypted: minizip deflates the data itself, fed in kChunk pieces.
        if (zipOpenNewFileInZip4_64(zip_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    compressionLevel, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                    unixMadeBy, utf8Names, zip64) != ZIP_OK)
            return false;
        bool ok = true;
        for (size_t at = 0; at < data.size() && ok; at += kChunk) {
            const size_t n = std::min(kChunk, data.size() - at);
            ok = zipWriteInFileInZip(zip_, data.data() + at, static_cast<unsigned>(n)) == ZIP_OK;
        }
        return zipCloseFileInZip(zip_) == ZIP_OK && ok;
    }
    // Encrypted: deflate and encrypt here, and hand minizip the finished bytes.
    std::string packed;
    z_stream zs{};
    // Negative window bits give raw deflate, the form an entry's data takes.
    if (deflateInit2(&zs, compressionLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // deflateBound's size is enough for a single Z_FINISH call to complete, so one deflate call
    // packs everything.
    packed.resize(deflateBound(&zs, static_cast<uLong>(data.size())));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(packed.data());
    zs.avail_out = static_cast<uInt>(packed.size());
    const int r = deflate(&zs, Z_FINISH);
    packed.resize(zs.total_out);
    deflateEnd(&zs);
    if (r != Z_STREAM_END)
        return false;
    ZipCrypto crypto(*password);
    // The encryption header comes from the password and the CRC; it is followed by the encrypted
    // deflate data.
    std::string body = crypto.header(static_cast<uint32_t>(crc));
    crypto.encrypt(reinterpret_cast<uint8_t*>(packed.data()), packed.size());
    body += packed;
    // Raw mode (the 1) makes minizip store the bytes as given, and flag bit 0 marks the entry
    // encrypted.
    if (zipOpenNewFileInZip4_64(zip_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                compressionLevel, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                unixMadeBy, utf8Names | 1, zip64) != ZIP_OK)
        return false;
    bool ok = true;
    for (size_t at = 0; at < body.size() && ok; at += kChunk) {
        const size_t n = std::min(kChunk, body.size() - at);
        ok = zipWriteInFileInZip(zip_, body.data() + at, static_cast<unsigned>(n)) == ZIP_OK;
    }
    // In raw mode minizip never saw the plain data, so its size and CRC are supplied here for the
    // record.
    return zipCloseFileInZipRaw64(zip_, data.size(), crc) == ZIP_OK && ok;
}

bool SSZipArchive::close() {
    if (!zip_)
        return false;
    // zip_ is cleared even when closing fails, so the destructor never closes it a second time and
    // a second close returns false.
    const bool ok = zipClose(zip_, nullptr) == ZIP_OK;
    zip_ = nullptr;
    return ok;
}

void SSZipArchive::zipInfoSetAttributesOfItemAtPath(zip_fileinfo& info, const std::string& path) {
    struct stat st {};
    // stat follows links, so a link is archived as what it points to. A path that cannot be read
    // gets the current time and no mode.
    if (stat(path.c_str(), &st) != 0) {
        zipInfoSetDate(info, std::time(nullptr));
        return;
    }
    zipInfoSetDate(info, st.st_mtime);
    const mode_t type = S_ISDIR(st.st_mode) ? S_IFDIR : S_IFREG;
    // Only the type and permission bits go into the high half, so set-id bits are never archived.
    info.external_fa = static_cast<uLong>(type | (st.st_mode & 0777)) << 16;
    if (S_ISDIR(st.st_mode))
        info.external_fa |= 0x10; // the DOS folder flag
}

void SSZipArchive::zipInfoSetDate(zip_fileinfo& info, std::time_t date) {
    std::tm t{};
    // Dates are recorded in local time, matching dosDateToTime's reading on unpacking.
    localtime_r(&date, &t);
    info.tmz_date.tm_sec = static_cast<uInt>(t.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(t.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(t.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(t.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(t.tm_mon);
    // tm_year counts from 1900 while minizip's date takes the full year; tm_mon stays 0 to 11 in
    // both.
    info.tmz_date.tm_year = static_cast<uInt>(t.tm_year + 1900);
    // A DOS date of 0 makes minizip derive the entry's date from tmz_date.
    info.dosDate = 0;
}

std::string SSZipArchive::base64RFC4648(std::string_view data) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Reserves exactly the output size: every started group of 3 bytes gives 4 characters.
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    // Each full group of 3 bytes becomes four 6-bit indices: "Man" gives "TWFu".
    for (; i + 2 < data.size(); i += 3) {
        const uint32_t v = (static_cast<uint8_t>(data[i]) << 16) | (static_cast<uint8_t>(data[i + 1]) << 8) |
                           static_cast<uint8_t>(data[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes are left over: padding fills the group to 4, so "Ma" gives "TWE=" and "M"
    // gives "TQ==".
    if (i < data.size()) {
        uint32_t v = static_cast<uint8_t>(data[i]) << 16;
        if (i + 1 < data.size())
            v |= static_cast<uint8_t>(data[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < data.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string SSZipArchive::hexString(std::string_view data) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(data.size() * 2);
    for (unsigned char c : data) {
        // Two upper-case digits per byte, high nibble first: bytes 0x0A 0xFF give "0AFF".
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}
