// The app in its real window on a virtual X display, wired as the program wires it, driven by keys and
// mouse events synthesised through Qt's own input path; what every window test shares. Each test runs
// in a process and on a display of its own (see on-virtual-display).
#pragma once

#include "analysis/AnalysisScreens.h"
#include "analysis/VariableDetailViewController.h"
#include "app/HelpTip.h"
#include "model/Model.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/host/DesktopHost.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ViewController.h"
#include "program/MainStoryboard.h"
#include "program/OvridaAppDelegate.h"
#include "program/Program.h"
#include "tests/app/WorkspaceFile.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace window_test {

inline QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "window_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the fonts and the drawing backend outlive it at exit. Qt's widgets too, as the
    // program has them: the file dialogs are widgets.
    static auto* app = new QApplication(argc, argv);
    return *app;
}

inline bool onXServer() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform && std::string(platform) == "xcb";
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A variable's page under `controller` (in a navigation stack or a pager) whose figures are in: its Share
// is enabled once they are.
inline bool variablePageHasFigures(ui::ViewController& controller) {
    if (auto* page = dynamic_cast<VariableDetailViewController*>(&controller))
        return page->shareItem() && page->shareItem()->isEnabled();
    if (auto* nav = dynamic_cast<ui::NavigationController*>(&controller))
        return nav->topViewController() && variablePageHasFigures(*nav->topViewController());
    for (const auto& child : controller.childViewControllers())
        if (variablePageHasFigures(*child))
            return true;
    return false;
}

class AppWindow : public ::testing::Test {
  public:
    void SetUp() override {
        if (!onXServer())
            GTEST_SKIP() << "needs an X server (ctest runs it on one of its own through on-virtual-display)";
        application();
        std::string pattern = (std::filesystem::temp_directory_path() / "ovrida-window-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        documents = (std::filesystem::path(folder) / "Documents").string();
        std::filesystem::create_directories(documents);
        foundation::UserDefaults::setStandardPath((std::filesystem::path(folder) / "defaults.json").string());
        foundation::setCurrentLocale("en_US");
        saved = ui::Environment::shared();
        ui::Environment::shared().documentsFolder = documents;
        ui::Environment::shared().resourcesFolder = std::string(OVRIDA_BUILD_DIR) + "/resources";
        Model::setResourcesFolder(ui::Environment::shared().resourcesFolder);
        // The tips have been seen: they would stand over the screens.
        for (const char* tip : {"import", "newVariable", "browse", "edit"})
            for (int i = 0; i < 2; ++i)
                incrementTimesSeenHelpKey(tip);
        registerAnalysisScreens();
        pictures = std::string(OVRIDA_BUILD_DIR) + "/desktop-window";
        std::filesystem::create_directories(pictures);
    }

    void TearDown() override {
        if (folder.empty())
            return;
        stop();
        Model::setStoreErrorHandler(nullptr);
        foundation::UserDefaults::setStandardPath("");
        ui::Environment::shared() = saved;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // Starts the app in a window of `size` as the program does, shown and drawn once.
    void start(gfx::Size size = {1024, 768}, bool phone = false) {
        host_ = std::make_unique<host::DesktopHost>(desktopWindowOptions(size, phone));
        delegate_ = std::make_unique<OvridaAppDelegate>();
        assembleDesktopApplication(*delegate_, *host_);
        driver_ = std::make_unique<ui::Driver>(host_->window(), *host_);
        host_->show();
        ASSERT_TRUE(until([&] { return window()->isExposed(); }, 30)) << "the window was never shown";
        settle();
    }

    // The program's end, as after its loop: the delegate saves, the screens go, the stores close.
    void stop() {
        if (!host_)
            return;
        delegate_->applicationWillTerminate();
        host_->window().setRootViewController(nullptr);
        Model::sharedModel().closeStores();
        driver_.reset();
        delegate_.reset();
        host_.reset();
    }

    host::DesktopHost& host() { return *host_; }
    OvridaAppDelegate& delegate() { return *delegate_; }
    ui::Driver& driver() { return *driver_; }
    QWindow* window() const { return static_cast<QWindow*>(host_->nativeWindow()); }
    ui::TabBarController& tabs() { return *delegate_->tabBarController(); }
    // The front-most presented controller (an alert, a sheet, a popover), or null.
    ui::ViewController* front() { return tabs().frontmostPresentedViewController(); }
    ui::View* find(const std::string& identifier) const { return driver_->find(identifier); }
    ui::View* findText(const std::string& text) const { return driver_->findByText(text); }
    std::string doc(const std::string& name) const {
        return (std::filesystem::path(documents) / name).string();
    }

    // --- waiting: the loop runs (events, the main queue, timers) until the condition holds
    bool until(const std::function<bool()>& condition, double seconds = 10) {
        return host_->runUntil(condition, seconds);
    }
    // Until no timer, animation or queued work is left.
    void settle() { host_->waitUntilIdle(10); }

    // --- input, through Qt's input path as the X server's would come
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window(), key, modifiers);
        settle();
    }
    // Each character as its key (ASCII text).
    void type(const std::string& text) {
        for (char c : text)
            QTest::keyClick(window(), c);
        settle();
    }
    void click(ui::Point p, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(window(), button, modifiers, QPoint(int(p.x), int(p.y)));
        settle();
    }
    void click(const ui::View& v, Qt::MouseButton button = Qt::LeftButton) { click(middle(v), button); }
    void rightClick(ui::Point p) { click(p, Qt::RightButton); }
    void rightClick(const ui::View& v) { click(middle(v), Qt::RightButton); }
    void doubleClick(ui::Point p) {
        QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(int(p.x), int(p.y)));
        settle();
    }
    void doubleClick(const ui::View& v) { doubleClick(middle(v)); }
    // Wheel notches at a point: positive turns towards the content's end (down, or right with shift).
    void wheel(ui::Point p, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPointF at(p.x, p.y);
        QWheelEvent e(at, window()->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window(), &e);
        settle();
    }
    // A new window size, as the user drags the window's edge; answers once the views have it.
    bool resize(int width, int height) {
        window()->resize(width, height);
        return until(
            [&] {
                return host_->window().bounds().size == gfx::Size{double(width), double(height)};
            },
            10);
    }

    static ui::Point middle(const ui::View& v) {
        const ui::Rect r = v.convertRectToView(v.bounds(), nullptr);
        return {r.midX(), r.midY()};
    }
    static ui::Rect inWindow(const ui::View& v) { return v.convertRectToView(v.bounds(), nullptr); }

    // --- pictures: the window as the X server shows it, kept under build/desktop-window/ when named
    QImage grab() const {
        return window()
            ->screen()
            ->grabWindow(window()->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // Once the app is idle and its last frame has reached the server.
    QImage shot(const std::string& keepAs = "") {
        settle();
        host_->advance(0.2);
        QImage image = grab();
        if (!keepAs.empty())
            keep(image, keepAs);
        return image;
    }
    void keep(const QImage& image, const std::string& name) const {
        {
            const std::string file = pictures + "/" + name;
            image.save(QString::fromStdString(file));
            std::cout << "picture: " << file << "\n";
        }
    }

    // --- workspaces
    // A workspace in the documents folder with these columns and rows, opened as a click on it would, with
    // Browse shown.
    void openWorkspace(const std::string& name, const std::vector<std::string>& columns,
                       const std::vector<std::vector<std::string>>& rows) {
        makeWorkspaceFile(doc(name), columns, rows);
        delegate_->applicationOpenURL(doc(name), {});
        ASSERT_TRUE(until([&] { return tabs().selectedIndex() == 1; })) << "Browse was not shown";
        settle();
    }

    // The variable's page, as Ctrl+3 and a click on its row in the Variables list open it, with its figures.
    void openVariablePage(const std::string& variable) {
        press(Qt::Key_3, Qt::ControlModifier);
        ui::View* row = findText(variable);
        ASSERT_NE(row, nullptr) << variable << " is not listed";
        click(*row);
        ASSERT_TRUE(until([&] { return variablePageHasFigures(*tabs().selectedViewController()); }, 30))
            << "the variable's page did not open with its figures";
        settle();
    }

    std::string folder, documents, pictures;

  private:
    ui::Environment saved;
    std::unique_ptr<host::DesktopHost> host_;
    std::unique_ptr<OvridaAppDelegate> delegate_;
    std::unique_ptr<ui::Driver> driver_;
};

} // namespace window_test
