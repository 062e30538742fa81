// The About tab: its labels for a pinned version and clock, the README buttons, mail only where the
// build names addresses, what a mail result tells the user, and the pad and phone layouts.
#include "app/AboutViewController.h"
#include "common/ShareAlerts.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Environment.h"
#include "platform/ui/TextField.h"
#include "tests/RenderChecks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace ui;

// 2031-06-01T12:00:00Z.
constexpr double kJune2031 = 1938081600;
// 2030-12-31T23:30:00Z: already 2031 in Tokyo.
constexpr double kNewYearsEveUtc = 1924990200;

// Sets TZ for the object's lifetime and puts back the earlier value, or unsets it if there was
// none, so the local-time tests below cannot change the zone seen by later tests.
struct ScopedTimeZone {
    std::string old;
    bool had;
    explicit ScopedTimeZone(const char* zone) {
        const char* o = std::getenv("TZ");
        had = o != nullptr;
        old = o ? o : "";
        setenv("TZ", zone, 1);
        // tzset makes the C library read TZ again; without it, local-time conversions can keep
        // using the zone they had already loaded.
        tzset();
    }
    ~ScopedTimeZone() {
        // had tells an unset TZ apart from one set to an empty string, so the destructor restores
        // the exact earlier state.
        if (had)
            setenv("TZ", old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
};

// Hands nothing to a mail program: the message stays where it was written.
struct SavingMail : host::RecordingMailService {
    // Its answer matches the "saved, nothing took it" case below: written, taken by no mail
    // program, left at that path, and with no error text.
    SavingMail() { answer = {true, false, "/home/user/Ovrida/message.eml", ""}; }
};

// Each test builds the About screen through show, which can be called more than once in a test.
// Each call gets a fresh host, driver and controller but shares the recording launcher and mail
// service.
struct About : ::testing::Test {
    std::unique_ptr<host::HeadlessHost> host;
    std::unique_ptr<Driver> driver;
    host::RecordingLauncher launcher;
    SavingMail mail;
    std::shared_ptr<AboutViewController> about;
    // Copied when the fixture is built, before SetUp changes the version and tests change the
    // resources folder, so TearDown can restore the shared Environment.
    Environment saved = Environment::shared();

    std::filesystem::path folder;
    void SetUp() override {
        Environment::shared().version = "7.3.1";
        std::string pattern = (std::filesystem::temp_directory_path() / "ovrida-about-XXXXXX").string();
        // mkdtemp fills in the X's of the buffer in place and creates the folder. That is why
        // pattern is a mutable string and why each test gets its own scratch folder.
        folder = ::mkdtemp(pattern.data());
        // Points the defaults at the scratch folder, so values the screen stores, such as a
        // last-used folder, stay within this test.
        foundation::UserDefaults::setStandardPath((folder / "defaults.json").string());
    }
    void TearDown() override {
        // The driver was built on the host's window, so it goes before the host.
        driver.reset();
        host.reset();
        Environment::shared() = saved;
        foundation::UserDefaults::setStandardPath("");
        std::filesystem::remove_all(folder);
    }
    void show(const AboutViewController::Contacts& contacts = {}, const std::string& nib = {},
              double now = kJune2031, Size size = {1024, 768},
              UserInterfaceIdiom idiom = UserInterfaceIdiom::Pad) {
        // Drops the old driver before the host it refers to is replaced by a new one.
        driver.reset();
        host = std::make_unique<host::HeadlessHost>(size, idiom);
        driver = std::make_unique<Driver>(host->window(), *host);
        about = std::make_shared<AboutViewController>(
            launcher, mail, nib, [now] { return now; }, contacts);
        host->window().setRootViewController(about);
        // Runs pending work so layout and label texts are in place before the test reads them.
        host->drain();
    }
    bool visible(const std::string& identifier) {
        View* v = about->view().viewWithIdentifier(identifier);
        // A view that is absent counts as not visible, the same as one that is hidden.
        return v && !v->isHidden();
    }
};

TEST_F(About, LabelsShowTheVersionAndTheYearOfTheClock) {
    show();
    EXPECT_EQ(about->labelTitle().text(), "Ovrida");
    EXPECT_EQ(about->labelVersion().text(), "Version 7.3.1");
    EXPECT_EQ(about->labelCopyright().text(), "Copyright © 2031 the Ovrida authors");
    EXPECT_FALSE(about->labelAboutQV().text().empty());
    const std::string& bio = about->labelBio().text();
    EXPECT_EQ(bio.substr(bio.size() - 7), "README.");
    {
        // kNewYearsEveUtc is 23:30 on 31 December 2030 in UTC. Tokyo is UTC+9, so there it is
        // 08:30 on 1 January 2031 and the year shown is 2031, while in UTC it stays 2030.
        ScopedTimeZone tokyo("Asia/Tokyo");
        show({}, {}, kNewYearsEveUtc);
        EXPECT_EQ(about->labelCopyright().text(), "Copyright © 2031 the Ovrida authors");
    }
    {
        ScopedTimeZone utc("UTC");
        show({}, {}, kNewYearsEveUtc);
        EXPECT_EQ(about->labelCopyright().text(), "Copyright © 2030 the Ovrida authors");
    }
}

TEST_F(About, HomeAndSupportPageOpenTheReadme) {
    show();
    driver->tap("buttonHome");
    driver->tap("buttonSupportPage");
    const std::string readme = AboutViewController::readmePath();
    // Each tap opens the README once, so two taps record the same path twice, in tap order.
    EXPECT_EQ(launcher.opened, (std::vector<std::string>{readme, readme}));
    EXPECT_TRUE(std::filesystem::path(readme).is_absolute());
    EXPECT_EQ(std::filesystem::path(readme).filename(), "README.md");
    EXPECT_EQ(std::filesystem::path(readme).parent_path(),
              std::filesystem::absolute(Environment::shared().resourcesFolder));
}

TEST_F(About, AReadmeNoProgramOpensIsSaidWithWhereItIsAndCanBeSaved) {
    Environment::shared().resourcesFolder = (folder / "resources").string();
    std::filesystem::create_directories(folder / "resources");
    std::ofstream(folder / "resources" / "README.md") << "# Ovrida\n";
    show();
    // Set after show, so only the tap below meets the failing launcher.
    launcher.answer = {false, "no program is set up for text/markdown"};
    driver->tap("buttonHome");
    host->drain();
    const std::string readme = AboutViewController::readmePath();
    auto* alert = dynamic_cast<AlertController*>(about->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Not Opened");
    EXPECT_EQ(alert->message(),
              "No program opened \u201cREADME.md\u201d: no program is set up for text/markdown. "
              "The file is at:\n" +
                  readme);
    ASSERT_NE(driver->tapText("Save\u2026"), nullptr);
    // The save dialog comes up asynchronously, so the test waits until its path field takes the
    // keyboard before typing.
    ASSERT_TRUE(host->runUntil([&] {
        auto* field = dynamic_cast<TextField*>(driver->find("fieldPath"));
        return field && field->isFirstResponder();
    }));
    // The copy keeps the file's own name, proposed in the folder used last.
    EXPECT_EQ(std::filesystem::path(driver->text("fieldPath")).filename(), "README.md");
    // A name unlike the proposed one shows the file is written where the user typed, not where it
    // was proposed.
    const std::string copy = (folder / "Read me first.md").string();
    ASSERT_TRUE(driver->type(copy));
    ASSERT_TRUE(driver->pressReturn());
    host->drain();
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(bytes(copy), "# Ovrida\n");
    // Once the copy is saved, the alert goes away by itself.
    EXPECT_TRUE(host->runUntil([&] { return about->presentedViewController() == nullptr; }));
}

TEST_F(About, WithoutAddressesNoMailIsOfferedAndTheGapCloses) {
    show();
    for (const char* hidden : {"labelSupport", "buttonSupport", "labelFeedback", "buttonFeedback"})
        EXPECT_FALSE(visible(hidden)) << hidden;
    EXPECT_TRUE(visible("buttonSupportPage"));
    // The copyright follows the support page button directly, one section gap below it.
    View* page = about->view().viewWithIdentifier("buttonSupportPage");
    // The gap is exactly 28 points, within floating-point rounding, with nothing between the two
    // views.
    EXPECT_NEAR(about->labelCopyright().frame().origin.y, page->frame().maxY() + 28, 1e-9);
    // The store and the related app have no place here.
    for (const char* gone : {"buttonReview", "labelReview", "btnReview", "labelRelatedApp",
                             "labelRelatedAppName", "viewRelatedApp", "imageRelatedApp", "shopRelatedApp"})
        EXPECT_EQ(about->view().viewWithIdentifier(gone), nullptr) << gone;
    EXPECT_TRUE(mail.sent.empty());
    driver->saveScreenshot(renderChecks::scratchPath("about-as-built.png"));
}

TEST_F(About, WithAddressesTheMailButtonsWriteToThem) {
    show({"help@example.org", "ideas@example.org"});
    EXPECT_EQ(about->labelSupport().text(), "For help with Ovrida please see our support page or email us:");
    EXPECT_EQ(about->labelFeedback().text(), "Please send feedback and feature requests to us at:");
    for (const char* shown : {"labelSupport", "buttonSupport", "labelFeedback", "buttonFeedback"})
        EXPECT_TRUE(visible(shown)) << shown;
    // Handed over to a mail program, so neither tap should leave an alert.
    mail.answer = {true, true, "/tmp/m.eml", ""};
    driver->tap("buttonSupport");
    driver->tap("buttonFeedback");
    ASSERT_EQ(mail.sent.size(), 2u);
    EXPECT_EQ(mail.sent[0].subject, "Ovrida 7.3.1");
    EXPECT_EQ(mail.sent[0].to, std::vector<std::string>{"help@example.org"});
    EXPECT_EQ(mail.sent[0].title, "Support");
    EXPECT_EQ(mail.sent[1].to, std::vector<std::string>{"ideas@example.org"});
    EXPECT_EQ(mail.sent[1].title, "Feedback");
    EXPECT_EQ(about->presentedViewController(), nullptr); // a mail program took both
}

TEST_F(About, WhatBecameOfTheMessageIsTold) {
    struct Case {
        const char* name;
        host::MailResult result;
        const char* title; // nullptr: no alert
        std::string message;
        std::vector<std::string> actions;
    };
    const Case cases[] = {
        {"saved, nothing took it",
         {true, false, "/home/user/Ovrida/message.eml", ""},
         "Message Saved",
         "No mail program took the message. It was saved as:\n/home/user/Ovrida/message.eml",
         {"OK", "Save\u2026"}},
        {"could not be written",
         {false, false, "", "The disk is full."},
         "Mail Failed",
         "The disk is full.",
         {"OK"}},
        {"handed over", {true, true, "/tmp/x.eml", ""}, nullptr, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only a support address is given. show also builds a fresh controller, so no alert from
        // the previous case remains presented.
        show({"help@example.org", ""});
        mail.answer = c.result;
        driver->tap("buttonSupport");
        auto* alert = dynamic_cast<AlertController*>(about->presentedViewController());
        if (!c.title) {
            EXPECT_EQ(alert, nullptr);
            continue;
        }
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), c.message);
        std::vector<std::string> actions;
        for (const auto& action : alert->actions())
            actions.push_back(action.title);
        EXPECT_EQ(actions, c.actions);
        // The alert's dismissal is not immediate, so the test waits for the host to go idle before
        // checking that nothing is presented.
        driver->tapText("OK");
        host->waitUntilIdle();
        EXPECT_EQ(about->presentedViewController(), nullptr);
    }
}

TEST_F(About, PadAndPhoneLayoutsByIdiomOrByName) {
    struct Case {
        const char* name;
        std::string nib;
        Size screen;
        UserInterfaceIdiom idiom;
        const char* expected;
        // Each phone-layout expectation is the screen width less 40 (375 gives 335, 1024 gives
        // 984, 667 gives 627). The pad layout gives 540 on a pad and 295 on a 375-wide phone.
        double column; // the width of the text column
    };
    const Case cases[] = {
        {"a pad", "", {1024, 768}, UserInterfaceIdiom::Pad, "pad", 540},
        {"a phone", "", {375, 667}, UserInterfaceIdiom::Phone, "phone", 335},
        {"the phone layout asked for on a pad", "phone", {1024, 768}, UserInterfaceIdiom::Pad, "phone", 984},
        {"the pad layout asked for on a phone", "pad", {375, 667}, UserInterfaceIdiom::Phone, "pad", 295},
        {"a phone on its side", "", {667, 375}, UserInterfaceIdiom::Phone, "phone", 627},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show({"help@example.org", "ideas@example.org"}, c.nib, kJune2031, c.screen, c.idiom);
        EXPECT_EQ(about->nibName(), c.expected);
        EXPECT_EQ(about->labelBio().frame().size.width, c.column);
        // The title font is 34 points in the pad layout and 28 in the phone layout, whatever the
        // device.
        EXPECT_EQ(about->labelTitle().font().size(), c.expected == std::string("pad") ? 34 : 28);
        // Every shown item inside the screen's width, one below the other, none overlapping.
        auto* scroll = dynamic_cast<ScrollView*>(&about->view());
        ASSERT_TRUE(scroll);
        // Only visible subviews with an identifier are checked, in the order the scroll view holds
        // them. Each must start no higher than the previous one's bottom, so the order itself is
        // under test.
        double bottom = 0;
        for (const auto& v : scroll->subviews()) {
            if (v->isHidden() || v->identifier().empty())
                continue;
            SCOPED_TRACE(v->identifier());
            EXPECT_GE(v->frame().origin.x, 0);
            EXPECT_LE(v->frame().maxX(), c.screen.width);
            EXPECT_GE(v->frame().origin.y, bottom);
            bottom = v->frame().maxY();
        }
        // All of it can be scrolled into view.
        EXPECT_GE(scroll->contentSize().height, bottom);
        // Names such as about-pad-1024.png and about-phone-667.png keep each of the five cases'
        // screenshots apart.
        driver->saveScreenshot(renderChecks::scratchPath(std::string("about-") + c.expected + "-" +
                                                         std::to_string(int(c.screen.width)) + ".png"));
    }
}

} // namespace
