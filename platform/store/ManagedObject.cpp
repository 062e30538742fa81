// Stored objects: values by slot, writes through the owning context, relationships, text sets as JSON.
#include "platform/store/ManagedObject.h"
#include "platform/foundation/Json.h"

#include "platform/foundation/Log.h"
#include "platform/store/Context.h"

#include <algorithm>

namespace store {

namespace {
// What value gives for a negative slot, one past the end, or an object without an entity, so
// callers always get a reference that outlives the call.
const Value nullValue;
// What textRef gives when the slot holds something other than text, such as a null or a number.
const std::string emptyText;
} // namespace

const std::string& ManagedObject::textRef(int slot) const {
    const auto* text = std::get_if<std::string>(&value(slot));
    return text ? *text : emptyText;
}

// Only an object that still has a context asks it to unregister this object.
ManagedObject::~ManagedObject() {
    if (context_)
        context_->unregister(this);
}

// A slot of -1, which entity_->slot gives for a name it lacks, falls into this range check and
// reads as null.
const Value& ManagedObject::value(int slot) const {
    if (slot < 0 || static_cast<size_t>(slot) >= values_.size())
        return nullValue;
    return values_[static_cast<size_t>(slot)];
}

const Value& ManagedObject::value(std::string_view name) const {
    return entity_ ? value(entity_->slot(name)) : nullValue;
}

// Answers true, after logging, when there is no context or the context's writable refuses this
// object; deleted_ picks the word "deleted" or "detached" for the message.
bool ManagedObject::refuseDetached(std::string_view what) const {
    if (context_ && context_->writable(*this))
        return false;
    foundation::log("Cannot change " + std::string(what) + " of a " +
                    (entity_ ? entity_->name : "stored object") + " that is no longer in its context (" +
                    (deleted_ ? "deleted" : "detached") + ")");
    return true;
}

bool ManagedObject::setValue(int slot, Value v) {
    if (slot < 0 || static_cast<size_t>(slot) >= values_.size())
        return false;
    if (refuseDetached(entity_->slotName(slot)))
        return false;
    // The value is stored here first, then updateSlot tells the context which slot changed, so the
    // context reads the new value.
    values_[static_cast<size_t>(slot)] = std::move(v);
    context_->updateSlot(*this, slot);
    return true;
}

// An unknown name gives slot -1, so the range check in the slot overload makes this return false.
bool ManagedObject::setValue(std::string_view name, Value v) {
    return entity_ && setValue(entity_->slot(name), std::move(v));
}

std::shared_ptr<ManagedObject> ManagedObject::toOne(int slot) const {
    // The slot's integer is the target's id, looked up among the objects of the entity that
    // toOneAt names as the target; a null slot or non-integer value gives null.
    auto id = asInt(value(slot));
    if (!id || !context_ || !entity_->isToOneSlot(slot))
        return nullptr;
    int target = context_->schema().entityIndex(entity_->toOneAt(slot).target);
    return context_->existingObjectWithID({target, *id});
}

bool ManagedObject::setToOne(int slot, const ManagedObject* target) {
    if (slot < 0 || !entity_->isToOneSlot(slot))
        return false;
    // Goes through setValue, so a detached object is refused and the context hears of the change;
    // a null target clears the slot.
    return setValue(slot, target ? Value(target->id_) : Value());
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObject::toMany(std::string_view name) const {
    const ToMany* r = entity_ ? entity_->toManyNamed(name) : nullptr;
    if (!r || !context_)
        return {};
    FetchRequest request;
    request.entity = r->target;
    // Without a link table, the targets are the objects whose inverse slot holds this id. With
    // one, they are the ids paired with this one in that table.
    if (r->linkTable.empty()) {
        request.predicate = quotedIdentifier(r->inverse) + " = ?";
    } else {
        request.predicate = "\"id\" IN (SELECT " + quotedIdentifier(r->target) + " FROM " +
                            quotedIdentifier(r->linkTable) + " WHERE " + quotedIdentifier(entity_->name) +
                            " = ?)";
    }
    request.arguments = {Value(id_)};
    request.sortDescriptors = {{"id", true}};
    // A failed read (the context counts it and hands it on) answers none rather than some of them.
    std::vector<std::shared_ptr<ManagedObject>> out;
    if (context_->executeFetchRequest(request, out))
        return {};
    return out;
}

// Without a link table, the write lands on the target's inverse slot, so it is the target's
// context and state that decide whether it is allowed.
bool ManagedObject::addToMany(std::string_view name, ManagedObject& target) {
    const ToMany* r = entity_ ? entity_->toManyNamed(name) : nullptr;
    if (!r || refuseDetached(name))
        return false;
    if (r->linkTable.empty())
        return target.setToOne(target.entity().slot(r->inverse), this);
    // OR IGNORE makes adding a pair that is already linked leave one row and still answer true.
    context_->record("INSERT OR IGNORE INTO " + quotedIdentifier(r->linkTable) + " (" +
                         quotedIdentifier(entity_->name) + ", " + quotedIdentifier(r->target) +
                         ") VALUES (?, ?)",
                     {Value(id_), Value(target.id_)});
    return true;
}

bool ManagedObject::removeFromMany(std::string_view name, ManagedObject& target) {
    const ToMany* r = entity_ ? entity_->toManyNamed(name) : nullptr;
    if (!r || refuseDetached(name))
        return false;
    if (r->linkTable.empty()) {
        int slot = target.entity().slot(r->inverse);
        // Only a target that points at this object is unlinked; any other leaves it as it is and
        // answers false.
        if (asInt(target.value(slot)) != id_)
            return false;
        return target.setToOne(slot, nullptr);
    }
    // Removing a pair that is not in the table still answers true.
    context_->record("DELETE FROM " + quotedIdentifier(r->linkTable) + " WHERE " +
                         quotedIdentifier(entity_->name) + " = ? AND " + quotedIdentifier(r->target) + " = ?",
                     {Value(id_), Value(target.id_)});
    return true;
}

// A slot without text gives an empty set.
std::vector<std::string> ManagedObject::textSetAt(int slot) const {
    auto text = textAt(slot);
    return text ? decodeTextSet(*text) : std::vector<std::string>{};
}

bool ManagedObject::setTextSet(int slot, const std::vector<std::string>& texts) {
    return setValue(slot, Value(encodeTextSet(texts)));
}

std::string encodeTextSet(const std::vector<std::string>& texts) {
    // Sorting and dropping duplicates make equal sets encode to the same text: {"b","a","b"}
    // becomes ["a","b"].
    std::vector<std::string> sorted(texts);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    foundation::Value::Array items(sorted.begin(), sorted.end());
    return foundation::toJson(foundation::Value(std::move(items)));
}

// Reads the arrays written above and by SQL tools (json_array); text that is not such an array gives
// nothing, and members that are not texts are passed over.
std::vector<std::string> decodeTextSet(std::string_view json) {
    std::vector<std::string> out;
    auto parsed = foundation::fromJson(json);
    if (!parsed)
        return out;
    for (const auto& item : parsed->array())
        if (item.kind() == foundation::Value::Kind::String)
            out.push_back(item.string());
    return out;
}

} // namespace store
