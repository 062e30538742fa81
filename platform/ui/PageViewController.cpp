// Page turning: the shown page is replaced by its neighbour with the usual appearance calls.
#include "platform/ui/PageViewController.h"

#include "platform/foundation/Dispatch.h"

namespace ui {

// A left swipe turns forward and a right swipe turns back, matching the arrow keys in
// pageTurnKeyAction. A page set before the view loaded is shown here without animation, since
// setViewControllers only shows a page once the view is loaded.
void PageViewController::loadView() {
    ViewController::loadView();
    left_ = std::make_shared<SwipeGestureRecognizer>([this](GestureRecognizer&) { turnForward(); });
    left_->setDirection(SwipeLeft);
    right_ = std::make_shared<SwipeGestureRecognizer>([this](GestureRecognizer&) { turnBack(); });
    right_->setDirection(SwipeRight);
    view().addGestureRecognizer(left_);
    view().addGestureRecognizer(right_);
    if (!pages_.empty())
        pages_.front()->showIn(view(), view().bounds(), false);
}

void PageViewController::setViewControllers(std::vector<Ptr> controllers, PageNavigationDirection direction,
                                            bool animated, std::function<void(bool)> completion) {
    // Only the front controller is made a child and shown. The old front one is hidden and
    // detached before the new one is added.
    Ptr old = pages_.empty() ? nullptr : pages_.front();
    if (old) {
        old->hideFromSuperview(animated);
        old->removeFromParentViewController();
    }
    pages_ = std::move(controllers);
    if (!pages_.empty()) {
        addChildViewController(pages_.front());
        if (isViewLoaded())
            pages_.front()->showIn(view(), view().bounds(), animated);
    }
    // The completion always gets true and runs later on the main queue, after this call has
    // returned.
    if (completion)
        dispatch::mainQueue().async([completion = std::move(completion)] { completion(true); });
}

// A null page turns nothing and answers false. The previous page is kept before the swap so the
// delegate can be told which page left; the delegate is called at once, with finished true.
bool PageViewController::turn(Ptr next, PageNavigationDirection direction) {
    if (!next)
        return false;
    Ptr previous = pages_.empty() ? nullptr : pages_.front();
    setViewControllers({std::move(next)}, direction, true);
    if (delegate_)
        delegate_->didFinishAnimating(*this, true, previous.get(), true);
    return true;
}

// Needs a data source and a shown page; the data source is asked for the page after the front one.
bool PageViewController::turnForward() {
    if (!dataSource_ || pages_.empty())
        return false;
    return turn(dataSource_->viewControllerAfterViewController(*this, *pages_.front()),
                PageNavigationDirection::Forward);
}

bool PageViewController::turnBack() {
    if (!dataSource_ || pages_.empty())
        return false;
    return turn(dataSource_->viewControllerBeforeViewController(*this, *pages_.front()),
                PageNavigationDirection::Reverse);
}

// The base class's action wins. Otherwise only Left and Right turn pages, with Right turning
// forward. The closure holds a shared pointer, so the controller lives until the action runs.
std::function<void()> PageViewController::pageTurnKeyAction(Key key) {
    if (auto inner = ViewController::pageTurnKeyAction(key))
        return inner;
    if (key != Key::Left && key != Key::Right)
        return nullptr;
    return [self = std::static_pointer_cast<PageViewController>(shared_from_this()), key] {
        if (key == Key::Right)
            self->turnForward();
        else
            self->turnBack();
    };
}

} // namespace ui
