// The screens' help bubbles: their look (flat and light blue, black text, no border or shadow) and where
// they go, beside what they explain without covering what the screen shows.
#pragma once

#include "controls/CMPopTipView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class Button;
class ViewController;
} // namespace ui

void styleHelpTip(CMPopTipView& tip);

// Presents the tip pointing at `target` inside `container`, in the first place that covers nothing the
// screen shows (a text, an icon, a control, another tip): each of `directions` (the tip's pointer
// directions) in turn, at the tip's width and then narrower, its bubble wholly inside the container.
// Where every place covers something, the tip goes where it covers least.
void presentHelpTip(CMPopTipView& tip, ui::View& target, ui::View& container, bool animated,
                    const std::vector<int>& directions = {1, 2, 4, 3});

// Runs `present` for the screen now or, where it answers that the screen is not in the window yet (a tab
// or a navigation stack shown for the first time hears of it before its view, or its bar, is there), once
// more at the main queue's next turn, while the screen lives.
void presentTipWhenShown(ui::ViewController& screen, std::function<bool(ui::ViewController&)> present);

// A screen's tip on its button `target`, worded for the pointer of the screen's layout, the first two
// times the screen appears (counted under `key`) while the button is enabled: the tip shown before goes
// first. False while the button or the screen has no place in the window yet; true otherwise, shown or not.
bool presentButtonTip(std::shared_ptr<CMPopTipView>& tip, ui::ViewController& screen, ui::Button& target,
                      bool enabled, const std::string& key, const char* desktop, const char* phone,
                      bool animated);

// How much of what the container shows (in square points) the tip's bubble covers where it stands now.
double helpTipCoverage(const CMPopTipView& tip, ui::View& container);

// How many times this user has been shown each tip, by the tip's key: a screen shows its tip the first
// times only. The counters are kept under "timesSeenHelp" in the standard user defaults.
int64_t timesSeenHelpKey(const std::string& key);
void incrementTimesSeenHelpKey(const std::string& key);
void resetTimesSeenHelp();
