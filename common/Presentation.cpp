// The size of a list shown as a popover, from its rows.
#include "common/Presentation.h"

#include <algorithm>
#include <cmath>

ui::Size listPopoverSize(ui::TableViewController& list, double width, double least) {
    list.view();
    ui::TableView& table = list.tableView();
    table.reloadData();
    // A row's text starts 15 points in and ends 15 before the row's end, 35 with a check mark.
    constexpr double kTextMargins = 15 + 35;
    double widest = width;
    if (ui::TableViewDataSource* rows = table.dataSource())
        for (int section = 0; section < table.numberOfSections(); ++section)
            for (int row = 0; row < table.numberOfRowsInSection(section); ++row)
                if (auto cell = rows->cellForRowAtIndexPath(table, {section, row}))
                    widest =
                        std::max(widest, std::ceil(cell->textLabel().sizeThatFits({}).width) + kTextMargins);
    return {widest, std::max(least, table.contentSize().height)};
}
