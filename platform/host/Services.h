// Platform services behind interfaces, each with a recording fake for tests: opening files and URLs
// with the desktop's handlers, mail as a standard .eml message, and printing through the drawing
// platform's printer backend; file icons by type from the app's own resources.
#pragma once

#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Output.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace foundation::files {
class NewFile;
}

namespace host {

// What became of a file or URL handed to the desktop: `opened` when a program took it; otherwise
// `reason` says why not (no program for its type, or the program's launcher failed).
struct LaunchResult {
    bool opened = false;
    std::string reason;
};
using LaunchDone = std::function<void(const LaunchResult&)>;

// Opens a file with another app, or a URL (xdg-open on the desktop).
class Launcher {
  public:
    virtual ~Launcher() = default;
    // `done` hears the outcome on the main thread (a fake may answer before open returns).
    virtual void open(const std::string& pathOrUrl, LaunchDone done) = 0;
};

// Finds the desktop's default program for the file's type (or the URL's scheme) through xdg-mime, and
// only then starts xdg-open, waiting for its exit status on a worker: a launcher that is still running
// after `answerWithin` seconds has started a program that keeps it waiting (the generic desktop's way),
// so the file counts as taken. The launcher's process is never left for the app to reap.
class XdgLauncher : public Launcher {
  public:
    explicit XdgLauncher(double answerWithin = 3) : answerWithin_(answerWithin) {}
    void open(const std::string& pathOrUrl, LaunchDone done) override;
    // The same, on the calling thread.
    LaunchResult openNow(const std::string& pathOrUrl) const;
    static bool available();
    // The MIME type a program is looked up for: "x-scheme-handler/<scheme>" for a URL, else by the
    // file's extension, else what xdg-mime reads from the file.
    static std::string typeOf(const std::string& pathOrUrl);
    // The desktop entry of the default program for the type ("" when there is none); a text type
    // without one of its own falls back to plain text's.
    static std::string defaultProgramFor(const std::string& type);

  private:
    double answerWithin_;
};

class RecordingLauncher : public Launcher {
  public:
    std::vector<std::string> opened;
    LaunchResult answer{true, ""};
    void open(const std::string& pathOrUrl, LaunchDone done) override {
        opened.push_back(pathOrUrl);
        if (done)
            done(answer);
    }
};

struct MailMessage {
    std::string subject;
    std::vector<std::string> to;
    std::string body;
    std::vector<std::string> attachments; // file paths
    std::string title = {};               // what a composer shows as its title ("Support"); not sent
};

struct MailResult {
    bool written = false;    // the .eml file exists
    bool handedOver = false; // a mail program took it
    std::string path;        // where the message is
    std::string error;       // why it was not written
    // Why the files given to go in place with the message (sendWith) are not; nothing was sent then.
    std::error_code filesError = {};
};
using MailDone = std::function<void(const MailResult&)>;

// New files, not yet in place, that go in place with a message (its attachments among them).
using NewFiles = std::vector<foundation::files::NewFile*>;

class MailService {
  public:
    virtual ~MailService() = default;
    // `done` hears what became of the message on the main thread.
    virtual void send(const MailMessage& message, MailDone done) = 0;
    // `message` with `together` put in place (replacing what is there) before it is sent; an attachment
    // among them is taken from its new file. When they cannot be, nothing is sent and `done` hears why in
    // `filesError`. Each of them is in place or gone when this returns. Here they go in place first, then
    // the message is sent.
    virtual void sendWith(const MailMessage& message, const NewFiles& together, MailDone done);
};

// Writes the message with its attachments as a standard .eml file into `folder`, then hands it to the
// launcher; the caller tells the user where the file is when nothing took it.
class EmlMailService : public MailService {
  public:
    EmlMailService(std::string folder, Launcher& launcher)
        : folder_(std::move(folder)), launcher_(launcher) {}
    void send(const MailMessage& message, MailDone done) override;
    // The message is made of the files' bytes before they take their names, and its flushes shared with
    // theirs: it takes its name after them, and a failure of its own leaves them in place.
    void sendWith(const MailMessage& message, const NewFiles& together, MailDone done) override;
    // The message as MIME text (exposed for tests); an attachment among `unplaced` is read from its new file.
    static std::string compose(const MailMessage& message, std::string& error, const NewFiles& unplaced = {});
    // Writes the message under a new name in the folder (never over an earlier one), with `together` as
    // sendWith puts them in place.
    MailResult write(const MailMessage& message, const NewFiles& together = {});

  private:
    std::string folder_;
    Launcher& launcher_;
};

class RecordingMailService : public MailService {
  public:
    std::vector<MailMessage> sent;
    MailResult answer{true, false, "", ""};
    void send(const MailMessage& message, MailDone done) override {
        sent.push_back(message);
        if (done)
            done(answer);
    }
};

struct PrintJob {
    gfx::PrinterOptions options;
    gfx::Rect pageBox{0, 0, 612, 792};
    // Draws every page (beginPage/endPage) into the printer's context.
    std::function<void(gfx::Context&)> draw;
};

class PrintService {
  public:
    virtual ~PrintService() = default;
    // False when nothing was printed (no printer configured, the output failed).
    virtual bool print(const PrintJob& job) = 0;
    virtual std::vector<std::string> printers() const = 0;
    // The printer the system prints to unless told otherwise; nothing when none is set.
    virtual std::optional<std::string> defaultPrinter() const { return std::nullopt; }
};

class QtPrintService : public PrintService {
  public:
    bool print(const PrintJob& job) override;
    std::vector<std::string> printers() const override;
    std::optional<std::string> defaultPrinter() const override;
};

class RecordingPrintService : public PrintService {
  public:
    std::vector<gfx::PrinterOptions> jobs;
    // Every job whole, its drawing included, for a test to run into a context of its own.
    std::vector<PrintJob> printedJobs;
    std::vector<std::string> names;
    std::optional<std::string> defaultName;
    bool answer = true;
    bool print(const PrintJob& job) override {
        jobs.push_back(job.options);
        printedJobs.push_back(job);
        return answer;
    }
    std::vector<std::string> printers() const override { return names; }
    std::optional<std::string> defaultPrinter() const override { return defaultName; }
};

// The icon of a file by its type (the extension, in any case); types without an icon of their own get
// the generic document icon.
class FileIconService {
  public:
    virtual ~FileIconService() = default;
    // No image only when not even the generic icon is available.
    virtual std::optional<gfx::Image> iconForExtension(const std::string& extension) = 0;
    std::optional<gfx::Image> iconForPath(const std::string& path);
};

// Our own icons shipped in the resources folder (icons/<type>.png, with the @2x variant for a device
// scale of 2 and above): a bare machine has no icon theme to ask. Each type is loaded once.
class ResourceFileIconService : public FileIconService {
  public:
    explicit ResourceFileIconService(std::string resourcesFolder, double deviceScale = 1)
        : folder_(std::move(resourcesFolder)), scale_(deviceScale) {}
    std::optional<gfx::Image> iconForExtension(const std::string& extension) override;

  private:
    std::optional<gfx::Image> load(const std::string& name);
    std::string folder_;
    double scale_;
    std::map<std::string, std::optional<gfx::Image>> loaded_;
};

class RecordingFileIconService : public FileIconService {
  public:
    std::vector<std::string> asked; // extensions as given
    std::optional<gfx::Image> answer = gfx::Image::blank(1, 1);
    std::optional<gfx::Image> iconForExtension(const std::string& extension) override {
        asked.push_back(extension);
        return answer;
    }
};

} // namespace host
