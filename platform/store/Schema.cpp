// Lookups over the entity description.
#include "platform/store/Schema.h"

namespace store {

// Attributes are searched before to-one links, so a to-one named like an attribute is never found.
// A to-one's slot follows all attributes: with 3 attributes, the second to-one is slot 4.
int Entity::slot(std::string_view column) const {
    for (size_t i = 0; i < attributes.size(); ++i)
        if (attributes[i].name == column)
            return static_cast<int>(i);
    for (size_t i = 0; i < toOne.size(); ++i)
        if (toOne[i].name == column)
            return static_cast<int>(attributes.size() + i);
    return -1;
}

const std::string& Entity::slotName(int slot) const {
    // Nothing checks the range; `slot` must lie in [0, slotCount()).
    if (isToOneSlot(slot))
        return toOneAt(slot).name;
    return attributes[static_cast<size_t>(slot)].name;
}

const char* Entity::slotSqlType(int slot) const {
    if (isToOneSlot(slot))
        return "INTEGER";
    return sqlType(attributes[static_cast<size_t>(slot)].type);
}

const ToMany* Entity::toManyNamed(std::string_view name) const {
    for (const auto& r : toMany)
        if (r.name == name)
            return &r;
    return nullptr;
}

const Entity* Schema::entity(std::string_view name) const {
    int i = entityIndex(name);
    // The pointer is into `entities` and lasts only while that vector is not resized.
    return i < 0 ? nullptr : &entities[static_cast<size_t>(i)];
}

int Schema::entityIndex(std::string_view name) const {
    for (size_t i = 0; i < entities.size(); ++i)
        if (entities[i].name == name)
            return static_cast<int>(i);
    return -1;
}

const char* sqlType(AttributeType t) {
    switch (t) {
    case AttributeType::Integer:
    case AttributeType::Boolean:
        return "INTEGER";
    case AttributeType::Double:
    case AttributeType::Date:
        return "REAL";
    // Text, Decimal and TextSet all land here.
    default:
        return "TEXT";
    }
}

std::string quotedIdentifier(std::string_view identifier) {
    std::string out = "\"";
    for (char c : identifier) {
        // An embedded quote is doubled, so a"b becomes "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

} // namespace store
