// The first window on a small screen or at a display scale: it fits the screen's free area, so that the
// tab bar and the bar's buttons are on the screen and answer the mouse. Each case runs on a virtual X
// display of its own size, started here before Qt's application (which reads the screen and the scale
// once).
#include "tests/window/AppWindow.h"
#include "tests/window/WindowPictures.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using namespace window_test;

// An X server of one screen of `geometry` ("1600x1200x24"), for the rest of the process: DISPLAY names it.
// It ends with the process (killed at exit, and by -terminate once its last client has gone).
bool startDisplay(const std::string& geometry) {
    int pipe[2];
    if (::pipe(pipe) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The reading end goes first: it may be the descriptor 3 that the writing end becomes.
    posix_spawn_file_actions_addclose(&actions, pipe[0]);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], 3);
    std::vector<std::string> arguments = {"Xvfb",   "-displayfd", "3",         "-screen", "0",
                                          geometry, "-br",        "-nolisten", "tcp",     "-terminate"};
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    static pid_t server = 0;
    const int spawned = posix_spawnp(&server, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
        ::close(pipe[0]);
        return false;
    }
    std::atexit([] {
        ::kill(server, SIGTERM);
        ::waitpid(server, nullptr, 0);
    });
    // The server writes its display number once it takes connections.
    std::string number;
    pollfd ready{pipe[0], POLLIN, 0};
    char c = 0;
    while (::poll(&ready, 1, 30000) == 1 && ::read(pipe[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(pipe[0]);
    if (number.empty())
        return false;
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

struct Screen {
    const char* name;
    const char* geometry; // of the X screen, in pixels
    const char* scale;    // QT_SCALE_FACTOR
    QSize window;         // the first window's size, in points
};

const Screen screens[] = {
    // 1024 x 768 at a scale of 2 would be 2048 x 1536 pixels: the window takes the screen's 800 x 600.
    {"Scale2On1600x1200", "1600x1200x24", "2", QSize(800, 600)},
    // Less than the window's least size: the least size gives way as well.
    {"Scale2On1280x1024", "1280x1024x24", "2", QSize(640, 512)},
    {"Scale1On1600x1200", "1600x1200x24", "1", QSize(1024, 768)},
};

class FirstWindow : public AppWindow, public ::testing::WithParamInterface<Screen> {
  public:
    void SetUp() override {
        if (!onXServer())
            GTEST_SKIP() << "needs an X server (ctest runs it on one of its own through on-virtual-display)";
        if (QGuiApplication::instance())
            GTEST_SKIP()
                << "Qt's application was started on another screen in this process (run this test alone)";
        ASSERT_TRUE(startDisplay(GetParam().geometry)) << "no X server of " << GetParam().geometry;
        qputenv("QT_SCALE_FACTOR", GetParam().scale);
        AppWindow::SetUp();
    }
};

TEST_P(FirstWindow, FitsTheScreenWithItsTabsAndBarButtonsWithinReach) {
    const Screen& screen = GetParam();
    start();
    const QRect free = window()->screen()->availableGeometry();
    EXPECT_EQ(window()->size(), screen.window)
        << "the window is " << window()->width() << " x " << window()->height();
    EXPECT_TRUE(free.contains(window()->frameGeometry()))
        << "the window at " << window()->frameGeometry().x() << ", " << window()->frameGeometry().y() << " ("
        << window()->width() << " x " << window()->height() << ") is not within the screen";
    EXPECT_EQ(host().window().bounds().size, gfx::Size(screen.window.width(), screen.window.height()));
    EXPECT_LE(window()->minimumSize().width(), screen.window.width());
    EXPECT_LE(window()->minimumSize().height(), screen.window.height());

    openWorkspace("ages.ov", {"Age", "Group"}, {{"34", "a"}, {"51", "b"}, {"28", "a"}});
    const ui::Rect bounds = host().window().bounds();
    auto inside = [&](const ui::Rect& r) {
        return r.minX() >= bounds.minX() && r.minY() >= bounds.minY() && r.maxX() <= bounds.maxX() &&
               r.maxY() <= bounds.maxY();
    };
    ASSERT_TRUE(wholeInWindow(tabs().tabBar()));
    EXPECT_TRUE(inside(inWindow(tabs().tabBar()))) << "the tab bar is off the window";
    ui::View* share = findText("Share");
    ASSERT_NE(share, nullptr);
    EXPECT_TRUE(inside(inWindow(*share))) << "Share is off the window";
    // The screen's picture at one pixel a point (every other pixel at a scale of 2), as texts are checked.
    const QImage picture =
        shot(std::string("first-window-") + screen.name + ".png")
            .scaled(int(bounds.width()), int(bounds.height()), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const auto checked = checkTexts(picture, tabs().tabBar());
    for (const char* title : {"Workspaces", "Browse", "Variables", "Analysis", "About"})
        EXPECT_TRUE(holds(checked, title)) << title << " is not shown whole";

    // Both answer the mouse where they are drawn.
    click(*share);
    EXPECT_TRUE(until([&] { return front() != nullptr; })) << "a click on Share showed nothing";
    press(Qt::Key_Escape);
    ASSERT_TRUE(until([&] { return front() == nullptr; }));
    ui::View* about = findText("About");
    ASSERT_NE(about, nullptr);
    click(*about);
    EXPECT_EQ(tabs().selectedIndex(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Screens, FirstWindow, ::testing::ValuesIn(screens),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
