// Layers through an archive, as a table over the plain, bordered and text layers: every key comes
// back, decoding resets what it must (rendering flag, cached paths, layout flag, maximum size), a
// style held twice decodes as one object, the graph link follows the archive, and damaged values fail.
#include "GraphFixtures.h"
#include "plot/foundation/CPTArchiving.h"
#include "plot/foundation/CPTColor.h"
#include "plot/foundation/CPTFill.h"
#include "plot/foundation/CPTLineStyle.h"
#include "plot/foundation/CPTShadow.h"
#include "plot/foundation/CPTTextStyle.h"
#include "plot/graph/CPTTextLayer.h"
#include "tests/platform/foundation/RefusedArchives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using foundation::KeyedArchiver;
using foundation::KeyedUnarchiver;
using foundation::Value;

namespace {

// Writes the layer as the archive's root under its own class name, after registering the layer's
// address as the root identity, and returns the encoded bytes; unarchive is its inverse.
std::vector<std::uint8_t> archive(const CPTLayer& layer) {
    KeyedArchiver coder(layer.className());
    coder.setRootIdentity(&layer);
    layer.encodeWithCoder(coder);
    return coder.encodedData();
}

// Decodes a root object only if its class is one of the three listed layer classes, building it
// through CPTLayer::layerWithCoder; any other class name, as in the last damaged case, gives a
// null result. When error is given it receives the unarchiver's message whatever the outcome, and
// callers stream it only after a null result.
std::shared_ptr<CPTLayer> unarchive(const std::vector<std::uint8_t>& data, std::string* error = nullptr) {
    KeyedUnarchiver coder(data);
    auto layer = coder.decodeRootObject<CPTLayer>({"CPTLayer", "CPTBorderedLayer", "CPTTextLayer"},
                                                  CPTLayer::layerWithCoder);
    if (error != nullptr)
        *error = coder.error();
    return layer;
}

// A red line style of the given width; the bordered and text cases both use it, so their checks
// can compare the decoded line colour against red.
std::shared_ptr<CPTLineStyle> lineStyle(double width) {
    auto style = CPTMutableLineStyle::lineStyle();
    style->setLineWidth(width);
    style->setLineColor(CPTColor::redColor());
    return style;
}

// What every layer of the table is given.
void setBase(CPTLayer& layer) {
    // The shadow feeds shadowMargin, which checkBase compares between original and decoded layer
    // rather than against a literal.
    auto shadow = CPTMutableShadow::shadow();
    shadow->setShadowOffset(CGSize{2, -3});
    shadow->setShadowBlurRadius(4);
    layer.setShadow(shadow);
    layer.setBounds(CGRect(0, 0, 120, 45));
    layer.setPosition(CGPoint{70, 30.5});
    layer.setAnchorPoint(CGPoint{0.25, 0.75});
    layer.setOpacity(0.5);
    layer.setCornerRadius(3);
    layer.setPaddingLeft(1);
    layer.setPaddingTop(2);
    layer.setPaddingRight(3);
    layer.setPaddingBottom(4);
    layer.setIdentifier(Value("main"));
    layer.setName("a layer");
    layer.setBackgroundColor(gfx::Color{0.1, 0.2, 0.3, 1});
    // The rendering flag and the outer border path are set only so that checkBase can see decoding
    // clear them instead of carrying them over.
    layer.setRenderingRecursively(true);
    layer.setOuterBorderPath(gfx::Path());
}

// Geometry and colour are compared with the original's own values, while the scalar settings are
// compared with the literals setBase wrote, so a failure shows the expected number directly.
void checkBase(const CPTLayer& original, const CPTLayer& decoded) {
    EXPECT_STREQ(decoded.className(), original.className());
    EXPECT_EQ(decoded.bounds(), original.bounds());
    EXPECT_EQ(decoded.position(), original.position());
    EXPECT_EQ(decoded.anchorPoint(), original.anchorPoint());
    EXPECT_EQ(decoded.opacity(), 0.5);
    EXPECT_EQ(decoded.cornerRadius(), 3.0);
    EXPECT_EQ(decoded.paddingLeft(), 1.0);
    EXPECT_EQ(decoded.paddingTop(), 2.0);
    EXPECT_EQ(decoded.paddingRight(), 3.0);
    EXPECT_EQ(decoded.paddingBottom(), 4.0);
    EXPECT_EQ(decoded.identifier(), Value("main"));
    EXPECT_EQ(decoded.name(), "a layer");
    EXPECT_EQ(decoded.backgroundColor(), original.backgroundColor());
    ASSERT_NE(decoded.shadow(), nullptr);
    EXPECT_EQ(decoded.shadow()->shadowOffset(), (CGSize{2, -3}));
    EXPECT_EQ(decoded.shadow()->shadowBlurRadius(), 4.0);
    EXPECT_EQ(decoded.shadowMargin(), original.shadowMargin());
    // The resets.
    EXPECT_FALSE(decoded.isRenderingRecursively());
    EXPECT_FALSE(decoded.outerBorderPath().has_value());
    EXPECT_FALSE(decoded.innerBorderPath().has_value());
    EXPECT_EQ(decoded.graph(), nullptr); // no graph in the archive
}

} // namespace

TEST(CPTLayerArchiving, EveryLayerKindRoundTrips) {
    // One row of the table: a label for SCOPED_TRACE, a factory for the layer of that kind, and
    // the checks of what only that kind holds; checkBase covers the rest, which is why the plain
    // layer's check is empty.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<CPTLayer>()> make;
        std::function<void(const CPTLayer& original, const CPTLayer& decoded)> check;
    };
    const Case cases[] = {
        {"a plain layer", [] { return std::make_shared<CPTLayer>(); },
         [](const CPTLayer&, const CPTLayer&) {}},
        {"a bordered layer",
         [] {
             auto layer = std::make_shared<CPTBorderedLayer>();
             layer->setBorderLineStyle(lineStyle(2.5));
             layer->setFill(CPTFill::fillWithColor(CPTColor::blueColor()));
             // inLayout is set to true here, yet the check expects false after decoding, as the
             // layout flag is one of the reset values.
             layer->setInLayout(true);
             return layer;
         },
         [](const CPTLayer&, const CPTLayer& d) {
             const auto& bordered = dynamic_cast<const CPTBorderedLayer&>(d);
             ASSERT_NE(bordered.borderLineStyle(), nullptr);
             EXPECT_EQ(bordered.borderLineStyle()->lineWidth(), 2.5);
             EXPECT_EQ(bordered.borderLineStyle()->lineColor()->cgColor(), CPTColor::redColor()->cgColor());
             ASSERT_NE(bordered.fill(), nullptr);
             EXPECT_EQ(bordered.fill()->cgColor(), CPTColor::blueColor()->cgColor());
             EXPECT_FALSE(bordered.inLayout());
         }},
        {"a text layer",
         [] {
             auto style = CPTMutableTextStyle::textStyle();
             style->setFontSize(17);
             style->setColor(CPTColor::greenColor());
             // Non-ASCII letters check that the text keeps every byte through the archive.
             auto layer = std::make_shared<CPTTextLayer>(std::string("Grüße, 42"), style);
             // Set to 300 x 100 here but expected as 0 x 0 after decoding, so the maximum size is
             // one of the resets.
             layer->setMaximumSize(CGSize{300, 100});
             layer->setBorderLineStyle(lineStyle(1));
             return layer;
         },
         [](const CPTLayer&, const CPTLayer& d) {
             const auto& text = dynamic_cast<const CPTTextLayer&>(d);
             EXPECT_EQ(text.text(), std::optional<std::string>("Grüße, 42"));
             ASSERT_NE(text.textStyle(), nullptr);
             EXPECT_EQ(text.textStyle()->fontSize(), 17.0);
             EXPECT_EQ(text.textStyle()->color()->cgColor(), CPTColor::greenColor()->cgColor());
             EXPECT_EQ(text.maximumSize(), (CGSize{0, 0}));
             EXPECT_FALSE(text.inLayout());
         }},
    };
    // setBase runs after the factory, so the common values are applied on top of whatever each
    // kind set itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto original = c.make();
        setBase(*original);
        std::string error;
        auto decoded = unarchive(archive(*original), &error);
        // The unarchiver's error is printed only when decoding yields nothing.
        ASSERT_NE(decoded, nullptr) << error;
        checkBase(*original, *decoded);
        c.check(*original, *decoded);
    }
}

TEST(CPTLayerArchiving, AStyleHeldTwiceDecodesAsOne) {
    // Two text layers under one root share their text style, as labels of one axis do.
    auto style = CPTMutableTextStyle::textStyle();
    style->setFontSize(11);
    auto first = std::make_shared<CPTTextLayer>(std::string("one"), style);
    auto second = std::make_shared<CPTTextLayer>(std::string("two"), style);
    // Pointer equality here shows the two layers hold one style object before archiving, so the
    // same check after decoding means the sharing survived.
    ASSERT_EQ(first->textStyle(), second->textStyle());
    KeyedArchiver coder("Labels");
    // Each layer is written as a shared object keyed by its own address and class name under its
    // own key; the lambda does the actual encoding into the archiver it is handed.
    for (const auto& [layer, key] : {std::pair{first, "first"}, std::pair{second, "second"}})
        coder.encodeSharedObject(static_cast<const CPTLayer*>(layer.get()), layer->className(), key,
                                 [&layer = layer](KeyedArchiver& c) { layer->encodeWithCoder(c); });
    const auto data = coder.encodedData();

    KeyedUnarchiver reader(data);
    std::vector<std::shared_ptr<CPTLayer>> layers;
    auto root =
        reader.decodeRootObject<std::vector<std::shared_ptr<CPTLayer>>>({"Labels"}, [](KeyedUnarchiver& c) {
            auto list = std::make_shared<std::vector<std::shared_ptr<CPTLayer>>>();
            for (const char* key : {"first", "second"})
                list->push_back(
                    c.decodeSharedObject<CPTLayer>(key, {"CPTTextLayer"}, CPTLayer::layerWithCoder));
            return list;
        });
    ASSERT_NE(root, nullptr) << reader.error();
    const auto& a = dynamic_cast<const CPTTextLayer&>(*root->at(0));
    const auto& b = dynamic_cast<const CPTTextLayer&>(*root->at(1));
    // Compares shared pointers, not style contents: both decoded layers must point at the same
    // decoded text style.
    EXPECT_EQ(a.textStyle(), b.textStyle());
    EXPECT_EQ(a.text(), std::optional<std::string>("one"));
    EXPECT_EQ(b.text(), std::optional<std::string>("two"));
}

TEST(CPTLayerArchiving, TheGraphLinkPointsAtTheDecodedGraph) {
    auto graph = graphWithPlotArea(200, 100);
    auto layer = std::make_shared<CPTBorderedLayer>(CGRect(0, 0, 10, 10));
    layer->setGraph(graph.get());
    KeyedArchiver coder("CPTXYGraph");
    // The graph's address is registered as the root identity; the layer's graph link holds that
    // same address, and the check below expects it to come back as the decoded root.
    coder.setRootIdentity(static_cast<const CPTLayer*>(graph.get()));
    coder.encodeSharedObject(static_cast<const CPTLayer*>(layer.get()), layer->className(), "layer",
                             [&layer = layer](KeyedArchiver& c) { layer->encodeWithCoder(c); });
    KeyedUnarchiver reader(coder.encodedData());
    std::shared_ptr<CPTLayer> decodedLayer;
    auto decodedGraph =
        reader.decodeRootObject<CPTLayer>({"CPTXYGraph"}, [&decodedLayer](KeyedUnarchiver& c) {
            decodedLayer =
                c.decodeSharedObject<CPTLayer>("layer", {"CPTBorderedLayer"}, CPTLayer::layerWithCoder);
            // The layer is decoded before this new graph exists, so its link can only point at it
            // if the link is set once the root object is known.
            return std::shared_ptr<CPTLayer>(graphWithPlotArea(200, 100));
        });
    ASSERT_NE(decodedGraph, nullptr) << reader.error();
    ASSERT_NE(decodedLayer, nullptr);
    EXPECT_EQ(decodedLayer->graph(), decodedGraph.get());
    // Alone, the layer has no graph to link to.
    auto alone = unarchive(archive(*layer));
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->graph(), nullptr);
}

TEST(CPTLayerArchiving, DamagedValuesFailTheDecode) {
    // Each case gives a root class name, a function writing one damaged value under one archive
    // key, and a fragment expected in the error message; non-finite numbers, a colour of one
    // element, a wrong class and a wrong type are each refused.
    const std::vector<refusedArchives::Case> cases = {
        {"a bound that is not finite", "CPTLayer",
         [](KeyedArchiver& c) { c.encodeDouble(NAN, "Layer.bounds.size.width"); }, "not a finite number"},
        {"an infinite padding", "CPTBorderedLayer",
         [](KeyedArchiver& c) { c.encodeDouble(INFINITY, "CPTLayer.paddingTop"); }, "not a finite number"},
        {"a background that is no colour", "CPTLayer",
         [](KeyedArchiver& c) { c.encodeValue(Value(Value::Array{Value(1.0)}), "Layer.backgroundColor"); },
         "not a colour"},
        {"a fill of another class", "CPTBorderedLayer",
         [](KeyedArchiver& c) { c.encodeSharedObject(&c, "CPTColor", "CPTBorderedLayer.fill", nullptr); },
         "unexpected class"},
        {"a text of another type", "CPTTextLayer",
         [](KeyedArchiver& c) { c.encodeInt32(5, "CPTTextLayer.text"); }, "not a string"},
        {"a layer of a class not known", "CPTWidgetLayer", [](KeyedArchiver&) {}, "unexpected class"},
    };
    // The fill case writes a CPTColor object with no body where the bordered layer's fill is
    // stored, and the last case writes nothing under an unknown root class, which the class list
    // in unarchive refuses; expectRefused runs every case through unarchive.
    refusedArchives::expectRefused(cases, unarchive);
}
