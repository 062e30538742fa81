// A table cell's two labels are made when first asked for: they stand first in the content view, under
// the views a cell of its own drew there, the text before the detail, and are laid out by the cell's
// style whenever they are made.
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ui;

TEST(TableViewCell, LabelsMadeLateStandUnderTheCellsOwnViewsAndAreLaidOutByItsStyle) {
    struct Case {
        const char* name;
        TableViewCellStyle style;
        bool detailFirst;
        Rect text;        // after a layout, the cell 300 x 40
        bool detailShown; // with a detail text set
        Rect detail;      // where shown
    } cases[] = {
        {"default", TableViewCellStyle::Default, false, {15, 0, 270, 40}, false, {}},
        {"value1, the detail asked for first",
         TableViewCellStyle::Value1,
         true,
         {15, 0, 135, 40},
         true,
         {150, 0, 135, 40}},
        {"subtitle", TableViewCellStyle::Subtitle, false, {15, 0, 270, 24}, true, {15, 22, 270, 16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TableViewCell cell(c.style, "cell");
        cell.setFrame({0, 0, 300, 40});
        auto own = std::make_shared<View>(Rect{0, 0, 300, 40});
        cell.contentView().addSubview(own);
        cell.layoutIfNeeded();
        EXPECT_EQ(cell.displayedText(), "");
        // Asked for after the cell's own view and after a layout: placed at once, as that layout would
        // have placed them, with no other layout to come.
        if (c.detailFirst)
            cell.detailTextLabel().setText("detail");
        cell.textLabel().setText("text");
        EXPECT_EQ(cell.textLabel().frame().origin.x, 15);
        EXPECT_EQ(cell.textLabel().frame().width(), c.text.width());
        cell.detailTextLabel().setText("detail");
        const auto& subviews = cell.contentView().subviews();
        ASSERT_EQ(subviews.size(), 3u);
        EXPECT_EQ(subviews[0].get(), &cell.textLabel());
        EXPECT_EQ(subviews[1].get(), &cell.detailTextLabel());
        EXPECT_EQ(subviews[2], own);
        // The texts set, the next layout of the cell places them by the style.
        cell.setNeedsLayout();
        cell.layoutIfNeeded();
        EXPECT_EQ(cell.textLabel().frame(), c.text);
        EXPECT_EQ(cell.detailTextLabel().isHidden(), !c.detailShown);
        if (c.detailShown) {
            EXPECT_EQ(cell.detailTextLabel().frame(), c.detail);
        }
        EXPECT_EQ(cell.displayedText(), "text");
    }
}

} // namespace
