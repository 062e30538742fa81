// The colour of each variable type and a variable's name as a token, alone or in a line of text.
#include "app/VariableTokens.h"

gfx::Color colorForVariableType(uint64_t type) {
    constexpr double k = 200.0 / 255.0;
    switch (VariableType(type)) {
    case VariableType::Categorical:
        return {1, 1, k, 1};
    case VariableType::Binary:
        return {k, 1, k, 1};
    case VariableType::Numeric:
        return {k, 1, 1, 1};
    case VariableType::Date:
        return {1, k, 1, 1};
    default:
        return {2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1}; // the platform's light grey
    }
}

TokenLabel labelForColumn(const Column& column, gfx::Rect rect) {
    TokenLabel label;
    label.text = column.name();
    label.frame = rect;
    label.fontSize = 0.8 * rect.size.height;
    label.cornerRadius = 0.5 * rect.size.height;
    label.borderWidth = 1;
    label.extraWidth = rect.size.height;
    const int64_t type = column.type().value_or(0);
    label.background = colorForVariableType(type < 0 ? 0 : static_cast<uint64_t>(type));
    return label;
}

TokenView viewWithString(const std::string& text, const std::vector<std::shared_ptr<Column>>& columns,
                         gfx::Rect rect) {
    static const std::string placeholder = "__VAR__";
    TokenView view;
    view.frame = rect;
    size_t start = 0, k = 0;
    for (;;) {
        size_t at = text.find(placeholder, start);
        view.pieces.push_back(
            {text.substr(start, at == std::string::npos ? std::string::npos : at - start), {}});
        if (at == std::string::npos)
            break;
        // A placeholder without a column shows nothing rather than another column's name.
        if (k < columns.size() && columns[k])
            view.pieces.push_back({"", labelForColumn(*columns[k], {0, 0, 40, rect.size.height})});
        ++k;
        start = at + placeholder.size();
    }
    return view;
}
