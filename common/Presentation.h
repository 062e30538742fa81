// Presented screens: where a screen inside a presented container (a navigation controller shown as a
// popover, say) finds the controller that presented that container, to close the whole of it; the size
// of a list shown as a popover.
#pragma once

#include "platform/ui/TableViewController.h"
#include "platform/ui/ViewController.h"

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

// The size of a list shown as a popover: as tall as the whole list (its header, a search field say,
// included), never less than `least`, and as wide as its longest row's text, never less than `width`. The
// popover takes as much of that as the window has room for, so that a list shows every row and every
// name the window can hold.
ui::Size listPopoverSize(ui::TableViewController& list, double width, double least);
