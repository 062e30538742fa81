// The analysis screens' variable choosers at the pad's window sizes: their titles whole where the line has
// room, a long name cut only where two do not fit on one line, and the column pop-over as tall and as wide
// as its rows, where the window lets it be.
#include "tests/analysis/AnalysisRoad.h"

#include "analysis/CorrelationViewController.h"

namespace {

const std::string kLong = "Systolic blood pressure measured at the second visit of the season";
const std::string kLonger = "Diastolic blood pressure measured at the third visit of the season";

class VariableChoosers : public AnalysisRoad {
  protected:
    // A workspace of 30 numeric columns, two of them with long names and one of categories, opened as a
    // click on it in the Workspaces screen would.
    void openWideWorkspace() {
        std::vector<std::string> names = {"Height", kLong, kLonger, "Group"};
        for (int i = 1; names.size() < 30; ++i)
            names.push_back("Measure " + std::to_string(i));
        std::vector<std::vector<std::string>> rows;
        for (size_t r = 1; r <= 12; ++r) {
            std::vector<std::string> row;
            for (size_t c = 0; c < names.size(); ++c)
                row.push_back(names[c] == "Group" ? (r % 2 ? "a" : "b") : std::to_string(r * (c + 3) % 17));
            rows.push_back(row);
        }
        makeWorkspaceFile(doc("visits.ov"), names, rows);
        files->setUrlToOpen(doc("visits.ov"));
        files->buttonOpen(nullptr);
        host->advance(1);
    }

    // The chooser's title laid out in one line is no wider than the chooser: it shows whole.
    static bool showsWhole(ui::Button& chooser) {
        return gfx::measureText(chooser.currentTitle(), {chooser.titleLabel().font()}).width <=
               chooser.frame().width();
    }
};

TEST_F(VariableChoosers, TitlesShowWholeWhereTheLineHasRoom) {
    for (gfx::Size screen : {gfx::Size{1024, 768}, gfx::Size{800, 600}}) {
        SCOPED_TRACE(std::to_string(int(screen.width)));
        show(screen, ui::UserInterfaceIdiom::Pad);
        openWideWorkspace();
        for (const char* kind : {"Correlation", "Summaries by Group", "Two way table"}) {
            SCOPED_TRACE(kind);
            ASSERT_NE(newAnalysis(kind), nullptr);
            for (const char* chooser : {"buttonLeft", "buttonRight"}) {
                auto* button = dynamic_cast<ui::Button*>(driver->find(chooser));
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->currentTitle(), "Choose Variable");
                EXPECT_TRUE(showsWhole(*button)) << chooser << " is " << button->frame().width() << " wide";
            }
        }

        // A long name and a short one both whole; two long ones share the line, each cut in its middle,
        // and neither leaves the window.
        ASSERT_NE(newAnalysis<CorrelationViewController>("Correlation"), nullptr);
        pickVariables("buttonLeft", {kLong});
        pickVariables("buttonRight", {"Height"});
        auto* left = dynamic_cast<ui::Button*>(driver->find("buttonLeft"));
        auto* right = dynamic_cast<ui::Button*>(driver->find("buttonRight"));
        ASSERT_TRUE(left && right);
        EXPECT_EQ(left->currentTitle(), kLong);
        EXPECT_TRUE(showsWhole(*left) && showsWhole(*right));
        ui::View* between = driver->find("labelRightVar");
        ASSERT_NE(between, nullptr);
        EXPECT_LE(left->frame().maxX(), between->frame().minX());
        EXPECT_LE(between->frame().maxX(), right->frame().minX());

        pickVariables("buttonRight", {kLonger});
        EXPECT_EQ(right->currentTitle(), kLonger);
        EXPECT_LE(right->frame().maxX(), screen.width - 20);
        EXPECT_LE(left->frame().maxX(), between->frame().minX());
        EXPECT_FALSE(showsWhole(*left) || showsWhole(*right)) << "the window is too narrow for both names";
        EXPECT_NEAR(left->frame().width(), right->frame().width(), 1);
        ASSERT_TRUE(driver->saveScreenshot(
            renderChecks::scratchPath("choosers-" + std::to_string(int(screen.width)) + ".png")));

        // The single choosers of the other screens grow with a long name too.
        for (const char* kind : {"Linear Regression Model", "Hypothesis Test of Means"}) {
            SCOPED_TRACE(kind);
            ASSERT_NE(newAnalysis(kind), nullptr);
            pickVariables("buttonLeft", {kLong});
            auto* chooser = dynamic_cast<ui::Button*>(driver->find("buttonLeft"));
            ASSERT_NE(chooser, nullptr);
            EXPECT_EQ(chooser->currentTitle(), kLong);
            EXPECT_TRUE(showsWhole(*chooser)) << chooser->frame().width() << " wide";
            EXPECT_LE(chooser->convertRectToView(chooser->bounds(), nullptr).maxX(), screen.width);
        }
        model().closeStores();
    }
}

TEST_F(VariableChoosers, TheColumnPopoverIsAsTallAndWideAsTheWindowLetsIt) {
    for (gfx::Size screen : {gfx::Size{1024, 768}, gfx::Size{800, 600}}) {
        SCOPED_TRACE(std::to_string(int(screen.width)));
        show(screen, ui::UserInterfaceIdiom::Pad);
        openWideWorkspace();
        auto* correlation = newAnalysis<CorrelationViewController>("Correlation");
        ASSERT_NE(correlation, nullptr);
        driver->tap("buttonLeft");
        host->drain();
        auto* popover = dynamic_cast<ui::NavigationController*>(correlation->presentedViewController());
        ASSERT_NE(popover, nullptr);
        auto* picker = dynamic_cast<ColumnPickerViewController*>(popover->viewControllers().front().get());
        ASSERT_NE(picker, nullptr);
        ui::TableView& list = picker->tableView();
        const double header = list.tableHeaderView() ? list.tableHeaderView()->frame().height() : 0;
        const double rowsShown = (list.bounds().height() - header) / list.rowHeight();
        // 29 numeric columns are offered: the list stops only at the window's edge (it showed three and a
        // half rows in a 200-point pop-over).
        EXPECT_GT(popover->view().frame().height(), screen.height * 0.7);
        EXPECT_GE(rowsShown, (screen.height * 0.7 - 2 * 44) / 44);
        const ui::Rect inWindow = popover->view().convertRectToView(popover->view().bounds(), nullptr);
        EXPECT_GE(inWindow.minY(), 0);
        EXPECT_LE(inWindow.maxY(), screen.height);
        // As wide as the longest name, which shows whole (it was cut in a pop-over of 400 points).
        EXPECT_GE(inWindow.minX(), 0);
        EXPECT_LE(inWindow.maxX(), screen.width);
        bool longShown = false;
        for (int row = 0; row < list.numberOfRowsInSection(0); ++row) {
            ui::TableViewCell* cell = list.cellForRowAtIndexPath({0, row});
            if (!cell || cell->textLabel().text() != kLonger)
                continue;
            longShown = true;
            const ui::Label& name = cell->textLabel();
            EXPECT_LE(gfx::measureText(name.text(), {name.font()}).width, name.frame().width());
        }
        EXPECT_TRUE(longShown) << kLonger << " is not in sight";
        ASSERT_TRUE(driver->saveScreenshot(
            renderChecks::scratchPath("column-popover-" + std::to_string(int(screen.width)) + ".png")));
        correlation->dismissViewController(false);
        host->drain();
        model().closeStores();
    }
}

// On a phone the column picker fills the screen, with nothing outside it to tap: its bar offers Cancel,
// and Escape does the same; either closes it without a choice.
TEST_F(VariableChoosers, OnAPhoneThePickerIsLeftWithCancelOrEscapeWithoutAChoice) {
    openApp(kIdioms[1]);
    openWideWorkspace();
    auto* correlation = newAnalysis<CorrelationViewController>("Correlation");
    ASSERT_NE(correlation, nullptr);
    const std::function<void()> leaves[] = {
        [&] { driver->tapText("Cancel"); },
        [&] { EXPECT_TRUE(host->window().pressKey(ui::KeyPress::named(ui::Key::Escape))); },
    };
    for (const auto& leave : leaves) {
        driver->tap("buttonLeft");
        host->drain();
        auto* shown = dynamic_cast<ui::NavigationController*>(correlation->presentedViewController());
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(dynamic_cast<ColumnPickerViewController*>(shown->viewControllers().front().get()), nullptr);
        EXPECT_EQ(shown->view().frame().width(), kIdioms[1].screen.width) << "full screen";
        ASSERT_NE(driver->findByText("Cancel"), nullptr);
        ASSERT_TRUE(driver->saveScreenshot(renderChecks::scratchPath("column-picker-phone.png")));
        leave();
        host->drain();
        EXPECT_EQ(correlation->presentedViewController(), nullptr);
        auto* chooser = dynamic_cast<ui::Button*>(driver->find("buttonLeft"));
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->currentTitle(), "Choose Variable");
    }
    model().closeStores();
}

} // namespace
