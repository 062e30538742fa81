// The help bubble's sizing and placement, drawing, animations and the ways it is dismissed.
#include "controls/CMPopTipView.h"

#include "platform/foundation/Log.h"
#include "platform/graphics/Gradient.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

using ui::AffineTransform;
using ui::Point;
using ui::Rect;
using ui::Size;

namespace {
// The platform's default animation length.
constexpr double kDefaultDuration = 0.2;
// The text height the bubble measures within: larger than any tip.
constexpr double kMeasureHeight = 99999;
} // namespace

CMPopTipView::CMPopTipView(const Rect& frame) : View(frame) {
    // Set through setHasShadow so the layer's shadow offset, radius, colour and opacity are filled
    // in.
    setHasShadow(true);
}

std::shared_ptr<CMPopTipView> CMPopTipView::initWithTitle(std::string title, std::string message) {
    auto tip = std::make_shared<CMPopTipView>();
    tip->title_ = std::move(title);
    tip->message_ = std::move(message);
    // The title and message styles are set here only; initWithMessage keeps the fields' defaults.
    tip->titleFont_ = gfx::Font::boldSystem(16);
    tip->titleColor_ = gfx::Color::white();
    tip->titleAlignment_ = gfx::TextAlignment::Center;
    tip->textFont_ = gfx::Font::system(14);
    tip->textColor_ = gfx::Color::white();
    return tip;
}

std::shared_ptr<CMPopTipView> CMPopTipView::initWithMessage(std::string message) {
    auto tip = std::make_shared<CMPopTipView>();
    tip->accessibilityElement_ = true;
    // The hint is copied before message is moved into message_, so it does not read a moved-from
    // string.
    tip->accessibilityHint_ = message;
    tip->message_ = std::move(message);
    return tip;
}

std::shared_ptr<CMPopTipView> CMPopTipView::initWithCustomView(std::shared_ptr<ui::View> customView) {
    auto tip = std::make_shared<CMPopTipView>();
    tip->customView_ = std::move(customView);
    // maskCustomView_ makes layoutSubviews round and clip the custom view to the corner radius.
    tip->maskCustomView_ = true;
    if (tip->customView_)
        tip->addSubview(tip->customView_);
    return tip;
}

// ---- appearance

void CMPopTipView::setBackgroundColor(gfx::Color color) {
    // Each setter below stores its value and marks the view for redrawing; the change shows on the
    // next drawRect.
    fill_ = color;
    setNeedsDisplay();
}

void CMPopTipView::setBorderColor(gfx::Color color) {
    borderColor_ = color;
    setNeedsDisplay();
}

void CMPopTipView::setBorderWidth(double width) {
    borderWidth_ = width;
    setNeedsDisplay();
}

void CMPopTipView::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    setNeedsDisplay();
}

void CMPopTipView::setHas3DStyle(bool on) {
    has3DStyle_ = on;
    setNeedsDisplay();
}

void CMPopTipView::setHasGradientBackground(bool on) {
    hasGradient_ = on;
    setNeedsDisplay();
}

void CMPopTipView::setTextColor(gfx::Color color) {
    textColor_ = color;
    setNeedsDisplay();
}

void CMPopTipView::setTitleColor(std::optional<gfx::Color> color) {
    titleColor_ = color;
    setNeedsDisplay();
}

void CMPopTipView::setHasShadow(bool on) {
    // Setting the current value again leaves the layer untouched.
    if (on == hasShadow_)
        return;
    hasShadow_ = on;
    if (on) {
        layer().setShadowOffset({0, 3});
        layer().setShadowRadius(2);
        layer().setShadowColor(gfx::Color::black());
        layer().setShadowOpacity(0.3);
    } else {
        // Turning the shadow off only clears its opacity; the offset, radius and colour stay on
        // the layer.
        layer().setShadowOpacity(0);
    }
}

gfx::TextStyle CMPopTipView::titleStyle() const {
    gfx::TextStyle style;
    // An unset title font or colour draws as unstyled text does.
    style.font = titleFont_.value_or(gfx::Font::system(12));
    style.color = titleColor_.value_or(gfx::Color::black());
    style.alignment = titleAlignment_;
    // The same wrapping is used when measuring, so the drawn text fits the measured size.
    style.lineBreak = gfx::LineBreakMode::WordWrap;
    return style;
}

gfx::TextStyle CMPopTipView::messageStyle() const {
    gfx::TextStyle style;
    style.font = textFont_;
    style.color = textColor_;
    style.alignment = textAlignment_;
    style.lineBreak = gfx::LineBreakMode::WordWrap;
    return style;
}

// ---- geometry

Rect CMPopTipView::bubbleFrame() const {
    if (pointsSideways())
        return {pointDirection_ == 3 ? pointerSize_ : 0, 0, bubbleSize_.width, bubbleSize_.height};
    // Direction 1 puts the bubble below the tip; for example frameAround's tip y of 0 gives y =
    // pointerSize_, and its tip y of fullHeight - 2 in the other case gives y = 8.
    double y = pointDirection_ == 1 ? targetPoint_.y + pointerSize_
                                    : targetPoint_.y - pointerSize_ - bubbleSize_.height;
    return {sidePadding_, y, bubbleSize_.width, bubbleSize_.height};
}

Rect CMPopTipView::contentFrame() const {
    Rect b = bubbleFrame();
    double dx = cornerRadius_ + bubblePaddingX_, dy = cornerRadius_ + bubblePaddingY_;
    // Inset by corner radius plus padding on each side; for example a 200 x 100 bubble with radius
    // 10 and both paddings 2 gives a 176 x 76 content area 12 points in from each edge.
    return {b.origin.x + dx, b.origin.y + dy, b.size.width - 2 * dx, b.size.height - 2 * dy};
}

void CMPopTipView::layoutSubviews() {
    if (!customView_)
        return;
    // Refitted on each layout, so the custom view follows the bubble's content area.
    customView_->setFrame(contentFrame());
    if (maskCustomView_) {
        customView_->layer().setCornerRadius(cornerRadius_);
        customView_->setClipsToBounds(true);
    }
}

// ---- presenting

void CMPopTipView::presentPointingAtView(ui::View& targetView, ui::View& containerView, bool animated) {
    // While the tip is already shown, target_ keeps its earlier value.
    if (!isBeingShown())
        target_ = &targetView;
    // The counter makes a dismiss animation still running from an earlier showing skip its
    // clean-up when it ends.
    ++presentation_;
    dismissing_ = false;
    // The full-screen dismiss button is added once, before the tip, so the tip lies above it and
    // the button takes taps only outside the bubble.
    if (dismissTapAnywhere_ && !dismissTarget_)
        installDismissTarget(containerView);
    containerView.addSubview(shared_from_this());

    // The bubble is measured before placing, since every frame below depends on bubbleSize_.
    measureBubble(textWidth(containerView));
    Rect finalFrame;
    // Directions 3 and 4 place the tip beside the target; any other direction picks above or
    // below, then places across.
    if (preferredDirection_ == 3 || preferredDirection_ == 4) {
        finalFrame = frameBeside(targetView, containerView);
    } else {
        const double pointerY = choosePointDirection(targetView, containerView);
        finalFrame = frameAround(placeAcross(targetView, containerView), pointerY);
    }
    // Clears any scale left by an earlier pop animation before the new frame is set.
    setTransform(AffineTransform::identity());
    appear(finalFrame, animated);
    setNeedsLayout();
}

void CMPopTipView::installDismissTarget(ui::View& containerView) {
    dismissTarget_ = ui::Button::withType(ui::ButtonType::Custom);
    dismissTarget_->setTitle(std::string());
    // Captured weakly, so the button does not keep the tip alive.
    dismissTarget_->addTarget(ui::TouchUpInside, [weak = weak_from_this()](ui::Control&) {
        if (auto self = std::static_pointer_cast<CMPopTipView>(weak.lock()))
            self->dismissByUser();
    });
    // Covers the container's bounds as they are at this moment.
    dismissTarget_->setFrame(containerView.bounds());
    containerView.addSubview(dismissTarget_);
}

double CMPopTipView::textWidth(ui::View& containerView) const {
    const double containerWidth = containerView.frame().size.width;
    ui::Window* window = containerView.window();
    const bool pad =
        (window ? window->traitCollection() : ui::TraitCollection{}).idiom == ui::UserInterfaceIdiom::Pad;
    // With maxWidth_ set, it is used if narrower than the container; otherwise the container width
    // less 20 (pad) or 10 is used.
    if (maxWidth_ != 0)
        return maxWidth_ < containerWidth ? maxWidth_ : containerWidth - (pad ? 20 : 10);
    // With no maximum set, a pad gets a third of the container and other idioms two thirds,
    // truncated; for example a 320-wide container gives trunc(213.33) = 213.
    return std::trunc(pad ? containerWidth / 3 : 2 * containerWidth / 3);
}

void CMPopTipView::measureBubble(double width) {
    Size content;
    if (message_)
        content = gfx::TextLayout::plain(*message_, messageStyle(), {width, kMeasureHeight}).size();
    if (customView_)
        content = customView_->frame().size;
    if (title_) {
        Size t = gfx::TextLayout::plain(*title_, titleStyle(), {width, kMeasureHeight}).size();
        // The title stacks above the content: widths take the larger, heights add.
        content = {std::max(content.width, t.width), content.height + t.height};
    }
    // For example 100 x 40 content with paddings 2 and corner radius 10 gives a 124 x 64 bubble.
    bubbleSize_ = {content.width + 2 * bubblePaddingX_ + 2 * cornerRadius_,
                   content.height + 2 * bubblePaddingY_ + 2 * cornerRadius_};
}

double CMPopTipView::choosePointDirection(ui::View& targetView, ui::View& containerView) {
    // The target's y in the container's superview (the container itself under a window) against the
    // container's own frame y.
    ui::View* superview = containerView.superview();
    const ui::View* reference = dynamic_cast<ui::Window*>(superview) ? &containerView : superview;
    ui::View* targetSuper = targetView.superview();
    const double tY = targetSuper ? targetSuper->convertRectToView(targetView.frame(), reference).origin.y
                                  : targetView.frame().origin.y;
    const Rect container = containerView.frame();
    // A target wholly above the container's frame gets the tip at the container's top, pointing
    // up.
    if (tY + targetView.frame().size.height < container.origin.y) {
        pointDirection_ = 1;
        return 0;
    }
    // A target wholly below it gets the tip at the container's bottom, pointing down.
    if (tY > container.origin.y + container.size.height) {
        pointDirection_ = 2;
        return container.size.height;
    }
    return pointAtTargetWithin(targetView, containerView);
}

double CMPopTipView::pointAtTargetWithin(ui::View& targetView, ui::View& containerView) {
    const Rect tb = targetView.bounds();
    // The target's centre, or its top-left corner, converted into the container's coordinates.
    const Point from = showFromCenter_ ? Point{tb.midX(), tb.origin.y + tb.size.height / 2} : tb.origin;
    const Point p = targetView.convertPointToView(from, &containerView);
    pointDirection_ = preferredDirection_;
    if (pointDirection_ == 2)
        return p.y;
    // With no preference, the bubble goes above when the room below is no larger than the room
    // above; for example in a 600-tall container p.y 400 gives 200 <= 400, so direction 2.
    if (pointDirection_ == 0 && containerView.frame().size.height - p.y <= p.y) {
        pointDirection_ = 2;
        return p.y;
    }
    // Any other preference, including 1, places the bubble below, with the tip at p.y plus the
    // target's height.
    pointDirection_ = 1;
    return p.y + tb.size.height;
}

CMPopTipView::Across CMPopTipView::placeAcross(ui::View& targetView, ui::View& containerView) const {
    ui::View* targetSuper = targetView.superview();
    const double x = targetSuper ? targetSuper->convertPointToView(targetView.center(), &containerView).x
                                 : targetView.center().x;
    const double containerWidth = containerView.bounds().size.width;
    const double bw = bubbleSize_.width;
    // Centred on the target, then pushed in so sidePadding_ stays clear at each edge.
    double left = x - std::round(bw / 2);
    if (left < sidePadding_)
        left = sidePadding_;
    if (left + bw + sidePadding_ > containerWidth)
        left = containerWidth - bw - sidePadding_;
    double tip = x;
    // The tip is kept cornerRadius_ + pointerSize_ inside the bubble's edges; for example x 300,
    // width 320, bubble 200, padding 10, radius 10 and pointer 12 give left 110 and tip 288.
    if (x - pointerSize_ < left + cornerRadius_)
        tip = left + cornerRadius_ + pointerSize_;
    if (tip + pointerSize_ > left + bw - cornerRadius_)
        tip = left + bw - cornerRadius_ - pointerSize_;
    return {left, tip};
}

Rect CMPopTipView::frameAround(Across across, double pointerY) {
    // The extra 10 points leave room below the bubble in the view.
    const double fullHeight = bubbleSize_.height + pointerSize_ + 10;
    double viewY;
    if (pointDirection_ == 1) {
        viewY = pointerY + topMargin_;
        // targetPoint_ is kept relative to the bubble's left edge; buildBubblePath adds
        // sidePadding_ back.
        targetPoint_ = {across.tip - across.left, 0};
    } else {
        viewY = pointerY - fullHeight;
        // The tip sits 2 points above the view's bottom, which ends at pointerY.
        targetPoint_ = {across.tip - across.left, fullHeight - 2};
    }
    // The view reaches sidePadding_ beyond the bubble on both sides and is rounded out to whole
    // points.
    return Rect{across.left - sidePadding_, viewY, bubbleSize_.width + 2 * sidePadding_, fullHeight}
        .integral();
}

Rect CMPopTipView::frameBeside(ui::View& targetView, ui::View& containerView) {
    pointDirection_ = preferredDirection_;
    const Rect target = targetView.convertRectToView(targetView.bounds(), &containerView);
    const double bh = bubbleSize_.height, width = bubbleSize_.width + pointerSize_;
    // Direction 3 puts the view topMargin_ right of the target; direction 4 puts it topMargin_ to
    // the left.
    const double x =
        std::round(pointDirection_ == 3 ? target.maxX() + topMargin_ : target.minX() - topMargin_ - width);
    const double room = containerView.bounds().size.height;
    // Centred on the target's middle, then clamped inside the container; a bubble taller than the
    // container starts at 0.
    const double y = std::round(std::clamp(target.midY() - bh / 2, 0.0, std::max(0.0, room - bh)));
    // The tip at the target's middle, clear of the rounded corners.
    const double low = cornerRadius_ + pointerSize_;
    // For example bh 100 and low 22 with the target's middle at container y 30 give y 0 and tipY
    // clamp(30, 22, 78) = 30.
    const double tipY = std::clamp(target.midY() - y, low, std::max(low, bh - low));
    // The tip is on the view's left edge for direction 3 and on its right edge for direction 4.
    targetPoint_ = {pointDirection_ == 3 ? 0 : width, tipY};
    return Rect{x, y, width, bh};
}

void CMPopTipView::appear(const Rect& finalFrame, bool animated) {
    if (!animated) {
        setNeedsDisplay();
        ui::View::performWithoutAnimation([&] {
            setAlpha(1);
            setFrame(finalFrame);
        });
        return;
    }
    // Style 2 fades, style 1 pops, and any other value slides.
    if (animation_ == 2)
        return fadeIn(finalFrame);
    if (animation_ == 1)
        return popIn(finalFrame);
    slideIn(finalFrame);
}

void CMPopTipView::fadeIn(const Rect& finalFrame) {
    // Placed at the final frame, fully transparent, with no animation, so only the alpha change is
    // animated.
    ui::View::performWithoutAnimation([&] {
        setAlpha(0);
        setFrame(finalFrame);
    });
    setNeedsDisplay();
    ui::View::animate(0.15, [this] { setAlpha(1); });
}

void CMPopTipView::popIn(const Rect& finalFrame) {
    ui::View::performWithoutAnimation([&] {
        setFrame(finalFrame);
        setAlpha(0.5);
    });
    // Starts at three quarters size and half opacity, grows past full size to 1.1, then settles.
    setTransform(AffineTransform::scale(0.75, 0.75));
    // popAnimationDidStop: the overshoot settles back to the identity.
    ui::View::animate(
        0.15,
        [this] {
            setTransform(AffineTransform::scale(1.1, 1.1));
            setAlpha(1);
        },
        [weak = weak_from_this()](bool) {
            // The completion holds the tip weakly; the short settle animation holds it only while
            // it runs.
            if (auto self = weak.lock())
                ui::View::animate(0.1, [self] { self->setTransform(AffineTransform::identity()); });
        });
    setNeedsDisplay();
}

void CMPopTipView::slideIn(const Rect& finalFrame) {
    Rect below = finalFrame;
    // Starts 10 points lower and rises into place as it fades in, the reverse of the sliding
    // dismissal.
    below.origin.y += 10;
    ui::View::performWithoutAnimation([&] {
        setAlpha(0);
        setFrame(below);
    });
    setNeedsDisplay();
    ui::View::animate(kDefaultDuration, [this, finalFrame] {
        setAlpha(1);
        setFrame(finalFrame);
    });
}

void CMPopTipView::presentPointingAtBarButtonItem(ui::BarButtonItem& barButtonItem, bool animated) {
    std::shared_ptr<ui::Button> targetView = barButtonItem.view();
    // The button's window serves as the container.
    ui::Window* containerView = targetView ? targetView->window() : nullptr;
    if (!containerView) {
        foundation::log("Cannot determine container view from UIBarButtonItem: BarButtonItem \"" +
                        barButtonItem.title() + "\"");
        // With no button view or window, target_ is cleared and nothing is shown.
        target_ = std::monostate{};
        return;
    }
    target_ = &barButtonItem;
    presentPointingAtView(*targetView, *containerView, animated);
}

// ---- drawing

void CMPopTipView::buildBubblePath(gfx::Context& ctx) const {
    Rect b = bubbleFrame();
    double bx = b.origin.x, by = b.origin.y, bw = b.size.width, bh = b.size.height;
    double p = pointerSize_, r = cornerRadius_;
    // Vertical directions store the tip relative to the bubble, so sidePadding_ is added back
    // here.
    Point t{targetPoint_.x + (pointsSideways() ? 0 : sidePadding_), targetPoint_.y};
    ctx.beginPath();
    // The path runs from the tip to one side of the pointer's base, round the four rounded
    // corners, and back to the other side; the base is 2 * pointerSize_ wide.
    ctx.moveToPoint(t.x, t.y);
    if (pointDirection_ == 3) {
        ctx.addLineToPoint(bx, t.y - p);
        ctx.addArcToPoint(bx, by, bx + r, by, r);
        ctx.addArcToPoint(bx + bw, by, bx + bw, by + r, r);
        ctx.addArcToPoint(bx + bw, by + bh, bx + bw - r, by + bh, r);
        ctx.addArcToPoint(bx, by + bh, bx, by + bh - r, r);
        ctx.addLineToPoint(bx, t.y + p);
    } else if (pointDirection_ == 4) {
        ctx.addLineToPoint(bx + bw, t.y + p);
        ctx.addArcToPoint(bx + bw, by + bh, bx + bw - r, by + bh, r);
        ctx.addArcToPoint(bx, by + bh, bx, by + bh - r, r);
        ctx.addArcToPoint(bx, by, bx + r, by, r);
        ctx.addArcToPoint(bx + bw, by, bx + bw, by + r, r);
        ctx.addLineToPoint(bx + bw, t.y - p);
    } else if (pointDirection_ == 1) {
        // Direction 1: the base lies on the bubble's top edge, pointerSize_ below the tip.
        ctx.addLineToPoint(t.x + p, t.y + p);
        ctx.addArcToPoint(bx + bw, by, bx + bw, by + r, r);
        ctx.addArcToPoint(bx + bw, by + bh, bx + bw - r, by + bh, r);
        ctx.addArcToPoint(bx, by + bh, bx, by + bh - r, r);
        ctx.addArcToPoint(bx, by, bx + r, by, r);
        ctx.addLineToPoint(t.x - p, t.y + p);
    } else {
        // Every other value draws the pointer down from the bottom edge.
        ctx.addLineToPoint(t.x - p, t.y - p);
        ctx.addArcToPoint(bx, by + bh, bx, by + bh - r, r);
        ctx.addArcToPoint(bx, by, bx + r, by, r);
        ctx.addArcToPoint(bx + bw, by, bx + bw, by + r, r);
        ctx.addArcToPoint(bx + bw, by + bh, bx + bw - r, by + bh, r);
        ctx.addLineToPoint(t.x + p, t.y - p);
    }
    ctx.closePath();
}

void CMPopTipView::drawRect(gfx::Context& ctx, const Rect&) {
    Rect b = bubbleFrame();
    ctx.setStrokeColor(gfx::Color::black());
    ctx.setLineWidth(borderWidth_);

    buildBubblePath(ctx);
    // The path is copied because clip and the fills consume the current path; the copy is used
    // again for the 3D frame and the border.
    gfx::Path bubble = ctx.copyPath();
    ctx.saveGState();
    ctx.clip();

    if (hasGradient_) {
        const gfx::Color c = fill_;
        // After a user tap every channel is raised by 0.25, so the bubble lightens as it goes.
        double h = highlight_ ? 0.25 : 0;
        // L is the bubble's middle as a fraction of the view's height; above it the colour is
        // scaled by 1.16, at it by 1.08, and from 0.03 below it by 1, for example a channel of 0.5
        // gives 0.58, 0.54 and 0.5.
        double L = (b.origin.y + b.size.height / 2) / bounds().size.height;
        auto lit = [&](double k) {
            return gfx::Color{c.red * k + h, c.green * k + h, c.blue * k + h, c.alpha};
        };
        gfx::Gradient gradient(
            {{0, lit(1.16)}, {L - 0.03, lit(1.16)}, {L, lit(1.08)}, {L + 0.03, lit(1)}, {1, lit(1)}});
        ctx.drawLinearGradient(gradient, {0, 0}, {0, bounds().maxY()}, 0);
    } else {
        ctx.setFillColor(fill_);
        // Filling the whole bounds is confined to the bubble by the clip.
        ctx.fillRect(bounds());
    }

    if (has3DStyle_) {
        // A frame around the bubble, filled even-odd: only its shadows fall inside the clip, a light
        // edge along the top and a dark one along the bottom.
        ctx.saveGState();
        ctx.beginPath();
        // Grown by 30 points on each side, so the even-odd fill leaves a band around the bubble to
        // cast the shadows.
        ctx.addRect(bubble.boundingBox().insetBy(-30, -30));
        ctx.addPath(bubble);
        ctx.closePath();
        gfx::Path frame = ctx.copyPath();
        gfx::Color light = gfx::Color::white().withAlpha(0.75);
        ctx.setShadow({0, 4}, 4, light);
        ctx.setFillColor(light);
        ctx.eoFillPath();
        // The first fill consumed the path, so the frame is added again for the dark shadow.
        ctx.addPath(frame);
        gfx::Color dark = gfx::Color::black().withAlpha(0.4);
        ctx.setShadow({0, -4}, 4, dark);
        ctx.setFillColor(dark);
        ctx.eoFillPath();
        ctx.restoreGState();
    }
    // The clip is dropped before stroking, so the whole border width shows, not only its inner
    // half.
    ctx.restoreGState();

    if (borderWidth_ > 0) {
        ctx.setStrokeColor(borderColor_);
        ctx.addPath(bubble);
        ctx.strokePath();
    }

    Rect text = contentFrame().integral();
    if (title_) {
        ctx.drawText(*title_, text, titleStyle());
        // The message starts below the title, moved down by the title's height measured at this
        // width.
        text.origin.y +=
            gfx::TextLayout::plain(*title_, titleStyle(), {text.size.width, kMeasureHeight}).size().height;
    }
    if (message_)
        ctx.drawText(*message_, text, messageStyle());
}

// ---- dismissing

void CMPopTipView::dismissAnimated(bool animated) {
    if (!animated) {
        // Without animation the tip is removed at once.
        finaliseDismiss();
        return;
    }
    // Stops taps and hit tests from starting a second dismissal while this one runs.
    dismissing_ = true;
    // dismissAnimationDidStop: only if no presentation came in between.
    // Held weakly: the animation lives on the tip's own layer, so a strong hold would keep a tip whose
    // window went away before the animation ended alive for ever. The container holds it meanwhile.
    auto done = [weak =
                     std::weak_ptr<CMPopTipView>(std::static_pointer_cast<CMPopTipView>(shared_from_this())),
                 shown = presentation_](bool) {
        auto self = weak.lock();
        if (self && self->presentation_ == shown)
            self->finaliseDismiss();
    };
    // Style 2 fades out over 0.3 seconds; others fade while dropping 10 points over the default
    // duration.
    if (animation_ == 2) {
        ui::View::animate(
            0.3, [this] { setAlpha(0); }, done);
        return;
    }
    Rect moved = frame();
    moved.origin.y += 10;
    ui::View::animate(
        kDefaultDuration,
        [this, moved] {
            setAlpha(0);
            setFrame(moved);
        },
        done);
}

void CMPopTipView::finaliseDismiss() {
    auto keep = shared_from_this(); // the container may hold the last reference
    // The timer is cancelled so an earlier auto-dismissal cannot fire after the tip has gone.
    if (autoDismissTimer_)
        autoDismissTimer_->cancel();
    autoDismissTimer_.reset();
    if (dismissTarget_) {
        dismissTarget_->removeFromSuperview();
        dismissTarget_.reset();
    }
    removeFromSuperview();
    highlight_ = false;
    dismissing_ = false;
    // Clearing these lets the next presentation set its own target and reinstall the dismiss
    // button.
    target_ = std::monostate{};
}

void CMPopTipView::dismissByUser() {
    // The highlight makes the next redraw lighten the gradient as the tip fades.
    highlight_ = true;
    setNeedsDisplay();
    dismissAnimated(true);
    // The delegate is told at once, not when the animation ends.
    notifyDelegatePopTipViewWasDismissedByUser();
}

void CMPopTipView::notifyDelegatePopTipViewWasDismissedByUser() {
    if (delegate_)
        delegate_->popTipViewWasDismissedByUser(*this);
}

void CMPopTipView::touchesBegan(const ui::Touches& touches, const ui::Event& event) {
    if (disableTapToDismiss_) {
        // With tap-to-dismiss off, touches go to the base view's handling.
        View::touchesBegan(touches, event);
        return;
    }
    // A tip on its way out takes no second tap, as a view being animated takes none.
    if (!dismissing_)
        dismissByUser();
}

ui::View* CMPopTipView::hitTest(Point p, const ui::Event* event) {
    if (!dismissAlong_)
        return View::hitTest(p, event);
    // A hit test can run more than once for one touch; the dismissing_ check keeps it to one
    // dismissal.
    if (!dismissing_ && isBeingShown()) {
        dismissAnimated(true);
        notifyDelegatePopTipViewWasDismissedByUser();
    }
    return nullptr;
}

void CMPopTipView::autoDismissAnimated(bool animated, double timeInterval) {
    autoDismissUserInfo_ = foundation::Value::Dictionary{{"animated", animated}};
    // A new call cancels any pending timer, so only the latest interval counts.
    if (autoDismissTimer_)
        autoDismissTimer_->cancel();
    // autoDismissAnimatedDidFire: dismisses with the stored flag, then tells the delegate as a tap does.
    autoDismissTimer_ = dispatch::after(timeInterval, dispatch::mainQueue(), [weak = weak_from_this()] {
        auto self = std::static_pointer_cast<CMPopTipView>(weak.lock());
        if (!self)
            return;
        // A missing flag counts as not animated.
        bool stored = self->autoDismissUserInfo_.find("animated") &&
                      self->autoDismissUserInfo_.find("animated")->toBool();
        // Cleared before dismissing, so finaliseDismiss finds no timer to cancel while this one is
        // running.
        self->autoDismissTimer_.reset();
        self->dismissAnimated(stored);
        self->notifyDelegatePopTipViewWasDismissedByUser();
    });
}
