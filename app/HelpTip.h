// The screens' help bubbles: their look (flat and light blue, black text, no border or shadow) and where
// they go, beside what they explain without covering what the screen shows.
#pragma once

#include "controls/CMPopTipView.h"

#include <vector>

void styleHelpTip(CMPopTipView& tip);

// Presents the tip pointing at `target` inside `container`, in the first place that covers nothing the
// screen shows (a text, an icon, a control, another tip): each of `directions` (the tip's pointer
// directions) in turn, at the tip's width and then narrower, its bubble wholly inside the container.
// Where every place covers something, the tip goes where it covers least.
void presentHelpTip(CMPopTipView& tip, ui::View& target, ui::View& container, bool animated,
                    const std::vector<int>& directions = {1, 2, 4, 3});

// How much of what the container shows (in square points) the tip's bubble covers where it stands now.
double helpTipCoverage(const CMPopTipView& tip, ui::View& container);
