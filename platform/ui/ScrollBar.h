// A scroll bar beside a scroll view, for the mouse: a track along one axis with a thumb as long as the
// visible share of the content, standing where the visible part lies. Dragging the thumb scrolls the
// view to match; a click on the track beside the thumb scrolls a page that way. With nothing to scroll
// the track is empty. The bar reads the view whenever it is drawn; its owner calls update() when the view
// scrolls or changes size.
#pragma once

#include "platform/ui/ScrollView.h"

#include <memory>
#include <optional>

namespace ui {

class ScrollBar : public View {
  public:
    enum class Axis { Vertical, Horizontal };
    // Across the bar, in points.
    static constexpr double kThickness = 12;

    ScrollBar(Axis axis, const std::shared_ptr<ScrollView>& target, const Rect& frame = {});
    Axis axis() const { return axis_; }
    void update() { setNeedsDisplay(); }
    // The thumb in the bar's bounds; nothing when the view has nothing to scroll this way.
    std::optional<Rect> thumbRect() const;

    void drawRect(gfx::Context& ctx, const Rect& rect) override;
    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesMoved(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;
    void touchesCancelled(const Touches& touches, const Event& event) override;

  private:
    // Along the axis: the view's scrollable range and visible extent, and the track's start and length.
    struct Measure {
        double low = 0, range = 0, visible = 0, offset = 0;
        double trackStart = 0, track = 0, thumb = 0;
    };
    std::optional<Measure> measure() const;
    double along(Point p) const { return axis_ == Axis::Vertical ? p.y : p.x; }
    void scrollTo(double offset);

    Axis axis_;
    std::weak_ptr<ScrollView> target_;
    // While the thumb is dragged: where along it the pointer holds it.
    std::optional<double> grab_;
};

} // namespace ui
