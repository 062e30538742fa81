// The container of a screen's filter editor. However it closes (a tap outside the pop-over, its own Done
// item when shown full screen, or Apply, which closes the whole container), the screen runs again with
// the filters as they now are: it says so here, once per closing.
#pragma once

#include "platform/ui/ViewController.h"

#include <functional>

class FilterNavigationController : public ui::NavigationController {
  public:
    using ui::NavigationController::NavigationController;
    std::function<void()> onClosed;
    void viewDidDisappear(bool animated) override {
        ui::NavigationController::viewDidDisappear(animated);
        if (onClosed)
            onClosed();
    }
};
