// xdg-open once the file's program is found, waited for through a go-between child; .eml composition
// with base64 parts, and printing through Qt's printers.
#include "platform/host/Services.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileWriting.h"
#include "platform/foundation/Log.h"

#include <QPrinterInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

// The app's environment, handed to posix_spawnp so the spawned command sees the same variables.
extern char** environ;

namespace host {

namespace {

// `data` in base64 appended to `out`: with `wrap`, in lines of 76 characters (57 bytes), each ending in
// CRLF, the last one too.
void appendBase64(std::string& out, std::string_view data, bool wrap) {
    static constexpr char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    constexpr size_t kLineBytes = 57;
    // With wrap, one CRLF per started 57-byte line; nothing at all for empty data.
    const size_t lines = wrap ? (data.size() + kLineBytes - 1) / kLineBytes : 0;
    const size_t start = out.size();
    // Room for the whole result at once: 100 bytes wrapped take 2 lines, 34 groups of 4 characters
    // and 2 CRLFs, 140 characters.
    out.resize(start + (data.size() + 2) / 3 * 4 + 2 * lines);
    char* at = out.data() + start;
    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    for (size_t left = data.size(); left > 0;) {
        // 57 is a multiple of 3, so every full line encodes whole groups and only the last line
        // can end in one or two stray bytes.
        size_t line = wrap ? std::min(left, kLineBytes) : left;
        left -= line;
        for (; line >= 3; line -= 3, in += 3, at += 4) {
            // Three bytes make a 24-bit number whose four 6-bit pieces, high to low, each pick one
            // character from the table.
            const unsigned n = unsigned(in[0]) << 16 | unsigned(in[1]) << 8 | in[2];
            at[0] = table[n >> 18];
            at[1] = table[(n >> 12) & 63];
            at[2] = table[(n >> 6) & 63];
            at[3] = table[n & 63];
        }
        // One or two bytes left: only at the end.
        if (line > 0) {
            // Missing bytes count as zero; one byte left gives two characters and "==", two bytes
            // three characters and "=".
            const unsigned n = unsigned(in[0]) << 16 | (line > 1 ? unsigned(in[1]) << 8 : 0);
            at[0] = table[n >> 18];
            at[1] = table[(n >> 12) & 63];
            at[2] = line > 1 ? table[(n >> 6) & 63] : '=';
            at[3] = '=';
            at += 4;
            in += line;
        }
        if (wrap) {
            *at++ = '\r';
            *at++ = '\n';
        }
    }
}

std::string base64(std::string_view data, bool wrap) {
    std::string out;
    appendBase64(out, data, wrap);
    return out;
}

// Line breaks count as not plain, so a header value holding one is sent encoded rather than
// breaking the header.
bool isAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80 || c == '\r' || c == '\n')
            return false;
    return true;
}

// A header value, encoded when it is not plain ASCII (line breaks never reach a header).
std::string headerText(const std::string& s) {
    if (isAscii(s))
        return s;
    std::string clean;
    for (char c : s)
        clean += (c == '\r' || c == '\n') ? ' ' : c;
    // An RFC 2047 encoded word: UTF-8 in base64 without line breaks, CR and LF first turned into
    // spaces.
    return "=?UTF-8?B?" + base64(clean, false) + "?=";
}

std::string baseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The attachment's Content-Type by its extension, matched with its case as given; anything else is
// generic binary.
std::string mimeType(const std::string& name) {
    auto ends = [&](const char* ext) {
        std::string e = ext;
        return name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
    };
    if (ends(".pdf"))
        return "application/pdf";
    if (ends(".csv"))
        return "text/csv";
    if (ends(".png"))
        return "image/png";
    if (ends(".txt"))
        return "text/plain";
    return "application/octet-stream";
}

// A MIME parameter: quoted when the value is plain ASCII, else as an RFC 2231 extended value
// (name*=UTF-8''percent-encoded), which mail programs decode back into the name.
std::string parameter(const std::string& key, const std::string& value) {
    // Only printable ASCII (0x20 to 0x7E) is quoted as it stands.
    bool ascii = true;
    for (unsigned char c : value)
        ascii = ascii && c >= 0x20 && c < 0x7F;
    if (ascii)
        return key + "=\"" + value + "\"";
    static const char* hex = "0123456789ABCDEF";
    std::string out = key + "*=UTF-8''";
    // Letters, digits and the listed marks stay as they are, every other byte becomes %XX:
    // "résumé.pdf" gives filename*=UTF-8''r%C3%A9sum%C3%A9.pdf.
    for (unsigned char c : value) {
        if (std::isalnum(c) || std::strchr("!#$&+-.^_`|~", c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Drops the characters that could end the quoted name or break its header line.
std::string withoutQuoteBreakers(const std::string& name) {
    std::string out;
    for (char c : name)
        if (c != '"' && c != '\r' && c != '\n' && c != '\\')
            out += c;
    return out;
}

std::string trimmed(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    // Text with only spaces, tabs and line breaks trims to "".
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// The program's full path through PATH, or "" when it is not there.
std::string onPath(const std::string& program) {
    // With PATH unset, the usual two system folders are searched; empty entries are skipped and
    // the first executable match wins.
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return dir + "/" + program;
    return {};
}

// The pointers point into the strings of `arguments`, so that vector must outlive the returned one
// and stay unchanged; the last entry is the null that exec needs.
std::vector<char*> argvOf(std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// What the command writes to its standard output (its errors go nowhere); "" when it cannot run.
std::string outputOf(std::vector<std::string> arguments) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 leaves the copy on standard output without close-on-exec, so the command keeps it while
    // every other pipe end closes at exec.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    auto argv = argvOf(arguments);
    pid_t pid = -1;
    // posix_spawnp looks argv[0] up through PATH.
    const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The parent's write end is closed above, so read sees end of file once the command and
    // anything it left running have closed theirs.
    std::string text;
    char buffer[4096];
    // When the spawn failed the loop never runs; an interrupted read is retried and any other
    // error stops reading.
    for (ssize_t n; started && (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        text.append(buffer, size_t(n));
    }
    ::close(out[0]);
    int status = 0;
    // The child is always reaped when it started, retrying on EINTR, so no zombie is left.
    if (started)
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    // Output only counts from a command that exited normally with 0; a failure or a signal gives
    // "".
    return started && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : std::string();
}

// Outside the exit statuses 0 to 255 and the -1 used for a signal, so it cannot be mistaken for
// either.
constexpr int kStillRunning = -1000;

// Starts the command in a session of its own and answers its exit status (-1 for a signal), or
// kStillRunning when it has not ended within the time. A go-between child waits for it and ends at
// once, so the command, if it runs on, belongs to init and the app has nothing to reap.
int launchAndWait(std::vector<std::string> arguments, double seconds) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return -1;
    // Everything the children use is made before the fork: after it, only calls that are safe there.
    auto argv = argvOf(arguments);
    // Polls of 20 ms: 3 seconds make 150 of them; at least one poll is made even for zero seconds.
    const long steps = std::max(1L, long(seconds * 50));
    // Close-on-exec keeps this descriptor from the command, but the copies dup2 makes on 0 and 1
    // do not carry the flag.
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // A failed fork leaves between at -1, which skips the wait below and answers -1.
    const pid_t between = ::fork();
    if (between == 0) {
        ::setsid();
        const pid_t command = ::fork();
        if (command == 0) {
            if (devNull >= 0) {
                ::dup2(devNull, 0);
                ::dup2(devNull, 1);
            }
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        // A failed second fork answers -1 and skips the wait; otherwise the answer stays
        // kStillRunning unless the command ends in time.
        int answer = command < 0 ? -1 : kStillRunning;
        const timespec tick{0, 20L * 1000 * 1000};
        for (long i = 0; command > 0 && i < steps; ++i) {
            // WNOHANG returns at once, so each round costs at most one tick.
            if (::waitpid(command, &status, WNOHANG) == command) {
                answer = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            ::nanosleep(&tick, nullptr);
        }
        // The answer goes back as the bytes of one int; the go-between then ends with _exit,
        // leaving any still-running command behind.
        [[maybe_unused]] ssize_t written = ::write(report[1], &answer, sizeof answer);
        ::_exit(0);
    }
    if (devNull >= 0)
        ::close(devNull);
    ::close(report[1]);
    int answer = -1;
    if (between > 0) {
        ssize_t n;
        // A read cut short by a signal is retried; one that brings back fewer bytes than an int
        // (the go-between ended without writing) is taken as -1.
        while ((n = ::read(report[0], &answer, sizeof answer)) < 0 && errno == EINTR) {
        }
        if (n != sizeof answer)
            answer = -1;
        // The go-between ends at once after writing, so this wait is short and leaves nothing to
        // reap.
        while (::waitpid(between, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(report[0]);
    return answer;
}

} // namespace

bool XdgLauncher::available() {
    return !onPath("xdg-open").empty();
}

std::string XdgLauncher::typeOf(const std::string& pathOrUrl) {
    // A URL: letters, digits, "+", "-" and "." before its colon, and no slash there.
    const size_t colon = pathOrUrl.find(':');
    // A colon at index 0 or 1 or a path starting with "/" is no URL here; the scheme is lowered,
    // so "MailTo:x" gives "x-scheme-handler/mailto".
    if (colon != std::string::npos && colon > 1 && pathOrUrl[0] != '/') {
        std::string scheme = pathOrUrl.substr(0, colon);
        bool isScheme = std::isalpha(static_cast<unsigned char>(scheme[0])) != 0;
        for (char& c : scheme) {
            isScheme = isScheme && (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("+-.", c));
            c = char(std::tolower(static_cast<unsigned char>(c)));
        }
        if (isScheme)
            return "x-scheme-handler/" + scheme;
    }
    static const std::pair<const char*, const char*> known[] = {
        {".eml", "message/rfc822"}, {".pdf", "application/pdf"}, {".csv", "text/csv"},
        {".md", "text/markdown"},   {".txt", "text/plain"},      {".png", "image/png"}};
    // Extensions are matched in any case: "REPORT.PDF" is application/pdf.
    std::string lower = pathOrUrl;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [extension, type] : known) {
        const std::string e = extension;
        // The name must be longer than the extension, so a bare ".pdf" is not matched and goes to
        // xdg-mime.
        if (lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0)
            return type;
    }
    std::string type = trimmed(outputOf({"xdg-mime", "query", "filetype", pathOrUrl}));
    // Anything after a ";" in xdg-mime's answer is dropped; when xdg-mime fails the type is "".
    return type.substr(0, type.find(';'));
}

std::string XdgLauncher::defaultProgramFor(const std::string& type) {
    if (type.empty())
        return {};
    std::string program = trimmed(outputOf({"xdg-mime", "query", "default", type}));
    // rfind at 0 checks for a "text/" prefix; text/plain itself is not asked twice.
    if (program.empty() && type.rfind("text/", 0) == 0 && type != "text/plain")
        program = trimmed(outputOf({"xdg-mime", "query", "default", "text/plain"}));
    return program;
}

LaunchResult XdgLauncher::openNow(const std::string& pathOrUrl) const {
    if (!available())
        return {false, "xdg-open is not installed"};
    const std::string type = typeOf(pathOrUrl);
    // No program for the type (or no type at all) means xdg-open is not started.
    if (defaultProgramFor(type).empty())
        return {false, "no program is set up for " + (type.empty() ? std::string("this type") : type)};
    const int status = launchAndWait({"xdg-open", pathOrUrl}, answerWithin_);
    // A launcher still running when the time is up counts as taken, as well as one that ended with
    // 0.
    if (status == kStillRunning || status == 0)
        return {true, ""};
    // xdg-open's own codes.
    if (status == 3)
        return {false, "no program was found to open it"};
    if (status == 4)
        return {false, "the program could not open it"};
    return {false, "xdg-open ended with status " + std::to_string(status)};
}

void XdgLauncher::open(const std::string& pathOrUrl, LaunchDone done) {
    // The worker gets a copy of the time and makes a launcher of its own, so it never touches this
    // object; done runs on the main queue.
    const double within = answerWithin_;
    dispatch::globalQueue(dispatch::Priority::background).async([pathOrUrl, within, done = std::move(done)] {
        LaunchResult result = XdgLauncher(within).openNow(pathOrUrl);
        (result.opened ? foundation::trace : foundation::log)(
            "open: " + pathOrUrl + (result.opened ? ", taken" : ", not taken: " + result.reason));
        dispatch::mainQueue().async([done, result] {
            if (done)
                done(result);
        });
    });
}

void MailService::sendWith(const MailMessage& message, const NewFiles& together, MailDone done) {
    MailResult result;
    // The files are committed first; when that fails done hears filesError at once and the message
    // is not sent.
    if (!foundation::files::commitTogether(together, true, result.filesError)) {
        if (done)
            done(result);
        return;
    }
    send(message, std::move(done));
}

std::string EmlMailService::compose(const MailMessage& message, std::string& error,
                                    const NewFiles& unplaced) {
    const std::string boundary = "ovrida-part-boundary-7f3a9c";
    std::string out;
    std::string to;
    for (const auto& r : message.to)
        to += (to.empty() ? "" : ", ") + headerText(r);
    char date[64];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    // gmtime_r gives UTC into a local tm, so the date ends in +0000.
    gmtime_r(&now, &tm);
    // Fixed English names: the mail date format is not localised.
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Day name, two-digit day, month name, four-digit year and a 24-hour time, with tm_year
    // counted from 1900.
    std::snprintf(date, sizeof date, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday], tm.tm_mday,
                  months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    out += "To: " + to + "\r\n";
    out += "Subject: " + headerText(message.subject) + "\r\n";
    out += std::string("Date: ") + date + "\r\n";
    out += "X-Unsent: 1\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "--" + boundary + "\r\n";
    // The body in base64 lines of 76, so any UTF-8 text and line length pass through mail
    // unchanged.
    out += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    appendBase64(out, message.body, true);
    for (const auto& path : message.attachments) {
        auto isNew = [&](const foundation::files::NewFile* file) { return file->path() == path; };
        const auto made = std::find_if(unplaced.begin(), unplaced.end(), isNew);
        std::error_code ec;
        // An attachment that is one of the unplaced files is read from its write path, which holds
        // the new bytes before it takes its name.
        const auto data =
            foundation::files::contentsOf(made != unplaced.end() ? (*made)->writePath() : path, ec);
        // One unreadable attachment fails the whole message: error is set and nothing is returned.
        if (!data) {
            error = "cannot read attachment " + path;
            return {};
        }
        // The name shown is the last part of the path, with quotes, backslashes and line breaks
        // taken out.
        std::string name = withoutQuoteBreakers(baseName(path));
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + mimeType(name) + "; " + parameter("name", name) + "\r\n";
        out += "Content-Disposition: attachment; " + parameter("filename", name) + "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n\r\n";
        appendBase64(out, *data, true);
    }
    // The closing boundary, with the two trailing dashes, ends the multipart body.
    out += "--" + boundary + "--\r\n";
    return out;
}

MailResult EmlMailService::write(const MailMessage& message, const NewFiles& together) {
    namespace files = foundation::files;
    MailResult result;
    // Without a message the files go in place alone, as they would have before it was made.
    auto alone = [&] {
        files::commitTogether(together, true, result.filesError);
        return result;
    };
    std::string text = compose(message, result.error, together);
    if (!result.error.empty())
        return alone();
    std::error_code ec;
    auto failed = [&] {
        foundation::log("mail: cannot write a message in " + folder_ + ": " + ec.message());
        result.error =
            "The message could not be written in \u201c" + folder_ + "\u201d: " + files::reasonOf(ec) + ".";
        return result;
    };
    // A failed folder is logged and reported in error, and the files still go in place alone.
    if (!files::makePrivateFolder(folder_, ec)) {
        failed();
        return alone();
    }
    // A new name each time, so an earlier message is never overwritten; private, as the data it carries.
    int n = 1;
    // n is shared, so a later call starts after the name last handed out rather than at 1; names
    // run up to message-9999.eml.
    auto nextName = [&]() -> std::string {
        for (; n < 10000; ++n) {
            std::string path = folder_ + "/message-" + std::to_string(n) + ".eml";
            if (access(path.c_str(), F_OK) != 0) {
                ++n;
                return path;
            }
        }
        return {};
    };
    const std::string path = nextName();
    if (path.empty()) {
        result.error = "no free message name in " + folder_;
        return alone();
    }
    // Mode 0600 keeps the message readable only by this user.
    files::NewFile file(path, 0600);
    if (!file.isOpen())
        ec = file.error();
    // Both an unopened file and a failed write go through failed with ec set, then the files go in
    // place alone.
    if (!file.isOpen() || !files::writeAll(file.fd(), text.data(), text.size(), ec)) {
        failed();
        return alone();
    }
    std::error_code messageError;
    // The message is placed last, after the files, with nextName offered for the name it takes;
    // when the files fail, their error is already in the result and nothing counts as written.
    if (!files::commitWithLast(together, true, file, nextName, result.filesError, messageError))
        return result;
    // The files are in place at this point; only the message failed, and failed reports why from
    // ec.
    if ((ec = messageError))
        return failed();
    result.written = true;
    result.path = file.path();
    return result;
}

void EmlMailService::send(const MailMessage& message, MailDone done) {
    sendWith(message, {}, std::move(done));
}

void EmlMailService::sendWith(const MailMessage& message, const NewFiles& together, MailDone done) {
    // The message is written on the calling thread; when it is not, done hears so at once.
    MailResult result = write(message, together);
    if (!result.written) {
        if (done)
            done(result);
        return;
    }
    foundation::trace("mail: wrote " + result.path);
    // The result is copied into the callback, which sets handedOver from the launcher's answer
    // before passing it on.
    launcher_.open(result.path, [result, done = std::move(done)](const LaunchResult& launch) mutable {
        result.handedOver = launch.opened;
        if (launch.opened)
            foundation::trace("mail: handed " + result.path + " to the mail program");
        if (done)
            done(result);
    });
}

std::vector<std::string> QtPrintService::printers() const {
    std::vector<std::string> out;
    for (const QPrinterInfo& p : QPrinterInfo::availablePrinters())
        out.push_back(p.printerName().toStdString());
    return out;
}

std::optional<std::string> QtPrintService::defaultPrinter() const {
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // A null QPrinterInfo means no default printer is set.
    if (info.isNull())
        return std::nullopt;
    return info.printerName().toStdString();
}

bool QtPrintService::print(const PrintJob& job) {
    // With no printer configured (and no file asked for) the print fails rather than vanishing.
    if (job.options.outputFile.empty() && printers().empty()) {
        foundation::log("print: no printer configured");
        return false;
    }
    // No context (the output could not be opened) fails the job before anything is drawn.
    auto ctx = gfx::makePrinterContext(job.options, job.pageBox);
    if (!ctx)
        return false;
    if (job.draw)
        job.draw(*ctx);
    // Whether the job printed is decided by finish, after every page is drawn.
    return ctx->finish();
}

} // namespace host
