// Data labels of plots: when labels are wanted, the default formatter, labels reused in place and
// dropped for missing values or records, content anchors away from the point, and the legend's
// layout notice on title changes.
#include "FakeDataSource.h"
#include "GraphFixtures.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/NumberFormatter.h"
#include "plot/foundation/CPTTextStyle.h"

#include <gtest/gtest.h>

#include <cmath>

using foundation::Value;

namespace {

// This fixture is a 200 x 100 graph with one FieldPlot fed by a FakeDataSource that answers with
// numbers. Field 0 is the record index and field 1 holds the given y values.
struct LabelledPlot {
    std::shared_ptr<TestGraph> graph = graphWithPlotArea(200, 100);
    std::shared_ptr<FieldPlot> plot = std::make_shared<FieldPlot>();
    std::shared_ptr<FakeDataSource> source = std::make_shared<FakeDataSource>();
    explicit LabelledPlot(std::initializer_list<double> ys) {
        // The plot joins the graph before the data source is set, so the plot is already in a
        // graph when it first sees data.
        graph->addPlot(plot);
        source->answers = {Answer::Numbers};
        setValues(ys);
        plot->setDataSource(source);
    }
    // Each call replaces both fields and the record count. For example, {1, 2, 3} gives x = 0, 1,
    // 2 and three records, so the next layout sees the new count.
    void setValues(std::initializer_list<double> ys) {
        Value::Array xs;
        for (std::size_t i = 0; i < ys.size(); ++i)
            xs.emplace_back(double(i));
        source->records = ys.size();
        source->fields = {{0, xs}, {1, numbers(ys)}};
    }
    // The data is reloaded first, so the labels are rebuilt from the current values.
    void layout() {
        plot->reloadData();
        plot->relabel();
    }
    // This dereferences slot i, so that slot must hold an annotation. It returns "" when the
    // content is not a text layer or the layer has no text.
    std::string textOf(std::size_t i) const {
        auto layer = std::dynamic_pointer_cast<CPTTextLayer>((*plot->labelAnnotations())[i]->contentLayer());
        return layer && layer->text() ? *layer->text() : "";
    }
};

} // namespace

// The plot has a label field, but there is no text style and no formatter, and the source answers
// only numbers. The test expects no label array at all (null, not empty) and no annotations on the
// plot.
TEST(CPTPlotLabels, NoStyleFormatterOrSourceLabelsGivesNoAnnotations) {
    LabelledPlot p({1, 2});
    p.plot->setLabelField(1);
    p.layout();
    EXPECT_FALSE(p.plot->labelAnnotations());
    EXPECT_TRUE(p.plot->annotations().empty());
}

// The locale is fixed to en_US so that the default formatter's decimal and grouping separators are
// known. With one fraction digit, 2 reads "2.0", 0.25 reads "0.2" and 1234.56 reads "1,234.6".
TEST(CPTPlotLabels, ATextStyleAloneWritesOneFractionDigit) {
    foundation::setCurrentLocale("en_US");
    LabelledPlot p({2, 0.25, 1234.56});
    p.plot->setLabelField(1);
    p.plot->setLabelTextStyle(CPTTextStyle::textStyle());
    p.layout();
    ASSERT_TRUE(p.plot->labelAnnotations());
    EXPECT_EQ(p.textOf(0), "2.0");
    EXPECT_EQ(p.textOf(1), "0.2");
    EXPECT_EQ(p.textOf(2), "1,234.6");
    // A formatter set first is kept.
    LabelledPlot q({2});
    q.plot->setLabelField(1);
    auto own =
        std::make_shared<foundation::NumberFormatter>(foundation::NumberFormatter::Style::Percent, "en_US");
    q.plot->setLabelFormatter(own);
    q.plot->setLabelTextStyle(CPTTextStyle::textStyle());
    EXPECT_EQ(q.plot->labelFormatter(), own);
}

// The label array keeps one slot per record, and the plot's annotations hold only the non-null
// slots.
TEST(CPTPlotLabels, AnnotationsFollowTheValuesAndTheRecords) {
    foundation::setCurrentLocale("en_US");
    LabelledPlot p({1, 2, 3, 4, 5});
    p.plot->setLabelField(1);
    p.plot->setLabelTextStyle(CPTTextStyle::textStyle());
    p.layout();
    ASSERT_EQ(p.plot->labelAnnotations()->size(), 5u);
    auto second = (*p.plot->labelAnnotations())[1];
    EXPECT_EQ(p.plot->annotations().size(), 5u);

    // A missing value loses its label; the others stay, reused in place.
    p.setValues({1, NAN, 3, 4, 5});
    p.layout();
    EXPECT_FALSE((*p.plot->labelAnnotations())[1]);
    EXPECT_EQ(p.plot->annotations().size(), 4u);
    // Putting a value back at record 1 gives that slot a label again, and its text follows the new
    // value.
    p.setValues({1, 7, 3, 4, 5});
    p.layout();
    EXPECT_EQ(p.textOf(1), "7.0");

    // The first annotation is kept by pointer so that, after the records drop from 5 to 3, the
    // test can show that the surviving slot holds the same object.
    auto first = (*p.plot->labelAnnotations())[0];
    p.setValues({1, 2, 3});
    p.layout();
    EXPECT_EQ(p.plot->labelAnnotations()->size(), 3u);
    EXPECT_EQ(p.plot->annotations().size(), 3u);
    EXPECT_EQ((*p.plot->labelAnnotations())[0], first) << "reused, not made again";
    (void)second;
}

// Each displacement maps to a content anchor in unit coordinates. (0,10) gives (0.5,0), (10,0)
// gives (0,0.5), (0,-10) gives (0.5,1) and (-10,0) gives (1,0.5). A zero displacement falls back
// to the same anchor as (0,10).
TEST(CPTPlotLabels, ContentAnchorsFaceAwayFromThePoint) {
    struct Case {
        CGPoint displacement;
        CGPoint anchor;
    };
    const Case cases[] = {
        {{0, 10}, {0.5, 0}},  {{10, 0}, {0, 0.5}}, {{0, -10}, {0.5, 1}},
        {{-10, 0}, {1, 0.5}}, {{0, 0}, {0.5, 0}},
    };
    CPTPlot plot;
    for (const Case& c : cases) {
        // Each case gets a fresh annotation on a new XY plot space with no anchor position, so no
        // state carries over between cases.
        CPTPlotSpaceAnnotation label(std::make_shared<CPTXYPlotSpace>(), std::nullopt);
        label.setDisplacement(c.displacement);
        plot.updateContentAnchorForLabel(&label);
        EXPECT_NEAR(label.contentAnchorPoint().x, c.anchor.x, 1e-12)
            << c.displacement.x << "," << c.displacement.y;
        EXPECT_NEAR(label.contentAnchorPoint().y, c.anchor.y, 1e-12)
            << c.displacement.x << "," << c.displacement.y;
    }
}

// Setting the same title twice sends only one notice. An attributed title sends a notice and also
// sets the plain title. Clearing the title sends a notice, and the legend entry then falls back to
// the identifier "id".
TEST(CPTPlotLabels, OneLayoutNoticePerTitleChange) {
    CPTPlot plot;
    NotificationListener layouts(CPTLegendNeedsLayoutForPlotNotification, &plot);
    plot.setTitle(std::string("Means"));
    EXPECT_EQ(layouts.count(), 1u);
    plot.setTitle(std::string("Means"));
    EXPECT_EQ(layouts.count(), 1u);
    gfx::RichText rich;
    rich.append("Medians");
    plot.setAttributedTitle(rich);
    EXPECT_EQ(layouts.count(), 2u);
    EXPECT_EQ(plot.title(), "Medians");
    plot.setIdentifier(Value("id"));
    plot.setTitle(std::nullopt);
    EXPECT_EQ(layouts.count(), 3u);
    EXPECT_EQ(plot.titleForLegendEntryAtIndex(0), "id");
}
