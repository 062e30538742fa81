// Views over layers: geometry, the tree, hit testing, responders and animation blocks.
#include "platform/ui/View.h"

#include "platform/foundation/Dispatch.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cxxabi.h>
#include <typeinfo>

namespace ui {

// The layer of a view: it asks the view to lay out and draw, and tells it when its size changed.
class ViewLayer : public layers::Layer {
  public:
    // Holds a raw pointer back to its view. The view's destructor calls detach, so a layer still
    // held elsewhere stops calling into it.
    explicit ViewLayer(View* view) : view_(view) {}
    void detach() { view_ = nullptr; }
    void layoutSublayers() override {
        if (view_)
            view_->layoutSubviews();
        Layer::layoutSublayers();
    }
    // The layer's own drawing comes first and the view's drawRect goes on top. drawCount_ counts
    // only calls that reach a view.
    void drawInContext(gfx::Context& ctx) override {
        Layer::drawInContext(ctx);
        if (!view_)
            return;
        ++view_->drawCount_;
        view_->drawRect(ctx, bounds());
    }

  protected:
    // Only size changes reach the view; a change of origin alone returns here. The first change
    // reports the default-constructed lastSize_ as the old size.
    void boundsDidChange() override {
        Size now = bounds().size;
        if (now == lastSize_)
            return;
        Size old = lastSize_;
        lastSize_ = now;
        if (view_)
            view_->boundsSizeDidChange(old);
    }

  private:
    View* view_;
    Size lastSize_;
};

namespace {

// pending counts started animations not yet complete. closed marks that the block has returned.
// finished stays true only while every completed animation reported true.
struct AnimationGroup {
    int pending = 0;
    bool closed = false;
    bool finished = true;
    std::function<void(bool)> completion;
};

struct AnimationBlock {
    double duration = 0;
    double delay = 0;
    unsigned options = 0;
    std::shared_ptr<AnimationGroup> group;
};

// The open animation blocks (main thread only, as all view work is).
std::vector<AnimationBlock>& openBlocks() {
    // A stack: nested animate calls push their own block, and animateChange uses the innermost
    // one.
    static std::vector<AnimationBlock> blocks;
    return blocks;
}
int& withoutAnimationDepth() {
    static int depth = 0;
    return depth;
}

void finishGroup(const std::shared_ptr<AnimationGroup>& group) {
    // Fires only once the block has closed and every animation has completed. Moving the
    // completion out and clearing it makes it run at most once.
    if (!group->closed || group->pending > 0 || !group->completion)
        return;
    auto completion = std::move(group->completion);
    group->completion = nullptr;
    bool finished = group->finished;
    // Later: completions often start the next animation, which must not happen inside a tick.
    dispatch::mainQueue().async([completion, finished] { completion(finished); });
}

std::function<double(double)> curveFor(unsigned options) {
    // Bits 16-19 choose the curve. At t = 0.5, case 1 gives 0.25, case 2 gives 0.75, and the
    // default (0 and unused values) gives 0.5 with zero slope at both ends. Case 3 gives the
    // animation no timing function.
    switch ((options >> 16) & 0xF) {
    case 1:
        return [](double t) { return t * t; };
    case 2:
        return [](double t) { return 1 - (1 - t) * (1 - t); };
    case 3:
        return {};
    default:
        return [](double t) { return t * t * (3 - 2 * t); };
    }
}

} // namespace

Point Touch::locationInView(const View* view) const {
    // A null view answers window coordinates. Otherwise converting from null maps from the window,
    // or from an off-screen tree's root.
    if (!view)
        return locationInWindow;
    return view->convertPointFromView(locationInWindow, nullptr);
}

Point Touch::previousLocationInView(const View* view) const {
    if (!view)
        return previousLocationInWindow;
    return view->convertPointFromView(previousLocationInWindow, nullptr);
}

View::View(const Rect& frame) : layer_(std::make_shared<ViewLayer>(this)) {
    // Set straight on the layer, so a view made inside an animation block does not animate its
    // first frame.
    layer_->setFrame(frame);
}

View::~View() {
    static_cast<ViewLayer&>(*layer_).detach();
    // Subviews may outlive this view through other owners, so their back pointers are cleared.
    for (auto& sub : subviews_)
        sub->superview_ = nullptr;
}

void View::animateChange(const char* keyPath, layers::AnimatedValue from, layers::AnimatedValue to) {
    auto& blocks = openBlocks();
    // The caller has already set the model value, so each early return simply makes the change at
    // once.
    if (blocks.empty() || withoutAnimationDepth() > 0 || !layer_->clock())
        return;
    const AnimationBlock& block = blocks.back();
    if (block.duration <= 0)
        return;
    layers::Animation a;
    a.keyPath = keyPath;
    a.from = from;
    a.to = to;
    a.duration = block.duration;
    a.beginTime = layer_->clock()->now() + block.delay;
    a.timing = curveFor(block.options);
    if (block.options & AnimationOptionRepeat)
        a.repeatCount = INFINITY;
    a.autoreverses = (block.options & AnimationOptionAutoreverse) != 0;
    // The shared group outlives animate. Each animation holds it until its completion decrements
    // pending and folds its result into finished.
    auto group = block.group;
    ++group->pending;
    a.completion = [group](bool finished) {
        --group->pending;
        group->finished = group->finished && finished;
        finishGroup(group);
    };
    layer_->addAnimation(std::move(a), keyPath);
}

void View::setFrame(const Rect& frame) {
    // Presentation values are read before the change, so an animation starts where the layer
    // appears now, mid-flight if one is running. Each part animates only when it differs from the
    // new model value.
    Point oldPosition = layer_->presentationPosition();
    Rect oldBounds = layer_->presentationBounds();
    layer_->setFrame(frame);
    if (oldPosition != layer_->position())
        animateChange("position", oldPosition, layer_->position());
    if (oldBounds != layer_->bounds())
        animateChange("bounds", oldBounds, layer_->bounds());
}

void View::setBounds(const Rect& bounds) {
    Rect old = layer_->presentationBounds();
    layer_->setBounds(bounds);
    if (old != bounds)
        animateChange("bounds", old, bounds);
}

void View::setCenter(Point center) {
    Point old = layer_->presentationPosition();
    layer_->setPosition(center);
    if (old != center)
        animateChange("position", old, center);
}

void View::setTransform(const AffineTransform& transform) {
    AffineTransform old = layer_->presentationTransform();
    layer_->setTransform(transform);
    if (old != transform)
        animateChange("transform", old, transform);
}

void View::setAlpha(double alpha) {
    double old = layer_->presentationOpacity();
    layer_->setOpacity(alpha);
    if (old != alpha)
        animateChange("opacity", old, alpha);
}

void View::setBackgroundColor(std::optional<Color> color) {
    // Compares the model colour, not a presentation one; an absent colour animates as clear.
    auto old = layer_->backgroundColor();
    layer_->setBackgroundColor(color);
    if (old != color)
        animateChange("backgroundColor", old.value_or(Color::clear()), color.value_or(Color::clear()));
}

std::optional<Color> View::tintColor() const {
    // Answers the nearest colour set from this view upward. With none set it answers the fixed
    // colour below, so the result is never empty.
    for (const View* v = this; v; v = v->superview_)
        if (v->tintColor_)
            return v->tintColor_;
    return Color{0, 0.478, 1, 1};
}

void View::boundsSizeDidChange(Size old) {
    if (autoresizesSubviews_)
        resizeSubviews(old);
    setNeedsLayout();
}

namespace {

// Spreads `delta` over the flexible parts of one axis in proportion to their present lengths.
void spread(double delta, bool flexLead, bool flexSize, bool flexTrail, double lead, double size,
            double trail, double& newLead, double& newSize) {
    // Example: a delta of 30 with a flexible lead of 10 and size of 50 gives a total of 60, so the
    // lead becomes 15 and the size 75. With all flexible lengths zero, each part takes delta /
    // count. The trailing margin is never written and takes whatever remains.
    newLead = lead;
    newSize = size;
    double total = (flexLead ? lead : 0) + (flexSize ? size : 0) + (flexTrail ? trail : 0);
    int count = int(flexLead) + int(flexSize) + int(flexTrail);
    if (count == 0)
        return;
    auto share = [&](bool flex, double length) {
        if (!flex)
            return 0.0;
        return total > 0 ? delta * length / total : delta / count;
    };
    newLead = lead + share(flexLead, lead);
    // The size cannot go below zero; the leading edge has no such floor.
    newSize = std::max(0.0, size + share(flexSize, size));
}

} // namespace

void View::resizeSubviews(Size old) {
    Size now = bounds().size;
    double dw = now.width - old.width;
    double dh = now.height - old.height;
    if (dw == 0 && dh == 0)
        return;
    for (const Ptr& sub : subviews_) {
        unsigned m = sub->autoresizingMask_;
        if (m == 0)
            continue;
        Rect f = sub->frame();
        Rect r = f;
        // The trailing margin is measured against the old size, the one the frame was laid out in.
        spread(dw, m & FlexibleLeftMargin, m & FlexibleWidth, m & FlexibleRightMargin, f.origin.x,
               f.size.width, old.width - f.maxX(), r.origin.x, r.size.width);
        spread(dh, m & FlexibleTopMargin, m & FlexibleHeight, m & FlexibleBottomMargin, f.origin.y,
               f.size.height, old.height - f.maxY(), r.origin.y, r.size.height);
        // Goes through setFrame, so inside an animation block the subviews' resizing animates too.
        if (r != f)
            sub->setFrame(r);
    }
}

void View::attach(const Ptr& view, size_t index) {
    // Null and this view itself are ignored. The old window is read before detaching and the index
    // is clamped after, so a move within one superview counts positions without the view.
    if (!view || view.get() == this)
        return;
    Window* oldWindow = view->window();
    view->detachFromSuperview();
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + std::ptrdiff_t(index), view);
    view->superview_ = this;
    layer_->insertSublayerAtIndex(view->layer_, index);
    view->didMoveToSuperview();
    // Window notifications go out only when the window really changes, not for moves within one
    // window.
    if (oldWindow != view->window())
        view->notifyWindowChange();
}

void View::detachFromSuperview() {
    if (!superview_)
        return;
    auto& siblings = superview_->subviews_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const Ptr& p) { return p.get() == this; });
    // The back pointer and the layer go before the erase, since dropping the last owning pointer
    // there can destroy this view.
    superview_ = nullptr;
    layer_->removeFromSuperlayer();
    if (it != siblings.end())
        siblings.erase(it); // may release this view: touch nothing after
}

void View::notifyWindowChange() {
    didMoveToWindow();
    // Iterates a copy because didMoveToWindow may add or remove subviews.
    for (const Ptr& sub : std::vector<Ptr>(subviews_))
        sub->notifyWindowChange();
}

void View::addSubview(const Ptr& view) {
    attach(view, subviews_.size());
}

void View::insertSubviewAtIndex(const Ptr& view, size_t index) {
    attach(view, index);
}

namespace {
size_t indexOf(const std::vector<View::Ptr>& views, const View* v) {
    for (size_t i = 0; i < views.size(); ++i)
        if (views[i].get() == v)
            return i;
    return views.size();
}
} // namespace

void View::insertSubviewBelow(const Ptr& view, const View* sibling) {
    // Detaching first gives the sibling the index it will have once the view is gone. An unknown
    // sibling puts the view at the back.
    if (view && view->superview_ == this)
        view->detachFromSuperview();
    attach(view, indexOf(subviews_, sibling) == subviews_.size() ? 0 : indexOf(subviews_, sibling));
}

void View::insertSubviewAbove(const Ptr& view, const View* sibling) {
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): detaching may free what `view` refers to.
    Ptr keep = view;
    if (view && view->superview_ == this)
        view->detachFromSuperview();
    size_t i = indexOf(subviews_, sibling);
    // An unknown sibling puts the view at the front.
    attach(keep, i == subviews_.size() ? subviews_.size() : i + 1);
}

void View::bringSubviewToFront(const View* view) {
    size_t i = indexOf(subviews_, view);
    if (i == subviews_.size())
        return;
    // A copy, because attach takes a reference and would otherwise read an element of subviews_
    // that detaching erases.
    Ptr keep = subviews_[i];
    attach(keep, subviews_.size());
}

void View::sendSubviewToBack(const View* view) {
    size_t i = indexOf(subviews_, view);
    if (i == subviews_.size())
        return;
    // Copied for the same reason as in bringSubviewToFront.
    Ptr keep = subviews_[i];
    attach(keep, 0);
}

void View::removeFromSuperview() {
    if (!superview_)
        return;
    // Keeps this view alive through the detach below, which can drop its last owner. The view must
    // already be held by a shared_ptr.
    Ptr keep = shared_from_this();
    Window* oldWindow = window();
    // The first responder leaving the window resigns as it would for a tap elsewhere, so a field
    // taken away while edited (a cell scrolled out and reused) commits its text before it goes.
    if (oldWindow)
        if (View* fr = oldWindow->firstResponder(); fr && fr->isDescendantOfView(this)) {
            fr->resignFirstResponder();
            // A responder that refuses is cleared anyway.
            if (oldWindow->firstResponder() == fr)
                oldWindow->clearFirstResponder();
        }
    // Resigning can run code that has already removed this view.
    if (!superview_)
        return;
    detachFromSuperview();
    // didMoveToSuperview goes to this view only, while the window change goes down the whole
    // subtree.
    didMoveToSuperview();
    if (oldWindow)
        notifyWindowChange();
}

bool View::isDescendantOfView(const View* view) const {
    for (const View* v = this; v; v = v->superview_)
        if (v == view)
            return true;
    return false;
}

Window* View::window() const {
    const View* v = this;
    while (v->superview_)
        v = v->superview_;
    // Null when the root is not a Window, as for an off-screen tree.
    return dynamic_cast<Window*>(const_cast<View*>(v));
}

View* View::viewWithTag(int tag) {
    // Checks this view first, then each subtree in order, so the first match depth first wins. Tag
    // 0, the default, matches an untagged this.
    if (tag_ == tag)
        return this;
    for (const Ptr& sub : subviews_)
        if (View* found = sub->viewWithTag(tag))
            return found;
    return nullptr;
}

void View::setIdentifier(std::string id) {
    identifier_ = std::move(id);
    layer_->setName(identifier_);
}

View* View::viewWithIdentifier(const std::string& id) {
    if (identifier_ == id)
        return this;
    for (const Ptr& sub : subviews_)
        if (View* found = sub->viewWithIdentifier(id))
            return found;
    return nullptr;
}

Point View::convertPointToView(Point p, const View* to) const {
    return layer_->convertPointToLayer(p, to ? to->layer_.get() : nullptr);
}

Point View::convertPointFromView(Point p, const View* from) const {
    return layer_->convertPointFromLayer(p, from ? from->layer_.get() : nullptr);
}

Rect View::convertRectToView(const Rect& r, const View* to) const {
    return layer_->convertRectToLayer(r, to ? to->layer_.get() : nullptr);
}

Rect View::convertRectFromView(const Rect& r, const View* from) const {
    return layer_->convertRectFromLayer(r, from ? from->layer_.get() : nullptr);
}

bool View::pointInside(Point p, const Event*) const {
    return bounds().contains(p);
}

View* View::hitTest(Point p, const Event* event) {
    // Below 0.01 opacity a view counts as invisible and catches nothing.
    if (isHidden() || !userInteractionEnabled_ || alpha() < 0.01)
        return nullptr;
    // A point outside this view's bounds skips all its subviews, even parts of them that lie
    // beyond it.
    if (!pointInside(p, event))
        return nullptr;
    // Last subview first: the one added last is in front and wins an overlap.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        View* sub = it->get();
        Point q = sub->convertPointFromView(p, this);
        if (View* hit = sub->hitTest(q, event))
            return hit;
    }
    return this;
}

void View::sizeToFit() {
    Size s = sizeThatFits(bounds().size);
    Rect f = frame();
    // The origin stays; only the size comes from sizeThatFits.
    setFrame({f.origin, s});
}

void View::touchesBegan(const Touches& touches, const Event& event) {
    if (superview_)
        superview_->touchesBegan(touches, event);
}

void View::touchesMoved(const Touches& touches, const Event& event) {
    if (superview_)
        superview_->touchesMoved(touches, event);
}

void View::touchesEnded(const Touches& touches, const Event& event) {
    if (superview_)
        superview_->touchesEnded(touches, event);
}

void View::touchesCancelled(const Touches& touches, const Event& event) {
    if (superview_)
        superview_->touchesCancelled(touches, event);
}

bool View::becomeFirstResponder() {
    return canBecomeFirstResponder() && takeFirstResponder();
}

bool View::takeFirstResponder() {
    Window* w = window();
    if (!w)
        return false;
    if (w->firstResponder() == this)
        return true;
    // The current responder must resign first; if it refuses, this view does not take over.
    if (View* current = w->firstResponder(); current && !current->resignFirstResponder())
        return false;
    w->setFirstResponder(this);
    return true;
}

bool View::resignFirstResponder() {
    // Always answers true. It clears the window's responder only when this view holds it.
    Window* w = window();
    if (w && w->firstResponder() == this)
        w->clearFirstResponder();
    return true;
}

bool View::isFirstResponder() const {
    Window* w = window();
    return w && w->firstResponder() == this;
}

std::vector<MenuAction> View::contextMenuActions(Point p) {
    // An absent provider and an empty function both give no actions.
    return menuProvider_ && *menuProvider_ ? (*menuProvider_)(p) : std::vector<MenuAction>{};
}

void View::setContextMenuProvider(MenuProvider provider) {
    // An empty function is stored as none, so contextMenuActions never calls it.
    menuProvider_ = provider ? std::make_unique<MenuProvider>(std::move(provider)) : nullptr;
}

// Answers true when no responder inside this view remains or when it resigns. Otherwise it answers
// force, clearing the responder when forced.
bool View::endEditing(bool force) {
    Window* w = window();
    if (!w)
        return true;
    View* fr = w->firstResponder();
    if (!fr || !fr->isDescendantOfView(this))
        return true;
    if (fr->resignFirstResponder())
        return true;
    if (force)
        w->clearFirstResponder();
    return force;
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
    if (!recognizer)
        return;
    // A recognizer on another view is taken off it first.
    if (View* old = recognizer->view(); old && old != this)
        old->removeGestureRecognizer(recognizer.get());
    recognizer->view_ = this;
    recognizers_.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
    auto it = std::find_if(recognizers_.begin(), recognizers_.end(),
                           [&](const auto& r) { return r.get() == recognizer; });
    if (it == recognizers_.end())
        return;
    (*it)->view_ = nullptr;
    recognizers_.erase(it);
}

std::string View::className() const {
    int status = 0;
    const char* mangled = typeid(*this).name();
    // Falls back to the mangled name when demangling fails; freeing a null result does nothing.
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : mangled;
    std::free(name);
    return out;
}

std::string View::describe() const {
    Rect f = frame();
    char buf[160];
    // snprintf cuts the text to fit the buffer, and %g drops needless zeros, so 10.0 prints as 10.
    std::snprintf(buf, sizeof buf, "(%g %g; %g %g)", f.origin.x, f.origin.y, f.size.width, f.size.height);
    std::string out = className() + " " + buf;
    if (!identifier_.empty())
        out += " id=" + identifier_;
    if (tag_ != 0)
        out += " tag=" + std::to_string(tag_);
    if (isHidden())
        out += " hidden";
    std::string text = displayedText();
    if (!text.empty())
        out += " \"" + text + "\"";
    return out;
}

void View::animate(double duration, double delay, unsigned options, const std::function<void()>& animations,
                   std::function<void(bool)> completion) {
    // Changes inside the block read it from the stack. After the pop and close, finishGroup queues
    // the completion if no animation started; otherwise the last animation to complete does.
    auto group = std::make_shared<AnimationGroup>();
    group->completion = std::move(completion);
    openBlocks().push_back({duration, delay, options, group});
    if (animations)
        animations();
    openBlocks().pop_back();
    group->closed = true;
    finishGroup(group);
}

void View::performWithoutAnimation(const std::function<void()>& changes) {
    ++withoutAnimationDepth();
    changes();
    --withoutAnimationDepth();
}

} // namespace ui
