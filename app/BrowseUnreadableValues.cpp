// The word after a value typed or pasted into the Browse grid that its number or date variable cannot
// read: the value is kept as it was entered, and the user learns that statistics leave it out.
#include "app/BrowseViewController.h"

#include "common/UnreadableValues.h"
#include "platform/foundation/Tr.h"

using foundation::tr;

const Column* BrowseViewController::unreadingColumn(const Cell& stored, const std::string& text) const {
    const auto colNum = stored.colNum();
    if (text.empty() || !colNum)
        return nullptr;
    for (const auto& column : columns_) {
        if (column->num() != *colNum)
            continue;
        const VariableType type = column->variableType();
        if (type == VariableType::Numeric)
            return model_->decimalNumberForString(text) ? nullptr : column.get();
        if (type == VariableType::Date)
            return model_->dateForString(text) ? nullptr : column.get();
        return nullptr;
    }
    return nullptr;
}

void BrowseViewController::tellUnreadable(size_t count, const std::string& first, const Column& column,
                                          bool pasted, const std::string& more) {
    const std::string point = model_->readDecimal().decimalSeparator();
    const std::string message =
        pasted ? unreadable::pasteMessage(int64_t(count), first, column.name(), column.variableType(), point)
               : unreadable::entryMessage(first, column.name(), column.variableType(), point, false);
    auto alert = std::make_shared<ui::AlertController>(
        count == 1 ? tr("Value Kept as Text") : tr("Values Kept as Text"),
        more.empty() ? message : message + " " + more, ui::AlertControllerStyle::Alert);
    alert->addAction({tr("OK"), ui::AlertActionStyle::Default, {}});
    presentViewController(alert, true);
}
