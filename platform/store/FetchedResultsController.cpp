// Sections by runs of equal key values in the fetch order, and one change notice per main-queue turn.
#include "platform/store/FetchedResultsController.h"

#include "platform/foundation/Dispatch.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace store {

FetchedResultsController::FetchedResultsController(FetchRequest request, std::shared_ptr<Context> context,
                                                   std::string sectionNameKeyPath)
    : request_(std::move(request)), context_(std::move(context)), sectionKey_(std::move(sectionNameKeyPath)),
      pending_(std::make_shared<Pending>(Pending{this})) {
    if (context_)
        observer_ = context_->addChangeObserver(request_.entity, [this] { contextChanged(); });
}

FetchedResultsController::~FetchedResultsController() {
    pending_->controller = nullptr;
    if (context_ && observer_)
        context_->removeChangeObserver(observer_);
}

void FetchedResultsController::contextChanged() {
    if (pending_->scheduled)
        return;
    pending_->scheduled = true;
    dispatch::mainQueue().async([pending = pending_] {
        pending->scheduled = false;
        FetchedResultsController* self = pending->controller;
        if (self && self->delegate_)
            self->delegate_->controllerDidChangeContent(*self);
    });
}

namespace {

// A JSON array of integers, as jsonIntegers writes it; nothing for any other text.
std::optional<std::vector<int64_t>> parseIntegers(std::string_view json) {
    std::vector<int64_t> out;
    size_t i = 0;
    auto space = [&] {
        while (i < json.size() && (json[i] == ' ' || json[i] == '\n' || json[i] == '\t' || json[i] == '\r'))
            ++i;
    };
    space();
    if (i >= json.size() || json[i++] != '[')
        return std::nullopt;
    space();
    if (i < json.size() && json[i] == ']') {
        ++i;
    } else {
        for (;;) {
            space();
            const bool negative = i < json.size() && json[i] == '-';
            if (negative)
                ++i;
            const size_t digits = i;
            int64_t v = 0;
            while (i < json.size() && json[i] >= '0' && json[i] <= '9' && i - digits < 18)
                v = v * 10 + (json[i++] - '0');
            if (i == digits || (i < json.size() && json[i] >= '0' && json[i] <= '9'))
                return std::nullopt; // no digits, or too many for an exact integer here
            out.push_back(negative ? -v : v);
            space();
            if (i < json.size() && json[i] == ',') {
                ++i;
                continue;
            }
            if (i < json.size() && json[i] == ']') {
                ++i;
                break;
            }
            return std::nullopt;
        }
    }
    space();
    if (i != json.size())
        return std::nullopt;
    if (!std::is_sorted(out.begin(), out.end()))
        std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// What a predicate asks of a packed entity's objects, when it is only a conjunction of bounds on
// their position and group against integer arguments ("x BETWEEN ? AND ?", "x < ?", "x <= ?",
// "x > ?", "x >= ?", "x = ?") and a position set ("x IN (SELECT value FROM json_each(?))"), each
// argument a bare "?" taken in order. Nothing for any other predicate: SQL answers it then.
struct PackedQuery {
    std::optional<std::vector<int64_t>> positions;
    PackedBounds bounds;
};

bool isKeyword(std::string_view token, std::string_view word) {
    return token.size() == word.size() &&
           std::equal(token.begin(), token.end(), word.begin(),
                      [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
}

// A predicate read token by token, with its "?" arguments taken in the order they appear.
class PredicateTokens {
  public:
    PredicateTokens(std::string_view predicate, const std::vector<Value>& arguments)
        : predicate_(predicate), arguments_(arguments) {}

    // The next token: a name (quotes taken off), an operator, "?", or a parenthesis; empty at the end.
    std::string_view next() {
        while (at_ < predicate_.size() && std::isspace(static_cast<unsigned char>(predicate_[at_])))
            ++at_;
        if (at_ >= predicate_.size())
            return {};
        const size_t start = at_;
        const char c = predicate_[at_];
        if (c == '"') {
            const size_t close = predicate_.find('"', at_ + 1);
            if (close == std::string_view::npos)
                return predicate_.substr(start, 1); // never a name: the predicate is not taken
            at_ = close + 1;
            return predicate_.substr(start + 1, close - start - 1);
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            while (at_ < predicate_.size() &&
                   (std::isalnum(static_cast<unsigned char>(predicate_[at_])) || predicate_[at_] == '_'))
                ++at_;
            return predicate_.substr(start, at_ - start);
        }
        ++at_;
        if ((c == '<' || c == '>') && at_ < predicate_.size() && predicate_[at_] == '=')
            ++at_;
        return predicate_.substr(start, at_ - start);
    }

    bool nextIs(std::string_view keyword) { return isKeyword(next(), keyword); }

    // A "?" bound to an integer; nothing for any other token or argument.
    std::optional<int64_t> integer() {
        const Value* v = argument();
        const auto* i = v ? std::get_if<int64_t>(v) : nullptr;
        return i ? std::optional<int64_t>(*i) : std::nullopt;
    }

    // A "?" bound to a text; nothing for any other token or argument.
    const std::string* text() {
        const Value* v = argument();
        return v ? std::get_if<std::string>(v) : nullptr;
    }

    bool everyArgumentTaken() const { return argument_ == arguments_.size(); }

  private:
    const Value* argument() {
        if (next() != "?" || argument_ >= arguments_.size())
            return nullptr;
        return &arguments_[argument_++];
    }

    std::string_view predicate_;
    const std::vector<Value>& arguments_;
    size_t at_ = 0, argument_ = 0;
};

// "BETWEEN ? AND ?", after the name.
bool readBetween(PredicateTokens& tokens, int64_t& low, int64_t& high) {
    const auto from = tokens.integer();
    if (!from || !tokens.nextIs("AND"))
        return false;
    const auto to = tokens.integer();
    if (!to)
        return false;
    low = std::max(low, *from);
    high = std::min(high, *to);
    return true;
}

// "IN (SELECT value FROM json_each(?))", after the name; taken once, and for the position only.
bool readPositionSet(PredicateTokens& tokens, bool position, PackedQuery& query) {
    for (std::string_view word : {"(", "SELECT", "VALUE", "FROM", "JSON_EACH", "("})
        if (!tokens.nextIs(word))
            return false;
    if (!position || query.positions)
        return false;
    const std::string* json = tokens.text();
    return json && (query.positions = parseIntegers(*json)) && tokens.next() == ")" && tokens.next() == ")";
}

// "< ?", "<= ?", "> ?", ">= ?" or "= ?", after the name. A strict bound past the end of the integers
// leaves nothing, where one more or one less would overflow.
bool readComparison(PredicateTokens& tokens, std::string_view op, int64_t& low, int64_t& high) {
    const auto v = tokens.integer();
    if (!v)
        return false;
    if ((op == "<" && *v == INT64_MIN) || (op == ">" && *v == INT64_MAX))
        low = INT64_MAX, high = INT64_MIN; // beyond every integer: nothing
    else if (op == "<")
        high = std::min(high, *v - 1);
    else if (op == ">")
        low = std::max(low, *v + 1);
    if (op == "<=" || op == "=")
        high = std::min(high, *v);
    if (op == ">=" || op == "=")
        low = std::max(low, *v);
    return true;
}

// One term of the conjunction: the position or the group, an operator and its arguments.
bool readCondition(PredicateTokens& tokens, const Packing& packing, PackedQuery& query) {
    const std::string_view name = tokens.next();
    const bool position = name == packing.position, group = name == packing.group;
    if (!position && !group)
        return false;
    int64_t& low = position ? query.bounds.positionLow : query.bounds.groupLow;
    int64_t& high = position ? query.bounds.positionHigh : query.bounds.groupHigh;
    const std::string_view op = tokens.next();
    if (isKeyword(op, "BETWEEN"))
        return readBetween(tokens, low, high);
    if (isKeyword(op, "IN"))
        return readPositionSet(tokens, position, query);
    if (op == "<" || op == "<=" || op == ">" || op == ">=" || op == "=")
        return readComparison(tokens, op, low, high);
    return false;
}

std::optional<PackedQuery> packedQuery(std::string_view predicate, const std::vector<Value>& arguments,
                                       const Packing& packing) {
    PackedQuery query;
    if (trimmed(predicate).empty())
        return arguments.empty() ? std::optional<PackedQuery>(query) : std::nullopt;
    PredicateTokens tokens(predicate, arguments);
    for (;;) {
        if (!readCondition(tokens, packing, query))
            return std::nullopt;
        const std::string_view next = tokens.next();
        if (next.empty())
            break;
        if (!isKeyword(next, "AND"))
            return std::nullopt;
    }
    if (!tokens.everyArgumentTaken())
        return std::nullopt;
    return query;
}

} // namespace

bool FetchedResultsController::fetchPacked(const Entity& entity, int entityIndex,
                                           std::optional<Error>& error) {
    if (!entity.packed)
        return false;
    const Packing& packing = *entity.packed;
    const auto& sorts = request_.sortDescriptors;
    if (sorts.size() != 2 || sorts[0].key != packing.position || !sorts[0].ascending ||
        sorts[1].key != packing.group || !sorts[1].ascending)
        return false;
    if (!sectionKey_.empty() && sectionKey_ != packing.position && sectionKey_ != packing.group)
        return false;
    const auto query = packedQuery(request_.predicate, request_.arguments, packing);
    if (!query)
        return false;
    auto rows = std::make_unique<PackedRows>();
    const size_t limit = request_.fetchLimit > 0 ? size_t(request_.fetchLimit) : 0;
    const auto read = context_->readPackedRows(entity.name, query->positions ? &*query->positions : nullptr,
                                               limit, *rows, query->bounds);
    if (read.error)
        error = read.error;
    if (!read.complete)
        return false;
    mark_ = context_->readMark(entityIndex);
    entity_ = entityIndex;
    const bool byGroup = sectionKey_ == packing.group;
    for (size_t i = 0; i < rows->items.size(); ++i) {
        const auto& item = rows->items[i];
        const int64_t key = byGroup ? item.group : item.position;
        if (sections_.empty() || (!sectionKey_.empty() && std::get<int64_t>(sections_.back().key) != key))
            sections_.push_back({i, 0, sectionKey_.empty() ? Value() : Value(key)});
        ++sections_.back().count;
    }
    made_.assign(rows->items.size(), nullptr);
    packed_ = std::move(rows);
    return true;
}

std::vector<Value> FetchedResultsController::packedValues(size_t index) const {
    const Entity& entity = context_->schema().entities[size_t(entity_)];
    const Packing& packing = *entity.packed;
    const auto& item = packed_->items[index];
    // A packed object holds its group, position and value; every other slot is null.
    std::vector<Value> values(size_t(entity.slotCount()));
    values[size_t(entity.slot(packing.group))] = Value(item.group);
    values[size_t(entity.slot(packing.position))] = Value(item.position);
    if (!item.null)
        values[size_t(entity.slot(packing.value))] = Value(std::string(packed_->text(item)));
    return values;
}

void FetchedResultsController::makePacked(size_t index) const {
    if (context_->readMarkStands(entity_, mark_)) {
        made_[index] = context_->objectWithValues(entity_, packed_->items[index].id, packedValues(index));
        return;
    }
    const Entity& entity = context_->schema().entities[size_t(entity_)];
    const Packing& packing = *entity.packed;
    const auto& item = packed_->items[index];
    // The row may have changed since it was read: read it again, where it was, else wherever it is now.
    if (context_->hasStore()) {
        FetchRequest r;
        r.entity = entity.name;
        r.predicate = "\"id\" = ? AND " + quotedIdentifier(packing.group) + " = ? AND " +
                      quotedIdentifier(packing.position) + " = ?";
        r.arguments = {Value(item.id), Value(item.group), Value(item.position)};
        std::vector<std::shared_ptr<ManagedObject>> found;
        auto error = context_->executeFetchRequest(r, found);
        if (!error && found.empty()) {
            r.predicate = "\"id\" = ?";
            r.arguments.resize(1);
            error = context_->executeFetchRequest(r, found);
        }
        // A read that failed (the context has counted it and handed it on) is not taken for a deletion:
        // the object keeps the values read with the rows.
        if (error)
            made_[index] = context_->detachedObject(entity_, item.id, packedValues(index), false);
        else
            made_[index] = !found.empty()
                               ? found.front()
                               : context_->detachedObject(entity_, item.id, packedValues(index), true);
        return;
    }
    made_[index] = context_->detachedObject(entity_, item.id, packedValues(index), false);
}

std::shared_ptr<ManagedObject> FetchedResultsController::fetchedObjectAt(size_t index) const {
    if (!packed_)
        return index < objects_.size() ? objects_[index] : nullptr;
    if (index >= made_.size())
        return nullptr;
    if (!made_[index])
        makePacked(index);
    return made_[index];
}

std::shared_ptr<ManagedObject> FetchedObjects::iterator::operator*() const {
    return controller_->fetchedObjectAt(index_);
}

size_t FetchedObjects::size() const {
    return controller_->fetchedCount();
}

std::shared_ptr<ManagedObject> FetchedObjects::operator[](size_t i) const {
    return controller_->fetchedObjectAt(i);
}

std::optional<Error> FetchedResultsController::performFetch() {
    objects_.clear();
    sections_.clear();
    packed_.reset();
    made_.clear();
    entity_ = -1;
    if (!context_)
        return Error{Error::noStore, "No workspace is open", {}, {}};
    // Without a store, the context would answer nothing; that is a failure, not an empty workspace.
    if (!context_->hasStore())
        return Error{Error::noStore, "No workspace is open", {}, {}};
    const Entity* entity = context_->schema().entity(request_.entity);
    const int keySlot = entity && !sectionKey_.empty() ? entity->slot(sectionKey_) : -1;
    if (!sectionKey_.empty() && keySlot < 0)
        return Error{1, "No attribute " + sectionKey_ + " of " + request_.entity, {}, {}};
    std::optional<Error> failed;
    if (entity && fetchPacked(*entity, context_->schema().entityIndex(request_.entity), failed))
        return std::nullopt;
    if (failed)
        return failed;
    if (request_.fetchLimit > 0)
        objects_.reserve(size_t(request_.fetchLimit));
    static const Value none;
    auto error = context_->fetchEach(request_, [&](std::shared_ptr<ManagedObject>&& o) {
        const Value& key = keySlot >= 0 ? o->value(keySlot) : none;
        if (sections_.empty() || sections_.back().key != key)
            sections_.push_back({objects_.size(), 0, key});
        ++sections_.back().count;
        objects_.push_back(std::move(o));
    });
    if (error) {
        objects_.clear();
        sections_.clear();
    }
    return error;
}

size_t FetchedResultsController::objectCount(size_t section) const {
    return section < sections_.size() ? sections_[section].count : 0;
}

std::string FetchedResultsController::sectionName(size_t section) const {
    if (section >= sections_.size())
        return {};
    const Value& key = sections_[section].key;
    if (auto* i = std::get_if<int64_t>(&key))
        return std::to_string(*i);
    if (auto* d = std::get_if<double>(&key)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.17g", *d);
        return buf;
    }
    if (auto* t = std::get_if<std::string>(&key))
        return *t;
    return {};
}

int64_t FetchedResultsController::sectionRowNum(size_t section) const {
    return section < sections_.size() ? asInt(sections_[section].key).value_or(0) : 0;
}

std::shared_ptr<ManagedObject> FetchedResultsController::objectAt(size_t item, size_t section) const {
    if (section >= sections_.size() || item >= sections_[section].count)
        return nullptr;
    return fetchedObjectAt(sections_[section].first + item);
}

std::optional<FetchedResultsController::PackedItem>
FetchedResultsController::packedItemAt(size_t item, size_t section) const {
    if (!packed_ || section >= sections_.size() || item >= sections_[section].count)
        return std::nullopt;
    // An object made of it is the one that learns of changes (a save of it read back, say).
    const size_t index = sections_[section].first + item;
    if (made_[index] || !context_->readMarkStands(entity_, mark_))
        return std::nullopt;
    const auto& read = packed_->items[index];
    return PackedItem{read.group, read.position,
                      read.null ? std::nullopt : std::optional<std::string_view>(packed_->text(read))};
}

std::vector<std::shared_ptr<ManagedObject>> FetchedResultsController::sectionObjects(size_t section) const {
    if (section >= sections_.size())
        return {};
    std::vector<std::shared_ptr<ManagedObject>> out;
    out.reserve(sections_[section].count);
    for (size_t i = 0; i < sections_[section].count; ++i)
        out.push_back(fetchedObjectAt(sections_[section].first + i));
    return out;
}

std::string jsonIntegers(const std::vector<int64_t>& values) {
    std::string out = "[";
    out.reserve(values.size() * 7 + 2);
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += ',';
        out += std::to_string(values[i]);
    }
    return out + "]";
}

} // namespace store
