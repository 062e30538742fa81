// The help bubbles' look, and the search for a place beside their target that leaves the screen readable.
#include "app/HelpTip.h"

#include "common/PointerWording.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <optional>

namespace {

// The user defaults key holds one dictionary of counters, keyed by each tip's key.
constexpr const char* kTimesSeenHelp = "timesSeenHelp";

// The part of a label's or a button's bounds its text takes: one laid-out block, placed by the text's
// alignment across and centred down.
ui::Rect textRect(const ui::Rect& bounds, ui::Size text, gfx::TextAlignment alignment) {
    // For example, bounds of 200×40 with a centred text of 80×20 give a rect at x 60, y 10, sized
    // 80×20. Left and any other alignment keep the bounds' left edge.
    const double w = std::min(text.width, bounds.width()), h = std::min(text.height, bounds.height());
    double x = bounds.minX();
    if (alignment == gfx::TextAlignment::Center)
        x = bounds.midX() - w / 2;
    else if (alignment == gfx::TextAlignment::Right)
        x = bounds.maxX() - w;
    return {x, bounds.midY() - h / 2, w, h};
}

// What a view shows of its own, in its bounds: a label's text, a button's title (or the whole of a
// button with an image), any other control, an image. Nothing for plain views and clear buttons.
std::optional<ui::Rect> shownPart(ui::View& v) {
    const ui::Rect b = v.bounds();
    if (const auto* label = dynamic_cast<const ui::Label*>(&v)) {
        if (label->text().empty())
            return std::nullopt;
        // The height is measured at the label's own width with no height limit (0), so wrapped
        // lines count.
        return textRect(b, label->sizeThatFits({b.width(), 0}), label->textAlignment());
    }
    if (auto* button = dynamic_cast<ui::Button*>(&v)) {
        // A button showing an image for its current state counts in full.
        if (auto image = button->imageForState(button->state()); image && !image->isNull())
            return b;
        const std::string title = button->currentTitle();
        if (title.empty())
            return std::nullopt;
        return textRect(b, gfx::measureText(title, {button->titleLabel().font()}),
                        button->titleLabel().textAlignment());
    }
    // Labels and buttons are tested first, so they are counted by their text part before this
    // whole-bounds case.
    if (dynamic_cast<const ui::Control*>(&v))
        return b;
    if (const auto* image = dynamic_cast<const ui::ImageView*>(&v))
        return image->image() ? std::optional<ui::Rect>(b) : std::nullopt;
    return std::nullopt;
}

void collectShown(ui::View& v, const ui::View& container, const CMPopTipView& tip, ui::Rect clip,
                  std::vector<ui::Rect>& out) {
    // The tip itself is skipped, as are hidden views and nearly transparent ones (alpha below
    // 0.01), along with all their subviews.
    if (&v == &tip || v.isHidden() || v.alpha() < 0.01)
        return;
    const ui::Rect inContainer = v.convertRectToView(v.bounds(), &container);
    // Another tip counts whole, and its insides are not visited.
    if (dynamic_cast<const CMPopTipView*>(&v)) {
        out.push_back(inContainer.intersection(clip));
        return;
    }
    if (auto part = shownPart(v)) {
        const ui::Rect r = v.convertRectToView(*part, &container).intersection(clip);
        if (!r.isEmpty())
            out.push_back(r);
    }
    // Below a view that clips, its subviews count only within its bounds. Once the clip is empty,
    // nothing further down can show.
    if (v.clipsToBounds())
        clip = clip.intersection(inContainer);
    if (clip.isEmpty())
        return;
    for (const auto& sub : v.subviews())
        collectShown(*sub, container, tip, clip, out);
}

bool within(const ui::Rect& inner, const ui::Rect& outer) {
    // Half a point of slack on each side stops rounding from failing a bubble that exactly fits.
    return inner.minX() >= outer.minX() - 0.5 && inner.maxX() <= outer.maxX() + 0.5 &&
           inner.minY() >= outer.minY() - 0.5 && inner.maxY() <= outer.maxY() + 0.5;
}

ui::Rect bubbleInContainer(const CMPopTipView& tip) {
    const ui::Rect bubble = tip.bubbleFrame();
    // The bubble frame is in the tip's own coordinates. Adding the tip's origin puts it in the
    // coordinates of the tip's superview, taken as the container.
    return {tip.frame().minX() + bubble.minX(), tip.frame().minY() + bubble.minY(), bubble.width(),
            bubble.height()};
}

} // namespace

void styleHelpTip(CMPopTipView& tip) {
    tip.setHas3DStyle(false);
    tip.setHasShadow(false);
    tip.setHasGradientBackground(false);
    tip.setBackgroundColor({0.6, 0.8, 1.0, 1});
    tip.setTextColor(ui::Color::black());
    tip.setTitleColor(ui::Color::black());
    tip.setBorderWidth(0);
}

double helpTipCoverage(const CMPopTipView& tip, ui::View& container) {
    std::vector<ui::Rect> shown;
    for (const auto& sub : container.subviews())
        collectShown(*sub, container, tip, container.bounds(), shown);
    const ui::Rect bubble = bubbleInContainer(tip);
    double covered = 0;
    // The areas are summed per shown rect, so a spot where two shown rects overlap counts twice.
    // For example, a 100×20 label half under the bubble adds 1000.
    for (const ui::Rect& r : shown) {
        const ui::Rect both = r.intersection(bubble);
        if (!both.isEmpty())
            covered += both.width() * both.height();
    }
    return covered;
}

void presentHelpTip(CMPopTipView& tip, ui::View& target, ui::View& container, bool animated,
                    const std::vector<int>& directions) {
    struct Place {
        int direction;
        double maxWidth;
        gfx::Font font;
        double covered;
    };
    // The tip's own width and font first; narrower widths make the bubble taller and may find a gap, and
    // the small plain font a shorter bubble still.
    std::vector<double> widths = {tip.maxWidth()};
    // A tip whose own width is already one of these is simply tried twice.
    for (double narrower : {240.0, 180.0, 130.0})
        widths.push_back(narrower);
    std::vector<gfx::Font> fonts = {tip.textFont()};
    // For example, a bold 10-point font also gets the plain 10-point system font, and a 16-point
    // font gets the plain 12-point one.
    if (tip.textFont().size() > 12 || tip.textFont().isBold())
        fonts.push_back(gfx::Font::system(std::min(12.0, tip.textFont().size())));
    std::optional<Place> best;
    const ui::Rect room = container.bounds();
    auto tryPlace = [&](const gfx::Font& font, int direction, double width) {
        tip.setTextFont(font);
        tip.setPreferredPointDirection(direction);
        tip.setMaxWidth(width);
        // Each trial is shown without animation, so the bubble's frame is final when it is
        // measured.
        tip.presentPointingAtView(target, container, false);
        // Not wholly inside the container, or turned to another side than asked for.
        if (!within(bubbleInContainer(tip), room) || tip.getPointDirection() != direction)
            return;
        const double covered = helpTipCoverage(tip, container);
        // Only a strictly smaller coverage replaces the best, so on ties the earlier try wins. The
        // loop order (font, then direction, then width) is therefore the order of preference.
        if (!best || covered < best->covered)
            best = Place{direction, width, font, covered};
    };
    for (const gfx::Font& font : fonts)
        for (int direction : directions)
            for (double width : widths)
                if (!best || best->covered > 0)
                    tryPlace(font, direction, width);
    // The last trial is taken down before the chosen place is shown.
    tip.dismissAnimated(false);
    // When no trial fitted, the tip gets direction 0 with its own width and font.
    const Place chosen = best.value_or(Place{0, widths.front(), fonts.front(), 0});
    tip.setTextFont(chosen.font);
    tip.setPreferredPointDirection(chosen.direction);
    tip.setMaxWidth(chosen.maxWidth);
    tip.presentPointingAtView(target, container, animated);
}

void presentTipWhenShown(ui::ViewController& screen, std::function<bool(ui::ViewController&)> present) {
    if (present(screen))
        return;
    // The screen is held weakly, so a pending retry does not keep it alive. The second answer is
    // ignored, so there is no further retry.
    dispatch::mainQueue().async([weak = screen.weak_from_this(), present = std::move(present)] {
        if (auto self = weak.lock())
            present(*self);
    });
}

bool presentButtonTip(std::shared_ptr<CMPopTipView>& tip, ui::ViewController& screen, ui::Button& target,
                      bool enabled, const std::string& key, const char* desktop, const char* phone,
                      bool animated) {
    ui::Window* window = ui::Application::shared().keyWindow();
    // This checks the window and the button's place, and answers false so that
    // `presentTipWhenShown()` tries again.
    if (!window || window->subviews().empty() || !target.window() || !screen.view().window())
        return false;
    // The tip shows only while the count is 0 or 1, which means the first two times.
    if (!enabled || timesSeenHelpKey(key) > 1)
        return true;
    if (tip)
        tip->dismissAnimated(false);
    tip = CMPopTipView::initWithMessage(pointerWording(screen, desktop, phone));
    styleHelpTip(*tip);
    // The container is the key window's first subview, and the default directions apply.
    presentHelpTip(*tip, target, *window->subviews().front(), animated);
    // The count is raised only when the tip is actually presented.
    incrementTimesSeenHelpKey(key);
    return true;
}

int64_t timesSeenHelpKey(const std::string& key) {
    auto counters = foundation::UserDefaults::standard().object(kTimesSeenHelp);
    if (!counters)
        return 0;
    const auto* count = counters->find(key);
    // A missing dictionary or a missing key both read as 0.
    return count ? count->toInt64() : 0;
}

void incrementTimesSeenHelpKey(const std::string& key) {
    auto& defaults = foundation::UserDefaults::standard();
    foundation::Value::Dictionary counters;
    // The dictionary is stored as one value, so it is read whole, changed at one key and written
    // back whole.
    if (auto stored = defaults.object(kTimesSeenHelp))
        counters = stored->dictionary();
    counters[key] = foundation::Value(timesSeenHelpKey(key) + 1);
    defaults.set(kTimesSeenHelp, foundation::Value(std::move(counters)));
}

void resetTimesSeenHelp() {
    // Removing the dictionary makes every tip count as never seen.
    foundation::UserDefaults::standard().remove(kTimesSeenHelp);
}
