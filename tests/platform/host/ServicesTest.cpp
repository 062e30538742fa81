// Platform services: the .eml mail message, hand-over through the launcher (the desktop's program found
// first, the launcher's answer waited for), and printing that fails plainly without a printer.
#include "platform/host/Services.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FaultInjection.h"
#include "platform/foundation/FileWriting.h"
#include "platform/foundation/Log.h"
#include "tests/DiskFaults.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the service answered (the recording launcher answers at once).
host::MailResult sendNow(host::MailService& mail, const host::MailMessage& message) {
    host::MailResult answer;
    bool answered = false;
    mail.send(message, [&](const host::MailResult& result) {
        answer = result;
        answered = true;
    });
    EXPECT_TRUE(answered);
    return answer;
}

struct Mail : ::testing::Test {
    fs::path folder = fs::path(testing::TempDir()) / ("mail-" + std::to_string(::getpid()));
    fs::path attachment;
    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder);
        attachment = folder / "table.csv";
        std::ofstream(attachment) << "a,b\n1,2\n";
    }
    void TearDown() override { fs::remove_all(folder); }
};

TEST_F(Mail, WritesAStandardMessageWithItsAttachmentAndHandsItOver) {
    host::RecordingLauncher launcher;
    host::EmlMailService mail(folder.string(), launcher);
    foundation::LogCapture log;
    auto result = sendNow(
        mail, {"Résultats", {"ada@example.org", "bob@example.org"}, "See attached.", {attachment.string()}});
    ASSERT_TRUE(result.written) << result.error;
    EXPECT_TRUE(result.handedOver);
    ASSERT_EQ(launcher.opened, (std::vector<std::string>{result.path}));
    EXPECT_TRUE(log.contains("mail: wrote"));
    std::ifstream in(result.path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("To: ada@example.org, bob@example.org\r\n"), std::string::npos);
    // python3: base64.b64encode('Résultats'.encode()) -> UsOpc3VsdGF0cw==
    EXPECT_NE(text.find("Subject: =?UTF-8?B?UsOpc3VsdGF0cw==?=\r\n"), std::string::npos);
    EXPECT_NE(text.find("Content-Type: text/csv; name=\"table.csv\""), std::string::npos);
    // python3: base64.b64encode(b'a,b\n1,2\n') -> YSxiCjEsMgo=
    EXPECT_NE(text.find("\r\n\r\nYSxiCjEsMgo=\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

    // A second message never overwrites the first; with no handler the file stays for the user.
    launcher.answer = {false, "no program is set up for message/rfc822"};
    auto second = sendNow(mail, {"Again", {"ada@example.org"}, "", {}});
    ASSERT_TRUE(second.written);
    EXPECT_NE(second.path, result.path);
    EXPECT_FALSE(second.handedOver);
}

TEST_F(Mail, AttachmentNamesOutsideAsciiAreExtendedParameters) {
    const fs::path named = folder / "Résumé a-b.csv";
    std::ofstream(named) << "x\n";
    std::string error;
    const std::string text = host::EmlMailService::compose({"S", {}, "", {named.string()}}, error);
    ASSERT_TRUE(error.empty()) << error;
    // python3: urllib.parse.quote('Résumé a-b.csv') -> R%C3%A9sum%C3%A9%20a-b.csv
    EXPECT_NE(text.find("Content-Type: text/csv; name*=UTF-8''R%C3%A9sum%C3%A9%20a-b.csv\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("Content-Disposition: attachment; filename*=UTF-8''R%C3%A9sum%C3%A9%20a-b.csv\r\n"),
              std::string::npos);
    // No raw byte above ASCII anywhere: headers are encoded, parts are base64.
    EXPECT_EQ(std::count_if(text.begin(), text.end(), [](unsigned char c) { return c >= 0x80; }), 0);
}

// An attachment's bytes, whatever they are, in base64 lines of 76 characters, each ending in CRLF: one
// short line, a line just full, and one byte more.
TEST_F(Mail, AttachmentsAreBase64InLinesOf76Characters) {
    // python3: d = bytes((i * 37 + 11) & 255 for i in range(n)); base64.encodebytes(d), "\n" as "\r\n"
    const struct {
        int bytes;
        const char* encoded;
    } cases[] = {
        {0, ""},
        {1, "Cw==\r\n"},
        {2, "CzA=\r\n"},
        {3, "CzBV\r\n"},
        {57, "CzBVep/E6Q4zWH2ix+wRNluApcrvFDleg6jN8hc8YYar0PUaP2SJrtP4HUJnjLHW+yBFao+02f4j\r\n"},
        {58, "CzBVep/E6Q4zWH2ix+wRNluApcrvFDleg6jN8hc8YYar0PUaP2SJrtP4HUJnjLHW+yBFao+02f4j\r\nSA==\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const fs::path file = folder / "bytes.bin";
        std::string bytes;
        for (int i = 0; i < c.bytes; ++i)
            bytes += char((i * 37 + 11) & 255);
        std::ofstream(file, std::ios::binary) << bytes;
        std::string error;
        const std::string text = host::EmlMailService::compose({"S", {}, "", {file.string()}}, error);
        ASSERT_TRUE(error.empty()) << error;
        const std::string start = "Content-Transfer-Encoding: base64\r\n\r\n";
        const size_t from = text.rfind(start) + start.size();
        EXPECT_EQ(text.substr(from, text.rfind("--ovrida-part-boundary-7f3a9c--") - from), c.encoded);
    }
}

TEST_F(Mail, AMissingAttachmentIsAnErrorAndWritesNothing) {
    host::RecordingLauncher launcher;
    host::EmlMailService mail(folder.string(), launcher);
    auto result = sendNow(mail, {"S", {"a@b.c"}, "", {(folder / "gone.pdf").string()}});
    EXPECT_FALSE(result.written);
    EXPECT_NE(result.error.find("gone.pdf"), std::string::npos);
    EXPECT_TRUE(launcher.opened.empty());
    // Only the attachment fixture is in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// The message goes into a private folder made for it (the user's cache may not have one yet), readable
// by the user alone; a disk that takes no message says why, and leaves no part of it.
TEST_F(Mail, TheMessageIsPrivateAndAFailedWriteSaysWhyAndLeavesNothing) {
    host::RecordingLauncher launcher;
    const fs::path cache = folder / "cache" / "ovrida";
    host::EmlMailService mail(cache.string(), launcher);
    auto result = sendNow(mail, {"S", {"a@b.c"}, "", {attachment.string()}});
    ASSERT_TRUE(result.written) << result.error;
    EXPECT_EQ(fs::status(cache).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(result.path).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    for (const auto& c : kDiskFaults) {
        SCOPED_TRACE(c.name);
        launcher.opened.clear();
        host::MailResult failed;
        {
            foundation::faults::Armed armed(c.kind, 1, c.error, true);
            failed = sendNow(mail, {"S", {"a@b.c"}, "", {attachment.string()}});
        }
        EXPECT_FALSE(failed.written);
        EXPECT_EQ(failed.error, "The message could not be written in \u201c" + cache.string() +
                                    "\u201d: " + c.reason + ".");
        EXPECT_TRUE(launcher.opened.empty());
        EXPECT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 1)
            << "the first only";
    }
}

// A message sent with new files (its attachment's copy not yet in place, and a file beside it): made of the
// copy's bytes under the name the copy takes, and written after them. A failure of the message's own is told
// as the message's and leaves the files in place; one of theirs is told apart and sends nothing. No part of
// a file is left anywhere. A service that writes no message puts the files in place before it sends.
TEST_F(Mail, AMessageSentWithNewFilesIsMadeOfThemAndNamedAfterThem) {
    namespace files = foundation::files;
    using foundation::faults::Kind;
    host::RecordingLauncher launcher;
    const fs::path cache = folder / "cache";
    const std::string copy = (folder / "Résultats.csv").string(), beside = (folder / "results.csv").string();
    host::EmlMailService mail(cache.string(), launcher);
    struct Outcome {
        host::MailResult result;
        bool answered = false;
    };
    struct Fault {
        Kind kind;
        int nth; // of the calls after the files were filled
        int error;
    };
    auto sendWithCopy = [&](host::MailService& service, std::optional<Fault> fault = std::nullopt) {
        files::NewFile made(copy, 0600), side(beside);
        std::error_code ec;
        EXPECT_TRUE(files::fillWithCopy(made, attachment.string(), ec));
        EXPECT_TRUE(files::fillWithCopy(side, attachment.string(), ec));
        if (fault)
            foundation::faults::arm(fault->kind, fault->nth, fault->error, true);
        Outcome outcome;
        service.sendWith({"S", {"a@b.c"}, "", {copy}}, {&side, &made}, [&](const host::MailResult& result) {
            outcome.result = result;
            outcome.answered = true;
        });
        foundation::faults::disarm();
        return outcome;
    };
    auto messages = [&] {
        return fs::exists(cache) ? std::distance(fs::directory_iterator(cache), fs::directory_iterator()) : 0;
    };

    Outcome sent = sendWithCopy(mail);
    ASSERT_TRUE(sent.answered);
    ASSERT_TRUE(sent.result.written) << sent.result.error;
    EXPECT_FALSE(sent.result.filesError);
    EXPECT_EQ(launcher.opened, std::vector<std::string>{sent.result.path});
    EXPECT_EQ(readAll(copy), "a,b\n1,2\n");
    EXPECT_EQ(readAll(beside), "a,b\n1,2\n");
    const std::string text = readAll(sent.result.path);
    // python3: urllib.parse.quote('Résultats.csv') -> R%C3%A9sultats.csv
    EXPECT_NE(text.find("Content-Type: text/csv; name*=UTF-8''R%C3%A9sultats.csv\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n\r\nYSxiCjEsMgo=\r\n"), std::string::npos);
    EXPECT_EQ(fs::status(sent.result.path).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    struct Case {
        const char* name;
        Fault fault;
        bool filesFail;
        const char* reason;
    };
    const Case cases[] = {
        {"the message's write", {Kind::write, 1, ENOSPC}, false, "the disk is full"},
        {"a file's flush", {Kind::sync, 1, EIO}, true, "the disk reported an input/output error"},
        {"the message's flush", {Kind::sync, 3, EIO}, false, "the disk reported an input/output error"},
        {"a file's name", {Kind::rename, 2, EROFS}, true, "the disk is read-only"},
        {"the message's name", {Kind::rename, 3, EROFS}, false, "the disk is read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(copy);
        fs::remove(beside);
        launcher.opened.clear();
        const auto before = messages();
        const Outcome failed = sendWithCopy(mail, c.fault);
        ASSERT_TRUE(failed.answered);
        EXPECT_FALSE(failed.result.written);
        EXPECT_TRUE(launcher.opened.empty());
        EXPECT_EQ(messages(), before);
        EXPECT_EQ(bool(failed.result.filesError), c.filesFail);
        if (c.filesFail) {
            EXPECT_EQ(files::reasonOf(failed.result.filesError), c.reason);
            EXPECT_FALSE(fs::exists(copy));
        } else {
            EXPECT_EQ(failed.result.error, "The message could not be written in \u201c" + cache.string() +
                                               "\u201d: " + c.reason + ".");
            EXPECT_EQ(readAll(copy), "a,b\n1,2\n");
            EXPECT_EQ(readAll(beside), "a,b\n1,2\n");
        }
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }

    // The recording service writes no message: the files are in place when it is given it.
    fs::remove(copy);
    host::RecordingMailService recording;
    sent = sendWithCopy(recording);
    ASSERT_EQ(recording.sent.size(), 1u);
    EXPECT_TRUE(sent.result.written);
    EXPECT_EQ(readAll(copy), "a,b\n1,2\n");
    sent = sendWithCopy(recording, Fault{Kind::sync, 1, EIO});
    EXPECT_EQ(recording.sent.size(), 1u);
    EXPECT_EQ(sent.result.filesError, std::errc::io_error);
}

// The launcher on a PATH of fake xdg-mime and xdg-open scripts that log how they were called.
struct Launch : ::testing::Test {
    fs::path folder = fs::path(testing::TempDir()) / ("launch-" + std::to_string(::getpid()));
    fs::path bin = folder / "bin";
    std::string pathBefore = std::getenv("PATH") ? std::getenv("PATH") : "";
    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(bin);
    }
    void TearDown() override {
        ::setenv("PATH", pathBefore.c_str(), 1);
        fs::remove_all(folder);
    }
    void script(const std::string& name, const std::string& body) {
        const fs::path file = bin / name;
        std::ofstream(file) << "#!/bin/sh\n" << body;
        ::chmod(file.c_str(), 0755);
    }
    // xdg-mime answers `program` for the type (`plain` for text/plain); xdg-open ends with `status`,
    // or runs on (a program kept open in the launcher's foreground) when status is negative.
    void fakes(const std::string& program, const std::string& plain, int status, bool withOpen = true) {
        script("xdg-mime", "echo \"$*\" >> '" + (folder / "mime.log").string() +
                               "'\n"
                               "if [ \"$1 $2\" = \"query filetype\" ]; then echo 'application/x-made-up; "
                               "charset=binary'; exit 0; fi\n"
                               "if [ \"$3\" = text/plain ]; then echo '" +
                               plain + "'; else echo '" + program + "'; fi\n");
        if (withOpen)
            script("xdg-open", "echo \"$*\" >> '" + (folder / "open.log").string() + "'\n" +
                                   (status < 0 ? std::string("exec /bin/sleep 5\n")
                                               : "exit " + std::to_string(status) + "\n"));
        ::setenv("PATH", bin.c_str(), 1);
    }
};

TEST_F(Launch, TheProgramIsFoundFirstAndTheLaunchersAnswerDecides) {
    struct Case {
        const char* name;
        std::string target, program, plain;
        int status;
        bool withOpen;
        bool opened;
        const char* reason; // part of it
        const char* asked;  // the type xdg-mime was asked about first
        bool launched;      // xdg-open ran
    };
    const Case cases[] = {
        {"a message with a mail program", "/tmp/m.eml", "mail.desktop", "", 0, true, true, "",
         "query default message/rfc822", true},
        {"no mail program: xdg-open is never run", "/tmp/m.eml", "", "", 0, true, false,
         "no program is set up for message/rfc822", "query default message/rfc822", false},
        {"a CSV with only a text editor", "/tmp/d.csv", "", "editor.desktop", 0, true, true, "",
         "query default text/csv", true},
        {"a URL by its scheme", "mailto:help@example.org", "mail.desktop", "", 0, true, true, "",
         "query default x-scheme-handler/mailto", true},
        {"an unknown type is read from the file", "/tmp/blob", "viewer.desktop", "", 0, true, true, "",
         "query filetype /tmp/blob", true},
        {"the launcher finds nothing", "/tmp/d.pdf", "viewer.desktop", "", 3, true, false,
         "no program was found", "", true},
        {"the program fails", "/tmp/d.pdf", "viewer.desktop", "", 4, true, false, "could not open it", "",
         true},
        {"the program keeps the launcher waiting", "/tmp/d.pdf", "viewer.desktop", "", -1, true, true, "", "",
         true},
        {"no xdg-open at all", "/tmp/d.pdf", "viewer.desktop", "", 0, false, false,
         "xdg-open is not installed", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(bin);
        fs::create_directories(bin);
        fs::remove(folder / "mime.log");
        fs::remove(folder / "open.log");
        fakes(c.program, c.plain, c.status, c.withOpen);
        // A short wait where the program runs on; the others end at once however long it is.
        const host::XdgLauncher launcher(c.status < 0 ? 0.3 : 60);
        const host::LaunchResult result = launcher.openNow(c.target);
        EXPECT_EQ(result.opened, c.opened);
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
        if (*c.asked) {
            EXPECT_EQ(readAll(folder / "mime.log").substr(0, std::string(c.asked).size()), c.asked);
        }
        EXPECT_EQ(readAll(folder / "open.log"), c.launched ? c.target + "\n" : "");
    }
}

TEST_F(Launch, TheAnswerComesBackOnTheMainQueue) {
    fakes("", "", 0);
    dispatch::setMainThread();
    host::XdgLauncher launcher;
    std::optional<host::LaunchResult> answer;
    launcher.open("/tmp/m.eml", [&](const host::LaunchResult& result) {
        EXPECT_TRUE(dispatch::isMainThread());
        answer = result;
    });
    ASSERT_TRUE(dispatch::runUntil([&] { return answer.has_value(); }, 60));
    EXPECT_FALSE(answer->opened);
}

TEST(Print, WithNoPrinterTheJobFailsAndAFileJobPrints) {
    host::QtPrintService printing;
    bool drew = false;
    host::PrintJob job;
    job.draw = [&](gfx::Context& ctx) {
        drew = true;
        ctx.beginPage();
        ctx.fillRect({10, 10, 100, 100});
        ctx.endPage();
    };
    if (printing.printers().empty()) {
        EXPECT_FALSE(printing.print(job));
        EXPECT_FALSE(drew);
    }
    auto file = fs::path(testing::TempDir()) / ("print-" + std::to_string(::getpid()) + ".pdf");
    job.options.outputFile = file.string();
    EXPECT_TRUE(printing.print(job));
    EXPECT_TRUE(drew);
    EXPECT_GT(fs::file_size(file), 0u);
    fs::remove(file);
}

} // namespace
