// The desktop window's shortcuts and what they do.
#include "program/DesktopShortcuts.h"

#include "app/FilesViewController.h"
#include "common/PrintableResult.h"
#include "platform/ui/ViewController.h"
#include "program/OvridaAppDelegate.h"

namespace {

// The glossary item among a controller's bar items, of the controller shown at the top of a navigation
// stack and of the pages it shows.
ui::BarButtonItem* glossaryItem(ui::ViewController& controller) {
    // Right items are searched before left ones, and the first enabled Bookmarks item wins. A
    // disabled item is skipped and the search goes on.
    for (auto* items :
         {&controller.navigationItem().rightBarButtonItems, &controller.navigationItem().leftBarButtonItems})
        for (const auto& item : *items)
            if (item && item->systemItem() == ui::BarButtonItem::SystemItem::Bookmarks && item->isEnabled())
                return item.get();
    // For a navigation controller only its top controller is searched; its other children are
    // never looked at.
    if (auto* nav = dynamic_cast<ui::NavigationController*>(&controller))
        return nav->topViewController() ? glossaryItem(*nav->topViewController()) : nullptr;
    // Other containers are searched through children whose view is loaded and in a window, in
    // child order, and the first match is returned.
    for (const auto& child : controller.childViewControllers())
        if (child->isViewLoaded() && child->view().window())
            if (auto* item = glossaryItem(*child))
                return item;
    return nullptr;
}

// The result page shown at the front of `controller` (an analysis or a variable's page, at the top of
// a navigation stack), printed as its Share sheet's "Print" would print it.
bool printShown(ui::ViewController& controller) {
    // A controller that is itself printable answers with `printResult()`'s outcome, and its
    // children are not searched.
    if (auto* page = dynamic_cast<PrintableResult*>(&controller))
        return page->printResult();
    if (auto* nav = dynamic_cast<ui::NavigationController*>(&controller))
        return nav->topViewController() && printShown(*nav->topViewController());
    for (const auto& child : controller.childViewControllers())
        if (child->isViewLoaded() && child->view().window() && printShown(*child))
            return true;
    return false;
}

} // namespace

bool selectTabByKey(OvridaAppDelegate& delegate, size_t index) {
    ui::TabBarController* tabs = delegate.tabBarController();
    // An index past the last tab, or anything presented over the tabs, returns false with the
    // selection unchanged.
    if (!tabs || index >= tabs->viewControllers().size() || tabs->frontmostPresentedViewController())
        return false;
    if (!tabs->viewControllers()[index]->tabBarItem().enabled)
        return false;
    tabs->setSelectedIndex(index);
    return true;
}

bool openGlossaryByKey(OvridaAppDelegate& delegate) {
    ui::TabBarController* tabs = delegate.tabBarController();
    if (!tabs || tabs->frontmostPresentedViewController() || !tabs->selectedViewController())
        return false;
    ui::BarButtonItem* item = glossaryItem(*tabs->selectedViewController());
    if (!item)
        return false;
    item->trigger();
    return true;
}

bool openFileByKey(OvridaAppDelegate& delegate) {
    ui::TabBarController* tabs = delegate.tabBarController();
    FilesViewController* files = delegate.filesViewController();
    if (!tabs || !files || tabs->frontmostPresentedViewController())
        return false;
    // Tab 0 is selected before `openDocument()`, because the tab assembly puts the Workspaces
    // screen at index 0.
    tabs->setSelectedIndex(0);
    files->openDocument();
    return true;
}

bool printByKey(OvridaAppDelegate& delegate) {
    ui::TabBarController* tabs = delegate.tabBarController();
    if (!tabs || tabs->frontmostPresentedViewController() || !tabs->selectedViewController())
        return false;
    return printShown(*tabs->selectedViewController());
}

std::vector<ui::KeyCommand> desktopShortcuts(OvridaAppDelegate& delegate, std::function<void()> closeWindow) {
    std::vector<ui::KeyCommand> commands;
    // `closeWindow` is moved into the command, so the caller's copy is left empty.
    commands.push_back({ui::KeyPress::character("q", ui::ModifierControl), std::move(closeWindow)});
    // With i from 0 to 4, the key is i + 1; i = 2 binds Ctrl+3 to index 2. Every lambda holds
    // `delegate` by reference, so it must outlive the commands. Their results are discarded.
    for (size_t i = 0; i < 5; ++i)
        commands.push_back({ui::KeyPress::character(std::to_string(i + 1), ui::ModifierControl),
                            [&delegate, i] { selectTabByKey(delegate, i); }});
    commands.push_back({ui::KeyPress::named(ui::Key::F1), [&delegate] { openGlossaryByKey(delegate); }});
    commands.push_back(
        {ui::KeyPress::character("o", ui::ModifierControl), [&delegate] { openFileByKey(delegate); }});
    commands.push_back(
        {ui::KeyPress::character("p", ui::ModifierControl), [&delegate] { printByKey(delegate); }});
    return commands;
}
