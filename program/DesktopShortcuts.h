// The app's keyboard shortcuts in the desktop window: Ctrl+Q quits (the window closes, and the app saves
// as at any end), Ctrl+1 to Ctrl+5 choose the tabs, F1 opens the glossary of the screen shown, Ctrl+O
// the file dialog of "Open…", Ctrl+P prints the result shown.
#pragma once

#include "platform/ui/Keys.h"

#include <functional>
#include <vector>

class OvridaAppDelegate;

// `closeWindow` closes the window as its close button would.
std::vector<ui::KeyCommand> desktopShortcuts(OvridaAppDelegate& delegate, std::function<void()> closeWindow);

// What the shortcuts do, for the window's key commands and for tests.
// The tab at `index` (0-4), as a click on its title would choose it: not while something is presented
// over the screens (a sheet, an alert, a popover) or the tab is disabled. False when it did not.
bool selectTabByKey(OvridaAppDelegate& delegate, size_t index);
// The glossary of the screen shown, as a click on its glossary item would open it; false when the
// screen has none or something is presented over it.
bool openGlossaryByKey(OvridaAppDelegate& delegate);
// "Open…" of the Workspaces screen, shown first: not while something is presented over the screens.
bool openFileByKey(OvridaAppDelegate& delegate);
// The print sheet of the result shown (an analysis or a variable's page), as its Share sheet's "Print"
// opens it; false when no result is shown, its Share is disabled or something is presented over it.
bool printByKey(OvridaAppDelegate& delegate);
