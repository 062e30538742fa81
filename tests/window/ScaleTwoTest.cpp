// The real window at a scale factor of 2 (QT_SCALE_FACTOR=2, as on a high-density screen): its text, icons
// and charts are drawn at the device's resolution. The window's picture matches the same views drawn by
// our own drawing at two pixels a point, and not the picture at one pixel a point doubled (which is what a
// scaled-up bitmap would show): checked over a text, a file's icon and a chart's axis.
#include "tests/window/AppWindow.h"
#include "tests/window/WindowPictures.h"

#include <QImage>

namespace {

using namespace window_test;

// The scale is read when Qt's application starts: this fixture asks for 2 before it does.
class ScaleTwo : public AppWindow {
  public:
    void SetUp() override {
        if (!QGuiApplication::instance())
            qputenv("QT_SCALE_FACTOR", "2");
        AppWindow::SetUp();
    }
};

// A picture of our own drawing at `scale` as a QImage in device pixels.
QImage asQImage(const gfx::Image& image) {
    QImage out(image.pixelWidth(), image.pixelHeight(), QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const gfx::Color c = image.pixel(x, y);
            out.setPixel(x, y,
                         qRgb(int(std::lround(c.red * 255)), int(std::lround(c.green * 255)),
                              int(std::lround(c.blue * 255))));
        }
    return out;
}

// Within `points` (window points), the share of device pixels of `a` that differ from `b` by more than a
// little, counted only where either picture has something else than the area's background.
double differing(const QImage& a, const QImage& b, const ui::Rect& points) {
    const Box box = boxOf({points.minX() * 2, points.minY() * 2, points.width() * 2, points.height() * 2}, a);
    const Rgb background = backgroundOf(a, box);
    int drawn = 0, differ = 0;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            const Rgb p = at(a, x, y), q = at(b, x, y);
            if (distance(p, background) < 16 && distance(q, background) < 16)
                continue;
            ++drawn;
            if (distance(p, q) > 48)
                ++differ;
        }
    return drawn ? double(differ) / drawn : 1.0;
}

TEST_F(ScaleTwo, TextIconsAndChartsAreDrawnAtTheDevicesResolution) {
    start({1024, 768});
    if (window()->devicePixelRatio() != 2)
        GTEST_SKIP() << "Qt's application was started at another scale in this process (run this test alone)";
    openWorkspace("ages.ov", {"Age"}, {{"34"}, {"51"}, {"28"}, {"40"}, {"33"}, {"61"}});
    press(Qt::Key_1, Qt::ControlModifier);
    struct Place {
        const char* what;
        std::function<ui::View*()> view;
        // The part of the view compared: its text and edges (a chart's bars are the same at any
        // resolution, its axis's numbers and title are not).
        std::function<ui::Rect(ui::Rect)> part = [](ui::Rect r) { return r; };
    };
    const Place files[] = {
        {"a caption", [&] { return findText("Import Data Files"); }},
        {"a workspace's icon", [&] { return find("imageIcon"); }},
    };
    const Place page[] = {
        {"the page's title", [&] { return findText("Variable: Age"); }},
        {"a chart's axis", [&] { return find("graphView"); },
         [](ui::Rect r) {
             return ui::Rect{r.minX(), r.minY(), std::min(r.width(), 90.0), r.height()};
         }},
    };
    auto check = [&](const Place& place, const std::string& picture) {
        SCOPED_TRACE(place.what);
        ui::View* view = place.view();
        ASSERT_NE(view, nullptr);
        const QImage window = shot(picture);
        ASSERT_EQ(window.width(), 2048);
        const QImage ours = asQImage(driver().screenshot(2));
        const QImage doubled = asQImage(driver().screenshot(1))
                                   .scaled(2048, 1536, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const ui::Rect r = place.part(inWindow(*view));
        // Near our drawing at two pixels a point (text placed to a fraction of a pixel may differ at
        // its edges), and far from the one at one pixel a point doubled.
        const double toOurs = differing(window, ours, r), toDoubled = differing(window, doubled, r);
        EXPECT_LT(toOurs, 0.12);
        EXPECT_GT(toDoubled, 0.15);
        EXPECT_LT(toOurs, toDoubled / 2) << "to ours " << toOurs << ", to the doubled picture " << toDoubled;
    };
    for (const Place& place : files)
        check(place, "scale2-workspaces.png");
    openVariablePage("Age");
    for (const Place& place : page)
        check(place, "scale2-variable.png");
}

} // namespace
