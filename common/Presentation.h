// Presented screens: where a screen inside a presented container (a navigation controller shown as a
// popover, say) finds the controller that presented that container, to close the whole of it; the size
// of a list shown as a popover.
#pragma once

#include "platform/ui/TableViewController.h"
#include "platform/ui/ViewController.h"

#include <algorithm>

inline ui::ViewController* presenterOfContainer(ui::ViewController& screen) {
    ui::ViewController* container = &screen;
    while (container->parentViewController())
        container = container->parentViewController();
    return container->presentingViewController();
}

// The arrow direction of the popover the screen's container was presented in (0: shown full screen or
// not presented at all).
inline unsigned containerArrowDirection(ui::ViewController& screen) {
    ui::ViewController* container = &screen;
    while (container->parentViewController())
        container = container->parentViewController();
    return container->popoverPresentationController().arrowDirection;
}

// The size of a list shown as a popover: `width` wide and as tall as the whole list (its header, a search
// field say, included), never less than `least`. The popover takes as much of that height as the window
// has room for, so that a list shows every row the window can hold.
inline ui::Size listPopoverSize(ui::TableViewController& list, double width, double least) {
    list.view();
    list.tableView().reloadData();
    return {width, std::max(least, list.tableView().contentSize().height)};
}
