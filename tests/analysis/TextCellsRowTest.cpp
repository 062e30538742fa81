// A row of bordered text cells drawn by one view: the same picture as bordered one-line labels in the
// cells' places, and each cell's text found by the driver as a label's is.
#include "analysis/TextCellsRow.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

namespace {

using ui::Rect;

const std::vector<TextCellsRow::Cell> kCells{{{0, 0, 150, 20}, gfx::TextAlignment::Left},
                                             {{150, 0, 75, 20}, gfx::TextAlignment::Right},
                                             {{225, 0, 40, 20}, gfx::TextAlignment::Right},
                                             {{265, 0, 50, 20}, gfx::TextAlignment::Right}};

// The cells placed at `origin` as labels of the font, each with a one-point border.
std::shared_ptr<ui::View> labelsRow(ui::Point origin, const std::vector<TextCellsRow::Cell>& cells,
                                    const std::vector<std::string>& texts, double size) {
    auto row = ui::View::make(Rect{origin.x, origin.y, 320, cells[0].rect.height()});
    row->setBackgroundColor(ui::Color::clear());
    for (size_t i = 0; i < cells.size(); ++i) {
        auto label = std::make_shared<ui::Label>(cells[i].rect);
        label->setBackgroundColor(gfx::Color::clear());
        label->setFont(gfx::Font::system(size));
        label->layer().setBorderColor(gfx::Color::gray(0.5));
        label->layer().setBorderWidth(1);
        label->setTextAlignment(cells[i].alignment);
        label->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
        label->setText(texts[i]);
        row->addSubview(label);
    }
    return row;
}

TEST(TextCellsRow, DrawsWhatBorderedLabelsInItsCellsDraw) {
    struct Case {
        const char* name;
        double size, height;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        // A name cut with "…", counts and shares right-aligned, an empty share.
        {"screen", 14, 20, {"a name far too long for its cell to hold whole", "1,234 ", "", "100%"}},
        {"report", 10, 15, {"level 7", "27 ", "1%", "55%"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        host::HeadlessHost host{{400, 120}};
        ui::Driver driver{host.window(), host};
        std::vector<TextCellsRow::Cell> cells = kCells;
        for (auto& cell : cells)
            cell.rect.size.height = k.height;
        auto row = std::make_shared<TextCellsRow>(Rect{10, 10, 320, k.height}, cells,
                                                  gfx::Font::system(k.size), gfx::Color::gray(0.5));
        row->setTexts(k.texts);
        host.window().addSubview(row);
        host.window().addSubview(labelsRow({10, 60}, cells, k.texts, k.size));
        host.drain();
        const gfx::Image picture = driver.screenshot();
        const gfx::Image drawn = picture.cropped({10, 10, 320, k.height});
        const gfx::Image labels = picture.cropped({10, 60, 320, k.height});
        int differing = 0, inked = 0;
        for (int y = 0; y < drawn.pixelHeight(); ++y)
            for (int x = 0; x < drawn.pixelWidth(); ++x) {
                differing += drawn.pixel(x, y) == labels.pixel(x, y) ? 0 : 1;
                inked += drawn.pixel(x, y).red < 0.5 ? 1 : 0;
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(inked, 100); // texts and borders, not a blank row
    }
}

TEST(TextCellsRow, TheDriverFindsACellByItsText) {
    host::HeadlessHost host{{400, 120}};
    ui::Driver driver{host.window(), host};
    auto row = std::make_shared<TextCellsRow>(Rect{10, 10, 320, 20}, kCells, gfx::Font::system(14),
                                              gfx::Color::gray(0.5));
    row->setTexts({"level 3", "27 ", "1%", "55%"});
    host.window().addSubview(row);
    host.drain();
    for (const char* text : {"level 3", "27 ", "1%", "55%"})
        EXPECT_EQ(driver.findByText(text), row.get()) << text;
    // A cell's whole text, not a part of it; a text given again replaces the old.
    EXPECT_EQ(driver.findByText("level"), nullptr);
    row->setTexts({"level 4", "26 ", "1%", "56%"});
    EXPECT_EQ(driver.findByText("level 3"), nullptr);
    EXPECT_EQ(driver.findByText("level 4"), row.get());
}

} // namespace
