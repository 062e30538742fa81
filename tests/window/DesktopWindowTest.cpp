// The app's real window on an X server (a virtual one of its own): pictures taken from the server
// and checked by what the view tree says should be where, never against a stored picture. Every text
// shown has ink of its colour inside its frame, as wide as its laid-out text; the bars show their
// colours; empty cells show no ink; the Browse grid's borders lie on its column edges. A dropped file,
// a real click on Create, the import, and the window's close are on the road; then the program itself
// starts on the display with a file named on its command line.
#include "tests/window/AppWindow.h"
#include "tests/window/WindowPictures.h"

#include "app/BrowseGridCells.h"
#include "app/BrowseViewController.h"
#include "app/FilesViewController.h"
#include "app/NewFileViewController.h"
#include "controls/CMPopTipView.h"
#include "platform/graphics/Output.h"

#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

extern char** environ;

namespace {

using namespace window_test;

using DesktopWindow = AppWindow;

const std::string kSurvey = "Age,Group,Note\n34,Control,\n51,Treated,seen twice\n28,Control,\n";

TEST_F(DesktopWindow, TheAppsWindowShowsWhatItsViewsSayFromStartToImportToClose) {
    writeFile(doc("waiting.csv"), "a\n1\n");
    const std::string dropped = (fs::path(folder) / "survey.csv").string();
    writeFile(dropped, kSurvey);

    start({1024, 768});
    auto& files = *delegate().filesViewController();
    // Drawn once the server shows the tab bar's colour.
    QImage shot;
    ASSERT_TRUE(until(
        [&] {
            shot = grab();
            return distance(at(shot, 3, shot.height() - 3), rgbOf(ui::Color::gray(0.95))) <= 2;
        },
        30));
    shot = this->shot("workspaces.png");

    // The window is its size and not blank.
    EXPECT_EQ(shot.width(), 1024);
    EXPECT_EQ(shot.height(), 768);
    std::map<QRgb, int> colours;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
            ++colours[shot.pixel(x, y)];
    EXPECT_GT(colours.size(), 20u);
    // Every text on the screen, the four captions and the five tab titles among them.
    const auto checked = checkTexts(shot, host().window());
    for (const char* text :
         {"Enter Data Manually", "Open Example", "Open Existing Workspace", "Import Data Files", "Workspaces",
          "Browse", "Variables", "Analysis", "About", "waiting.csv", "example.ov"})
        EXPECT_TRUE(holds(checked, text)) << text << " was not among " << ::testing::PrintToString(checked);

    // A file dropped on the window: its sheet.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped))});
    QDropEvent drop({500, 400}, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window(), &drop);
    ASSERT_TRUE(until(
        [&] { return files.presentedViewController() != nullptr && !delegate().copyingHandOvers(); }, 30));
    settle();
    auto& sheetNav = dynamic_cast<ui::NavigationController&>(*files.presentedViewController());
    EXPECT_NE(dynamic_cast<NewFileViewController*>(sheetNav.viewControllers().front().get()), nullptr);
    shot = this->shot("sheet.png");
    const auto onSheet = checkTexts(shot, sheetNav.view());
    EXPECT_TRUE(holds(onSheet, "Create")) << ::testing::PrintToString(onSheet);

    // A real click on Create; the import; Browse with the file's cells.
    ui::View* create = find("buttonCreate");
    ASSERT_NE(create, nullptr);
    click(*create);
    ASSERT_TRUE(until([&] { return tabs().selectedIndex() == 1u && !files.presentedViewController(); }, 60));
    shot = this->shot("browse.png");
    auto& browse = *delegate().browseViewController();
    EXPECT_LE(distance(at(shot, 3, 3), rgbOf(ui::Color::gray(0.9))), 2) << describe(at(shot, 3, 3));
    EXPECT_LE(distance(at(shot, 3, 765), rgbOf(ui::Color::gray(0.95))), 2) << describe(at(shot, 3, 765));
    const auto onBrowse = checkTexts(shot, browse.view());
    for (const char* text :
         {"Age", "Group", "Note", "34", "Control", "51", "Treated", "seen twice", "1", "2", "3"})
        EXPECT_TRUE(holds(onBrowse, text)) << text << " was not among " << ::testing::PrintToString(onBrowse);
    // Empty cells show no ink inside their borders, and the borders (grey 0.8) lie on the column edges.
    ui::CollectionView& grid = browse.collectionView();
    grid.layoutIfNeeded();
    int emptyCells = 0, edges = 0;
    for (int s = 1; s < grid.numberOfSections(); ++s)
        for (int i = 1; i < grid.numberOfItemsInSection(s); ++i) {
            auto* cell = grid.cellForItemAtIndexPath({s, i});
            auto frame = cell ? wholeInWindow(*cell) : std::nullopt;
            if (!frame)
                continue;
            const Box inside =
                boxOf({frame->minX() + 2, frame->minY() + 2, frame->width() - 4, frame->height() - 4}, shot);
            ui::View* label = cell->viewWithIdentifier("label");
            if (label && label->displayedText().empty()) {
                ++emptyCells;
                const Rgb background = backgroundOf(shot, inside);
                EXPECT_EQ(inkIn(shot, inside, background, {0, 0, 0}).pixels, 0)
                    << "an empty cell at " << s << "," << i;
            }
            // The column's right edge, half way down the cell.
            const int x = int(std::lround(frame->maxX())) - 1, y = int(frame->midY());
            const Rgb border = rgbOf(ui::Color::gray(0.8));
            if (distance(at(shot, x, y), border) <= 3 || distance(at(shot, x + 1, y), border) <= 3)
                ++edges;
            else
                ADD_FAILURE() << "no border at the right edge x " << x << " of " << s << "," << i << ": "
                              << describe(at(shot, x, y)) << describe(at(shot, x + 1, y));
        }
    EXPECT_GT(emptyCells, 0);
    EXPECT_GT(edges, 0);

    // Closing the window ends the loop with 0, and the workspace is on disk.
    QTimer::singleShot(0, window(), [w = window()] { w->close(); });
    EXPECT_EQ(host().exec(), 0);
    stop();
    EXPECT_TRUE(fs::exists(doc("survey.ov")));
    EXPECT_EQ(readAll(dropped), kSurvey);
}

// The program as `./run` starts it, on the same display, with a file named on its command line.
// A first start shows the Workspaces tab's two help bubbles; the window's first resize event, at the size
// it was made with, dismissed the one on importing data before it was ever seen.
TEST_F(DesktopWindow, AFirstStartShowsBothWorkspacesTips) {
    Model::resetTimesSeenHelp();
    start();
    auto* files = dynamic_cast<FilesViewController*>(tabs().viewControllers()[0].get());
    ASSERT_NE(files, nullptr);
    const QImage picture = shot("first-start-tips.png");
    for (CMPopTipView* tip : {files->ptExample(), files->ptv()}) {
        ASSERT_NE(tip, nullptr);
        EXPECT_NE(tip->window(), nullptr) << (tip->title() ? *tip->title() : *tip->message()) << " is gone";
        // The bubble's light blue, inside its edge.
        const ui::Rect bubble = tip->convertRectToView(tip->bubbleFrame(), nullptr);
        const QColor fill = picture.pixelColor(int(bubble.minX()) + 4, int(bubble.midY()));
        EXPECT_GT(fill.blue(), fill.red() + 40)
            << "no bubble drawn at " << bubble.minX() << ", " << bubble.midY();
    }
}

TEST_F(DesktopWindow, TheProgramStartsOnTheDisplayWithTheSheetOfItsFile) {
    const std::string csv = (fs::path(folder) / "named.csv").string();
    writeFile(csv, kSurvey);
    // Where the sheet's texts stand, from the same screens laid out here.
    std::vector<ShownText> expected;
    {
        start({1024, 768});
        delegate().handOver(csv, "command line");
        auto& files = *delegate().filesViewController();
        ASSERT_TRUE(
            until([&] { return files.presentedViewController() && !delegate().copyingHandOvers(); }, 30));
        settle();
        collectTexts(files.presentedViewController()->view(), expected);
        stop();
    }
    fs::remove_all(documents);
    ASSERT_FALSE(expected.empty());

    std::vector<std::string> arguments{OVRIDA_PROGRAM, "--documents", documents, csv};
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // This environment (the display, the sanitizers' options) with a home of its own.
    std::map<std::string, std::string> variables;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (const size_t eq = entry.find('='); eq != std::string::npos)
            variables[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    variables["QT_QPA_PLATFORM"] = "xcb";
    variables["HOME"] = folder;
    variables["XDG_CONFIG_HOME"] = folder + "/config";
    std::vector<std::string> env;
    env.reserve(variables.size());
    for (const auto& [key, value] : variables)
        env.push_back(key + "=" + value);
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, OVRIDA_PROGRAM, nullptr, nullptr, argv.data(), envp.data()), 0);

    // The window stands at the screen's top left, 1024 x 768 (the root beyond it is black). Wait until
    // each of the sheet's texts has ink of its colour where the layout puts it (the inspection's label
    // comes a moment later).
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage shot;
    std::vector<Rgb> beyond; // right of and below the window's edge, then just inside it
    auto inkOf = [&](const ShownText& t, Rgb& background) {
        const Box box = boxOf(t.frame, shot);
        background = box.empty() ? Rgb{} : backgroundOf(shot, box);
        return box.empty() ? Ink{} : inkIn(shot, box, background, t.colour);
    };
    auto everyTextShows = [&] {
        QImage whole = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        shot = whole.copy(0, 0, 1024, 768);
        beyond = {at(whole, 1024, 300), at(whole, 500, 768), at(whole, 1023, 300), at(whole, 500, 767)};
        for (const auto& t : expected) {
            Rgb background;
            const Ink ink = inkOf(t, background);
            if (ink.nearTextColour == 0 && distance(background, t.colour) >= 60)
                return false;
        }
        return true;
    };
    const bool appeared = dispatch::runUntil(everyTextShows, 60);
    keep(shot, "program-sheet.png");
    EXPECT_TRUE(appeared) << "the sheet's texts never all showed";
    ASSERT_EQ(beyond.size(), 4u);
    EXPECT_EQ(distance(beyond[0], {0, 0, 0}), 0) << describe(beyond[0]);
    EXPECT_EQ(distance(beyond[1], {0, 0, 0}), 0) << describe(beyond[1]);
    EXPECT_GT(distance(beyond[2], {0, 0, 0}), 100) << describe(beyond[2]);
    EXPECT_GT(distance(beyond[3], {0, 0, 0}), 100) << describe(beyond[3]);
    for (const auto& t : expected) {
        SCOPED_TRACE(t.text);
        Rgb background;
        const Ink ink = inkOf(t, background);
        if (distance(background, t.colour) < 60)
            continue;
        EXPECT_GT(ink.nearTextColour, 0);
        expectWidthOfItsText(ink, t);
    }
    bool titled = false;
    for (const auto& t : expected)
        titled = titled || t.text == "Create New Workspace";
    EXPECT_TRUE(titled);
    ::kill(child, SIGTERM);
    int status = -1;
    ASSERT_TRUE(dispatch::runUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 60));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readAll(csv), kSurvey);
}

} // namespace
