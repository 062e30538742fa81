// The line that names a variable's type, as the Variables list and the variable's detail page show it.
#pragma once

#include "model/Codes.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"

#include <optional>
#include <string>

// "Type: " and the type's name; nothing for a stored number without a name (not even Unknown's).
inline std::optional<std::string> variableTypeText(VariableType type) {
    if (storedCode(type) < storedCode(VariableType::Unknown) ||
        storedCode(type) > storedCode(VariableType::Date))
        return std::nullopt;
    return foundation::formatText(foundation::tr("Type: %@"), {foundation::tr(nameOf(type))});
}
