// The program's arguments, set-up, run and end, in the desktop window or headless.
#include "program/Program.h"

#include "common/SaveFiles.h"
#include "model/Model.h"
#include "platform/foundation/FaultInjection.h"
#include "platform/foundation/FileWriting.h"
#include "platform/host/DesktopHost.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/SingleInstance.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Environment.h"
#include "program/DesktopShortcuts.h"
#include "program/HeadlessScript.h"
#include "program/MainStoryboard.h"
#include "program/OvridaAppDelegate.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>

namespace fs = std::filesystem;

namespace {

// Default window sizes, used when --size is not given: by runHeadless for the headless window and
// by desktopWindowOptions for the desktop one.
constexpr gfx::Size kPadSize{1024, 768}, kPhoneSize{375, 667};
// The smallest window at which every screen is whole.
constexpr gfx::Size kPadMinimum{800, 600}, kPhoneMinimum{375, 560};
// How long files handed to other programs are kept.
constexpr double kHandOverDays = 7;

// --- ending on a signal: the handler only writes a byte; the loops read it.

int signalPipe[2] = {-1, -1};

// Does nothing but one write, which may be called from a signal handler. Because the pipe is
// non-blocking, a full pipe drops the byte instead of stalling the handler; that does no harm,
// since one byte already latches endRequested.
extern "C" void onEndSignal(int) {
    if (signalPipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t written = ::write(signalPipe[1], &byte, 1);
    }
}

// If the pipe cannot be made, no handler is installed, so SIGTERM and SIGINT keep their default
// action and end the process at once. O_CLOEXEC keeps the pipe out of programs the app starts.
void installEndSignals() {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // Zero-initialised, so sa_flags holds no SA_RESTART; only the handler and an empty mask are
    // set.
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// Whether an end signal has come (kept once seen).
bool endRequested() {
    // A latch: once a byte has been read, later calls return true without touching the pipe. While
    // nothing has come, the non-blocking read fails at once and the answer is false.
    static bool ended = false;
    char byte;
    while (!ended && signalPipe[0] >= 0 && ::read(signalPipe[0], &byte, 1) == 1)
        ended = true;
    return ended;
}

// The end of a failure nothing caught: one line, written without allocating (memory may be what ran out).
[[noreturn]] void endAfterUncaughtFailure() {
    // Uses only write and strlen, neither of which allocates, so the message still gets out after
    // a std::bad_alloc.
    auto say = [](const char* text) {
        [[maybe_unused]] const ssize_t n = ::write(2, text, std::strlen(text));
    };
    const char* what = nullptr;
    bool outOfMemory = false;
    // Inside a terminate handler this is the exception in flight. It is null when std::terminate
    // was reached without one, and then the generic sentence is written with no reason after it.
    if (const std::exception_ptr failure = std::current_exception()) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
    }
    // For example, a std::runtime_error("disk") gives "Ovrida has stopped on an error it cannot
    // recover from: disk." Then _exit ends the process without running atexit handlers or flushing
    // streams.
    if (outOfMemory) {
        say("Ovrida ran out of memory and has stopped.\n");
    } else {
        say("Ovrida has stopped on an error it cannot recover from");
        if (what && *what) {
            say(": ");
            say(what);
        }
        say(".\n");
    }
    ::_exit(1);
}

// Takes "WIDTHxHEIGHT". For "1024x768", x is 4, stoi uses 4 characters, so width is 1024 and
// height 768. "1024x768px" fails because only 3 of the 5 characters after the x are used. "10x"
// fails because stoi throws on the empty height. Values out of int range throw too. Each side must
// lie in 1..16384.
std::optional<gfx::Size> parseSize(const std::string& text) {
    const size_t x = text.find('x');
    if (x == std::string::npos)
        return std::nullopt;
    try {
        size_t used = 0;
        const int width = std::stoi(text.substr(0, x), &used);
        if (used != x)
            return std::nullopt;
        const std::string rest = text.substr(x + 1);
        const int height = std::stoi(rest, &used);
        if (used != rest.size() || width < 1 || height < 1 || width > 16384 || height > 16384)
            return std::nullopt;
        return gfx::Size{double(width), double(height)};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The address space the app needs to start: its libraries, its heap and its threads' stacks. Below it
// the desktop libraries meet allocations that fail as they load their fonts, and crash.
constexpr rlim_t kLeastAddressSpace = rlim_t(384) << 20;

// Why the app cannot run under the limit on its address space (`ulimit -v`), or nothing.
std::optional<std::string> tooLittleAddressSpace() {
    // A failed query or an unlimited limit is not a problem. For example, `ulimit -v 262144` (KB)
    // gives 256 MB, below the 384 MB floor, and that is reported.
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= kLeastAddressSpace)
        return std::nullopt;
    return "Ovrida needs at least " + std::to_string(kLeastAddressSpace >> 20) +
           " MB of address space to run; this session allows " + std::to_string(limit.rlim_cur >> 20) +
           " MB (ulimit -v).";
}

// Why the script cannot be run, or nothing: it must be a regular file that can be read (a folder would
// run no step, a device such as /dev/zero would be read without end).
std::optional<std::string> unreadableScript(const std::string& path) {
    // stat follows symlinks, so a link to a readable regular file is accepted. The file-type test
    // comes before access so that folders and devices get the clearer reason.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::string(std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return std::string("it is not a regular file");
    if (::access(path.c_str(), R_OK) != 0)
        return std::string(std::strerror(errno));
    return std::nullopt;
}

// The build puts the resources folder beside the program.
std::string resourcesFolder(const char* argv0) {
    // A non-empty OVRIDA_RESOURCES wins, made absolute against the current folder. Otherwise
    // /proc/self/exe names the real executable even when it was started through a symlink or PATH.
    // Without /proc, argv[0] is taken relative to the current folder.
    if (const char* r = std::getenv("OVRIDA_RESOURCES"); r && *r)
        return fs::absolute(r).lexically_normal().string();
    std::error_code ec;
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        program = fs::absolute(argv0);
    return (program.parent_path() / "resources").lexically_normal().string();
}

// The folders and hooks the screens rely on, before the first one is made.
bool setUpEnvironment(const ProgramOptions& options, const char* argv0) {
    // The resources folder is set first and handed to Model before the documents folder is chosen,
    // made and checked. Any failure prints one reason and returns false, so ovridaMain exits with
    // 1.
    ui::Environment& env = ui::Environment::shared();
    env.resourcesFolder = resourcesFolder(argv0);
    Model::setResourcesFolder(env.resourcesFolder);
    std::string documents =
        options.documents.empty() ? ui::Environment::defaultDocumentsFolder() : options.documents;
    if (documents.empty()) {
        std::cerr << "Cannot find a documents folder: there is no home folder (HOME is not set and the "
                     "password database names none). Name one with --documents DIR.\n";
        return false;
    }
    std::error_code ec;
    // The error from making the folders is ignored when the folder already exists; only the
    // is_directory test decides.
    fs::create_directories(documents, ec);
    if (!fs::is_directory(documents)) {
        std::cerr << "Cannot make the documents folder " << documents << ": " << ec.message() << "\n";
        return false;
    }
    // Another user who owns the folder could read and remove every workspace in it.
    if (struct stat st{}; ::stat(documents.c_str(), &st) != 0 || st.st_uid != ::geteuid()) {
        std::cerr << "The documents folder " << documents
                  << " belongs to another user: Ovrida keeps workspaces only in a folder of your own.\n";
        return false;
    }
    // Stored absolute and normalised, so that two starts naming the same folder differently give
    // the same string to SingleInstance::claim.
    env.documentsFolder = fs::absolute(documents).lexically_normal().string();
    // Files handed to other programs stay a while after the app ends (a mail program may start slowly, a
    // message no program took is named in an alert), then go at a later start.
    foundation::files::removeOlderThan(env.handOverFolder, kHandOverDays * 24 * 3600.0);
    // What a save that a kill ended left where saves go (a new file's place is swept at each save too).
    for (const std::string& folder : {env.documentsFolder, savefiles::startFolder(savefiles::kSaveFolderKey)})
        foundation::files::removeLeftovers(folder);
    Model::sharedModel().setUserInterfaceIdiom(options.phone ? Model::Idiom::Phone : Model::Idiom::Pad);
    return true;
}

// If a running instance took the files, this start ends with 0 before any window is made. If the
// claim failed without a hand-over, the app still runs, but later starts cannot reach it. The
// store-error handler, window and root are assembled before any handOver, so files are routed into
// a launched delegate.
int runDesktop(const ProgramOptions& options, OvridaAppDelegate& delegate) {
    // One window per documents folder: a later start hands its files to the running one and ends.
    bool handedOver = false;
    std::string refused;
    auto instance = host::SingleInstance::claim(ui::Environment::shared().documentsFolder, options.files,
                                                handedOver, refused);
    if (handedOver)
        return 0;
    if (!instance)
        std::cerr << "Ovrida runs on its own: " << refused << "\n";
    // Made before the DesktopHost and, like the host, lives until runDesktop returns.
    host::GuiApplication application("ovrida", "ovrida");
    host::DesktopHost host(desktopWindowOptions(options.size, options.phone));
    assembleDesktopApplication(delegate, host);
    if (instance)
        instance->onFiles([&](const std::vector<std::string>& files) {
            host.bringToFront();
            for (const auto& file : files)
                delegate.handOver(file, "another start");
        });
    for (const auto& file : options.files)
        delegate.handOver(file, "command line");
    // An end signal's byte in the pipe makes exec return, so the normal end below still runs.
    if (signalPipe[0] >= 0)
        host.quitWhenReadable(signalPipe[0]);
    host.show();
    const int status = host.exec();
    // Runs after the event loop ends, whether by a closed window or a signal, so Browse's edits
    // are settled and the Model saves. The root is then cleared while the host and delegate still
    // exist.
    delegate.applicationWillTerminate();
    host.window().setRootViewController(nullptr);
    return status;
}

// The window size is the --size value or the idiom's default; the idiom follows --phone. The
// script starts only after waitUntilQuiet first returns.
int runHeadless(const ProgramOptions& options, OvridaAppDelegate& delegate) {
    const gfx::Size size = options.size.value_or(options.phone ? kPhoneSize : kPadSize);
    host::HeadlessHost host(size,
                            options.phone ? ui::UserInterfaceIdiom::Phone : ui::UserInterfaceIdiom::Pad);
    ui::Driver driver(host.window(), host);
    assembleApplication(delegate, host.window(), MainStoryboard::instantiateInitialViewController());
    for (const auto& file : options.files)
        delegate.handOver(file, "command line");
    waitUntilQuiet(host);

    int status = 0;
    if (!options.script.empty()) {
        std::ifstream script(options.script, std::ios::binary);
        if (!script) {
            std::cerr << "Cannot read the script " << options.script << "\n";
            status = 1;
        } else if (auto failure = HeadlessScript(driver, delegate, endRequested).run(script)) {
            std::cerr << options.script << ":" << failure->line << ": " << failure->text << "\n    "
                      << failure->reason << "\n";
            status = 1;
        }
    }
    // A screenshot is taken only when no script failed and no end signal came, after one more
    // waitUntilQuiet.
    if (status == 0 && !options.screenshot.empty() && !endRequested()) {
        waitUntilQuiet(host);
        if (!driver.saveScreenshot(options.screenshot)) {
            std::cerr << "Cannot write the screenshot " << options.screenshot << "\n";
            status = 1;
        }
    }
    // Runs even after a failed script or screenshot, so what changed is still saved; exit status 1
    // reports the failure.
    delegate.applicationWillTerminate();
    host.window().setRootViewController(nullptr);
    return status;
}

} // namespace

// The store-error hook is installed first, so errors met during launch reach the alert. The window
// is set before the root and before launch, so the tabs it titles and bars it styles exist.
void assembleApplication(OvridaAppDelegate& delegate, ui::Window& window,
                         std::shared_ptr<ui::TabBarController> root) {
    delegate.installStoreErrorHandler();
    delegate.setWindow(&window);
    window.setRootViewController(std::move(root));
    delegate.applicationDidFinishLaunchingWithOptions();
}

void assembleDesktopApplication(OvridaAppDelegate& delegate, host::DesktopHost& host) {
    assembleApplication(delegate, host.window(), MainStoryboard::instantiateInitialViewController());
    // Captures the delegate by reference; this holds because ovridaMain's delegate outlives the
    // host made in runDesktop.
    host.onFileHandedOver = [&delegate](const std::string& path) { delegate.handOver(path, "drop"); };
    for (auto& command : desktopShortcuts(delegate, [&host] { host.close(); }))
        host.window().addKeyCommand(std::move(command));
}

// For example, --phone with no size gives a 375x667 window that cannot shrink below 375x560.
host::DesktopOptions desktopWindowOptions(std::optional<gfx::Size> size, bool phone) {
    host::DesktopOptions options;
    options.phone = phone;
    options.size = size.value_or(phone ? kPhoneSize : kPadSize);
    options.minimumSize = phone ? kPhoneMinimum : kPadMinimum;
    options.title = "Ovrida";
    return options;
}

std::string programUsage() {
    return "Usage: ovrida [--documents DIR] [--phone] [FILE...]\n"
           "       ovrida --headless [--script FILE] [--screenshot PNG] [--size WxH] [--documents DIR] "
           "[--phone] "
           "[FILE...]\n"
           "Each FILE is handed over to the app: a workspace (.ov) opens, a data file goes to a new "
           "workspace.\n";
}

// "-" alone, anything not starting with '-', and every argument after "--" is a file. Only "--"
// options split an inline value at the first '=', as in "--size=800x600". value() takes the next
// argument as it stands, so "--documents --phone" names a folder "--phone". A repeated option
// keeps its last value. On failure `error` holds the reason.
std::optional<ProgramOptions> parseProgramArguments(const std::vector<std::string>& arguments,
                                                    std::string& error) {
    ProgramOptions options;
    bool onlyFiles = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        if (onlyFiles || argument.size() < 2 || argument[0] != '-') {
            options.files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            onlyFiles = true;
            continue;
        }
        std::optional<std::string> inlineValue;
        if (size_t eq = argument.find('='); eq != std::string::npos && argument.rfind("--", 0) == 0) {
            inlineValue = argument.substr(eq + 1);
            argument = argument.substr(0, eq);
        }
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < arguments.size())
                return arguments[++i];
            error = argument + " needs a value";
            return std::nullopt;
        };
        if (argument == "--phone" || argument == "--headless") {
            if (inlineValue) {
                error = argument + " takes no value";
                return std::nullopt;
            }
            (argument == "--phone" ? options.phone : options.headless) = true;
        } else if (argument == "--documents" || argument == "--script" || argument == "--screenshot") {
            auto v = value();
            if (!v)
                return std::nullopt;
            if (v->empty()) {
                error = argument + " needs a value";
                return std::nullopt;
            }
            (argument == "--documents" ? options.documents
             : argument == "--script"  ? options.script
                                       : options.screenshot) = *v;
        } else if (argument == "--size") {
            auto v = value();
            if (!v)
                return std::nullopt;
            options.size = parseSize(*v);
            if (!options.size) {
                error = "--size takes WIDTHxHEIGHT, for example 1024x768";
                return std::nullopt;
            }
        } else {
            error = "unknown option " + argument;
            return std::nullopt;
        }
    }
    // Checked after the loop so that the order of the options does not matter.
    if (!options.headless && (!options.script.empty() || !options.screenshot.empty())) {
        error = "--script and --screenshot go with --headless";
        return std::nullopt;
    }
    return options;
}

// Every uncaught exception then ends through endAfterUncaughtFailure with one line on stderr and
// exit status 1.
void endOnUncaughtFailure() {
    std::set_terminate(endAfterUncaughtFailure);
}

// Exit status 2 marks bad arguments or a bad OVRIDA_FAULTS, and 1 marks an unusable environment.
// Checks run before the documents folder is touched, and signal handlers come last, so an earlier
// failure is not delayed by them.
int ovridaMain(int argc, char** argv) {
    std::string error;
    auto options = parseProgramArguments(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << "ovrida: " << error << "\n" << programUsage();
        return 2;
    }
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (!options->headless && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        std::cerr << "No display found. For scripted use, run: ./run --headless (see README).\n";
        return 1;
    }
    if (const auto why = tooLittleAddressSpace()) {
        std::cerr << *why << "\n";
        return 1;
    }
    if (!options->script.empty())
        if (const auto why = unreadableScript(options->script)) {
            std::cerr << "Cannot read the script " << options->script << ": " << *why << "\n";
            return 1;
        }
    if (!setUpEnvironment(*options, argv[0]))
        return 1;
    // Failures of the app's own writes made on purpose, for tests of a full disk or a read-only folder.
    if (const char* faults = std::getenv("OVRIDA_FAULTS"); faults && *faults) {
        std::string problem;
        if (!foundation::faults::armFromText(faults, problem)) {
            std::cerr << "ovrida: OVRIDA_FAULTS: " << problem << "\n";
            return 2;
        }
    }
    installEndSignals();
    int status = 0;
    {
        // Scoped so the delegate is destroyed before the stores close. The Model's store-error
        // hook is cleared first, so a later error cannot reach a destroyed delegate. The temporary
        // folder is removed last, after closeStores.
        OvridaAppDelegate delegate;
        status = options->headless ? runHeadless(*options, delegate) : runDesktop(*options, delegate);
        Model::setStoreErrorHandler(nullptr);
    }
    Model::sharedModel().closeStores();
    if (const std::string& temporary = ui::Environment::shared().temporaryFolder; !temporary.empty()) {
        std::error_code ec;
        fs::remove_all(temporary, ec);
    }
    return status;
}
