// The window's keyboard shortcuts, one row each: where the app is brought first, the key pressed
// through Qt's input path, and what then holds. A shortcut that must not act (a tab chosen under an
// alert, a glossary asked for where there is none) is a row of its own.
#include "tests/window/AppWindow.h"

#include "common/GlossaryViewController.h"
#include "platform/host/PrintSheetViewController.h"

#include <QApplication>
#include <QFileDialog>
#include <QWindow>

namespace {

using namespace window_test;

struct Shortcut {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::function<void(AppWindow&)> before; // brings the app where the shortcut is tried
    std::function<bool(AppWindow&)> holds;  // afterwards
};

// The workspace the rows that need data open: a numeric variable with a page of its own.
void openAges(AppWindow& w) {
    w.openWorkspace("ages.ov", {"Age", "Group"}, {{"34", "a"}, {"51", "b"}, {"28", "a"}, {"40", "b"}});
}

void showAlert(AppWindow& w) {
    auto alert = std::make_shared<ui::AlertController>("Note", "An alert over the tabs.",
                                                       ui::AlertControllerStyle::Alert);
    alert->addAction({"OK", ui::AlertActionStyle::Default, {}});
    w.tabs().selectedViewController()->presentViewController(alert, false);
    w.settle();
}

// The print sheet, in the navigation controller it is shown in.
bool printSheetShown(AppWindow& w) {
    auto* nav = dynamic_cast<ui::NavigationController*>(w.front());
    return nav && !nav->viewControllers().empty() &&
           dynamic_cast<host::PrintSheetViewController*>(nav->viewControllers().front().get());
}

// The file dialog once it is up on the Workspaces screen, closed again as Cancel would.
bool fileDialogShown(AppWindow& w) {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible() || w.tabs().selectedIndex() != 0)
        return false;
    dialog->reject();
    return w.until([] { return QApplication::activeModalWidget() == nullptr; });
}

bool glossaryShown(AppWindow& w) {
    auto* nav = dynamic_cast<ui::NavigationController*>(w.front());
    return nav && !nav->viewControllers().empty() &&
           dynamic_cast<GlossaryViewController*>(nav->viewControllers().front().get());
}

const Shortcut kShortcuts[] = {
    {"Ctrl+2 shows Browse",
     Qt::Key_2,
     Qt::ControlModifier,
     {},
     [](AppWindow& w) { return w.tabs().selectedIndex() == 1; }},
    {"Ctrl+3 shows Variables",
     Qt::Key_3,
     Qt::ControlModifier,
     {},
     [](AppWindow& w) { return w.tabs().selectedIndex() == 2; }},
    {"Ctrl+4 shows Analysis",
     Qt::Key_4,
     Qt::ControlModifier,
     {},
     [](AppWindow& w) { return w.tabs().selectedIndex() == 3; }},
    {"Ctrl+5 shows About",
     Qt::Key_5,
     Qt::ControlModifier,
     {},
     [](AppWindow& w) { return w.tabs().selectedIndex() == 4; }},
    {"Ctrl+1 shows Workspaces", Qt::Key_1, Qt::ControlModifier,
     [](AppWindow& w) { w.tabs().setSelectedIndex(4); },
     [](AppWindow& w) { return w.tabs().selectedIndex() == 0; }},
    {"Ctrl+3 under an alert changes nothing", Qt::Key_3, Qt::ControlModifier, showAlert,
     [](AppWindow& w) {
         return w.tabs().selectedIndex() == 0 && dynamic_cast<ui::AlertController*>(w.front());
     }},
    {"F1 opens the glossary of a variable's page", Qt::Key_F1, Qt::NoModifier,
     [](AppWindow& w) {
         openAges(w);
         w.openVariablePage("Age");
     },
     glossaryShown},
    {"F1 where no screen has a glossary opens nothing",
     Qt::Key_F1,
     Qt::NoModifier,
     {},
     [](AppWindow& w) { return w.front() == nullptr; }},
    {"Ctrl+O opens the file dialog of Open…, from any tab", Qt::Key_O, Qt::ControlModifier,
     [](AppWindow& w) { w.tabs().setSelectedIndex(3); }, fileDialogShown},
    {"Ctrl+O under an alert opens nothing", Qt::Key_O, Qt::ControlModifier, showAlert,
     [](AppWindow& w) {
         return dynamic_cast<ui::AlertController*>(w.front()) && !QApplication::activeModalWidget();
     }},
    {"Ctrl+P prints the variable's page shown", Qt::Key_P, Qt::ControlModifier,
     [](AppWindow& w) {
         openAges(w);
         w.openVariablePage("Age");
     },
     printSheetShown},
    {"Ctrl+P where no result is shown prints nothing", Qt::Key_P, Qt::ControlModifier, openAges,
     [](AppWindow& w) { return w.tabs().selectedIndex() == 1 && w.front() == nullptr; }},
    {"Ctrl+Q closes the window",
     Qt::Key_Q,
     Qt::ControlModifier,
     {},
     [](AppWindow& w) { return !w.window()->isVisible(); }},
};

using Shortcuts = AppWindow;

TEST_F(Shortcuts, EachKeyDoesWhatItsRowSays) {
    for (const Shortcut& row : kShortcuts) {
        SCOPED_TRACE(row.name);
        start();
        if (row.before)
            row.before(*this);
        press(row.key, row.modifiers);
        EXPECT_TRUE(until([&] { return row.holds(*this); }, 5));
        stop();
    }
}

} // namespace
