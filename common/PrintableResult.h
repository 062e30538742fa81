// A screen that shows a result its Share sheet can print: the desktop's print shortcut asks the screen
// shown for it.
#pragma once

class PrintableResult {
  public:
    virtual ~PrintableResult() = default;
    // Opens the print sheet as the Share sheet's "Print" does; false (and nothing shown) while there is
    // no result to print, the Share item being disabled.
    virtual bool printResult() = 0;
};
