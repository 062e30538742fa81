// The program: its arguments, the app's folders and hooks, then the desktop window (the default) or the
// headless run of a script; at the end the app saves and its temporary folder goes.
#pragma once

#include "platform/graphics/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ProgramOptions {
    std::string documents; // empty: the default documents folder
    bool phone = false;
    bool headless = false;
    std::string script;
    std::string screenshot;
    std::optional<gfx::Size> size;
    std::vector<std::string> files; // handed over, in order
};

// Nothing, with the reason in `error`, for an unknown option, a missing value or a bad size.
std::optional<ProgramOptions> parseProgramArguments(const std::vector<std::string>& arguments,
                                                    std::string& error);
std::string programUsage();

class OvridaAppDelegate;
namespace host {
class DesktopHost;
struct DesktopOptions;
} // namespace host
namespace ui {
class TabBarController;
class Window;
} // namespace ui

// The window's root is the tab-bar controller, the delegate shows store errors, and the launch styles
// the bars and titles the tabs.
void assembleApplication(OvridaAppDelegate& delegate, ui::Window& window,
                         std::shared_ptr<ui::TabBarController> root);

// The app in a desktop window as the program runs it: assembled as above, with the files dropped on the
// window handed over and the keyboard's shortcuts.
void assembleDesktopApplication(OvridaAppDelegate& delegate, host::DesktopHost& host);
// The desktop window: of `size` (else the pad's or the phone's), never smaller than every screen needs.
host::DesktopOptions desktopWindowOptions(std::optional<gfx::Size> size, bool phone);

// Everything `main` does once the analysis screens are registered; answers the exit status.
int ovridaMain(int argc, char** argv);

// From here on, a failure nothing catches (memory that cannot be had, above all) ends the process with a
// line on standard error that says so and status 1, never with a bare abort.
void endOnUncaughtFailure();
