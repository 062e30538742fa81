// The per-column statistics cache: computing it from cell texts in one pass, storing and reading it
// back, its staleness, the type guess, and the number vectors and category codes of cells.
#include "model/CellReading.h"
#include "model/Codes.h"
#include "model/Model.h"
#include "stats/QVStatistics.h"
#include "stats/SortedDoubles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace {

// min and max are stored as the shortest text that reads back to the same double, in the C locale.
std::string numberText(double v) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// What a column pass keeps of each distinct text: what it reads as, and how often it came. Four to a
// cache line: a lookup of a text seen before reads and writes its entry.
struct TextEntry {
    double value = 0;
    uint32_t count = 0;
    uint8_t kind = 0;
};
static_assert(sizeof(TextEntry) == 16, "four entries to a cache line");
enum : uint8_t { kNeither, kNumber, kDateText };

// Counts distinct texts by open addressing. A slot holds a text of up to 8 bytes itself (its bytes
// and its length), so that most lookups compare two words and touch neither the texts nor a hash of
// their bytes; a longer text is held by its hash and compared in full on a match with the table's own
// copy of it. Each distinct text has an entry, in the order the texts first came. The texts looked up
// need to hold only during the lookup: a pass takes a column's records' texts one record at a time.
class DistinctTexts {
  public:
    struct Slot {
        uint64_t word;   // the text's bytes, or the hash of a longer text
        uint32_t length; // of the text; 0: the slot is empty (the empty text is never counted)
        uint32_t entry;  // the index of the text's entry
    };
    // `slots`, `spare` (where the table grows into), `entries` and `texts` (the copies of long texts)
    // are the table's memory, kept by the caller so that a pass over many columns reuses it: fresh memory
    // costs page faults. The table starts small and doubles as texts come: most columns have few
    // distinct texts, and clearing a table sized for every cell of a column cost more than the column's
    // pass.
    // `starts` holds, for each entry of a long text, where its copy begins among `texts` (the entries of
    // shorter texts have a place there only when a longer one came after them).
    DistinctTexts(std::vector<Slot>& slots, std::vector<Slot>& spare, std::vector<TextEntry>& entries,
                  std::vector<size_t>& starts, std::string& texts)
        : slots_(slots), spare_(spare), entries_(entries), starts_(starts), texts_(texts) {
        slots_.assign(256, Slot{0, 0, 0});
        shift_ = 64 - 8;
        entries_.clear();
        starts_.clear();
        texts_.clear();
    }
    // Where a lookup reads: the table's memory and shape, taken once for a run of lookups and taken
    // again after each add (which may move or grow them).
    // A text as the table looks it up: its word and length, worked out ahead of the lookup.
    struct Key {
        uint64_t word;
        uint32_t length; // 0 for the empty text, which is never looked up
    };
    struct Probe {
        const Slot* slots;
        TextEntry* entries;
        const size_t* starts;
        const char* texts;
        int shift;
        // The entry of `text` (not empty, `key` its key) when it was added before; nullptr otherwise. An
        // empty slot never matches: its length is 0. Few registers: the loop of lookups holds all it
        // works with in them.
        TextEntry* find(Key key, std::string_view text) const {
            for (size_t i = place(key.word, key.length, shift);; i = (i + 1) & (~size_t(0) >> shift)) {
                const Slot& slot = slots[i];
                if (slot.word == key.word && slot.length == key.length) {
                    if (key.length <= 8 || sameLongText(texts + starts[slot.entry], text.data(), key.length))
                        return &entries[slot.entry];
                } else if (slot.length == 0) {
                    return nullptr;
                }
            }
        }
        // Asks for the slot where a lookup of `key` starts, so that it is at hand when the lookup comes.
        void prefetch(Key key) const { __builtin_prefetch(slots + place(key.word, key.length, shift)); }
    };
    Probe probe() const { return {slots_.data(), entries_.data(), starts_.data(), texts_.data(), shift_}; }

    // A text of 1 to 8 bytes as a word that no other text of its length shares: two overlapping loads
    // cover every byte. Longer texts by a hash of their words. Calls nothing: a lookup's loop then keeps
    // its state in registers.
    static Key keyOf(std::string_view text) {
        const char* p = text.data();
        const size_t n = text.size();
        const auto length = static_cast<uint32_t>(n);
        if (n > 8) {
            uint64_t h = n * 0x9E3779B97F4A7C15u;
            for (size_t i = 0; i + 8 < n; i += 8)
                h = mixed(h ^ load8(p + i));
            return {mixed(h ^ load8(p + n - 8)), length};
        }
        if (n >= 4) {
            uint32_t lo, hi;
            std::memcpy(&lo, p, 4);
            std::memcpy(&hi, p + n - 4, 4);
            return {lo | uint64_t(hi) << 32, length};
        }
        if (n == 0)
            return {0, 0};
        return {uint64_t(uint8_t(p[0])) | uint64_t(uint8_t(p[n / 2])) << 8 |
                    uint64_t(uint8_t(p[n - 1])) << 16,
                length};
    }

    // The entry of `text` (not empty, `key` its key), which find did not find. Valid until the next add.
    TextEntry& add(Key key, std::string_view text) {
        const size_t mask = slots_.size() - 1;
        size_t i = place(key.word, key.length, shift_);
        while (slots_[i].length != 0)
            i = (i + 1) & mask;
        slots_[i] = {key.word, key.length, static_cast<uint32_t>(entries_.size())};
        if (key.length > 8) {
            starts_.resize(entries_.size() + 1);
            starts_.back() = texts_.size();
            texts_.append(text);
        }
        entries_.push_back({0, 0, kNeither});
        if (entries_.size() * 2 > slots_.size())
            grow();
        return entries_.back();
    }
    size_t size() const { return entries_.size(); }

  private:
    static uint64_t load8(const char* p) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    }
    static uint64_t mixed(uint64_t h) {
        h *= 0xBF58476D1CE4E5B9u;
        return h ^ (h >> 31);
    }
    // Two texts of the same length, more than 8 bytes, byte for byte: a word at a time, the last word
    // overlapping the one before.
    static bool sameLongText(const char* a, const char* b, size_t n) {
        for (size_t i = 0; i + 8 < n; i += 8)
            if (load8(a + i) != load8(b + i))
                return false;
        return load8(a + n - 8) == load8(b + n - 8);
    }
    static size_t place(uint64_t word, uint32_t length, int shift) {
        return static_cast<size_t>(((word ^ length) * 0x9E3779B97F4A7C15u) >> shift);
    }
    void grow() {
        spare_.assign(slots_.size() * 2, Slot{0, 0, 0});
        spare_.swap(slots_);
        --shift_;
        const size_t mask = slots_.size() - 1;
        for (const Slot& slot : spare_) {
            if (slot.length == 0)
                continue;
            size_t i = place(slot.word, slot.length, shift_);
            while (slots_[i].length != 0)
                i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<Slot>& slots_;
    std::vector<Slot>& spare_; // the table before it grew
    std::vector<TextEntry>& entries_;
    std::vector<size_t>& starts_; // where the copies of long texts begin in texts_, by entry
    std::string& texts_;
    int shift_; // 64 - log2 of the table's size
};

// The working memory of column passes, reused from one column to the next: a column's worth of fresh
// memory costs more in page faults than the pass itself.
struct ColumnScratch {
    std::vector<DistinctTexts::Slot> slots, spareSlots;
    std::vector<TextEntry> entries;
    std::vector<size_t> longStarts;
    std::string longTexts;
    std::vector<double> numbers, dates;
    std::vector<std::pair<double, uint32_t>> runs;
    std::vector<std::pair<uint64_t, uint32_t>> runScratch;
    std::vector<uint64_t> ends;
    std::vector<uint64_t> sortScratch;
};

// Sorted values give the extremes, the number of distinct values and the quartiles in one go.
struct SeriesStats {
    int64_t levels = 0;
    double min = 0, max = 0, pc25 = 0, pc50 = 0, pc75 = 0, mean = 0, sd = 0;
};

// `values` in the column's order, summed up to `sum` in that order; the entries of `kind` hold the
// distinct texts they were read from, with their counts.
SeriesStats seriesStats(QVStatistics& functions, std::vector<double>& values, double sum,
                        const std::vector<TextEntry>& entries, uint8_t kind, ColumnScratch& scratch) {
    SeriesStats s;
    s.mean = sum / static_cast<double>(values.size());
    s.sd = functions.sdNormal(values);
    // A column repeats its values: the distinct ones, sorted with their counts, stand for the sorted
    // column. Equal values with different bits (zeros of both signs) or NaN would make the order depend
    // on the sort; those and columns of mostly distinct values sort every value.
    auto& runs = scratch.runs;
    runs.clear();
    bool nan = false, negativeZero = false, positiveZero = false;
    for (const TextEntry& e : entries) {
        if (e.kind != kind)
            continue;
        runs.emplace_back(e.value, e.count);
        nan = nan || std::isnan(e.value);
        if (e.value == 0)
            (std::signbit(e.value) ? negativeZero : positiveZero) = true;
    }
    if (!nan && !(negativeZero && positiveZero) && runs.size() * 8 <= values.size()) {
        sorteddoubles::sortWeighted(runs, scratch.runScratch);
        auto& ends = scratch.ends; // the rank after each run's last
        ends.clear();
        uint64_t rank = 0;
        s.levels = 1;
        for (size_t i = 0; i < runs.size(); ++i) {
            ends.push_back(rank += runs[i].second);
            if (i > 0 && runs[i].first != runs[i - 1].first)
                ++s.levels;
        }
        s.min = runs.front().first;
        s.max = runs.back().first;
        auto q = functions.percentilesOfSorted({25, 50, 75}, values.size(), [&](size_t r) {
            return runs[static_cast<size_t>(std::upper_bound(ends.begin(), ends.end(), r) - ends.begin())]
                .first;
        });
        s.pc25 = q[25];
        s.pc50 = q[50];
        s.pc75 = q[75];
        return s;
    }
    const bool onlyOrder = sorteddoubles::sort(values, scratch.sortScratch);
    s.min = values.front();
    s.max = values.back();
    s.levels = 1;
    for (size_t i = 1; i < values.size(); ++i)
        if (values[i] != values[i - 1])
            ++s.levels;
    // Sorting sorted values again gives them back as they are, unless equal ones differ in their bits.
    auto q = onlyOrder ? functions.percentilesOfSorted({25, 50, 75}, values)
                       : functions.percentiles({25, 50, 75}, values);
    s.pc25 = q[25];
    s.pc50 = q[50];
    s.pc75 = q[75];
    return s;
}

// The texts of cells as views. Views into the cells' own strings when the entity hands out
// references; otherwise the texts are copied into `owned` first, since a view of a returned copy
// would not outlive the loop.
std::vector<std::string_view> textsOf(const std::vector<std::shared_ptr<Cell>>& cells,
                                      std::vector<std::string>& owned) {
    std::vector<std::string_view> texts;
    texts.reserve(cells.size());
    if constexpr (std::is_reference_v<decltype(std::declval<const Cell&>().data())>) {
        for (const auto& cell : cells)
            if (cell)
                texts.emplace_back(cell->data());
    } else {
        owned.reserve(cells.size());
        for (const auto& cell : cells)
            if (cell)
                owned.push_back(cell->data());
        for (const auto& text : owned)
            texts.emplace_back(text);
    }
    return texts;
}

std::vector<std::string_view> textsOf(const std::vector<store::Value>& values) {
    static const std::string empty;
    std::vector<std::string_view> texts;
    texts.reserve(values.size());
    for (const auto& v : values) {
        const auto* s = std::get_if<std::string>(&v);
        texts.emplace_back(s ? *s : empty);
    }
    return texts;
}

} // namespace

// The cell texts of a column without making objects; unsaved changes are seen (they are the
// context's open transaction). None when the read fails (the context counts it: see failedReads).
static std::vector<store::Value> columnTexts(const std::shared_ptr<store::Context>& context, int64_t num) {
    std::vector<store::Value> out;
    store::FetchRequest r{"Cell", "\"colNum\" = ?", {store::Value(num)}, {}, 0};
    if (!context || context->fetchValues(r, "data", false, out))
        return {};
    return out;
}

namespace {

// A column's texts in the order of its own fetch, without objects: straight from its records, or,
// for a column with cells kept otherwise, through a fetch of its values. None when a read fails.
class ColumnTextsRead {
  public:
    ColumnTextsRead(const std::shared_ptr<store::Context>& context, int64_t num) {
        if (!context)
            return;
        if (const auto straight = context->readPackedGroupTexts(Cell::entityName, num, false, records_);
            straight.complete || straight.error)
            return;
        values_ = columnTexts(context, num);
        views_ = textsOf(values_);
    }
    ColumnTextsRead(const ColumnTextsRead&) = delete;
    ColumnTextsRead& operator=(const ColumnTextsRead&) = delete;
    const std::vector<std::string_view>& views() const { return values_.empty() ? records_.texts : views_; }

  private:
    store::PackedGroupTexts records_;
    std::vector<store::Value> values_;
    std::vector<std::string_view> views_; // into values_
};

// One pass over a column's texts, given in their order in one or more parts: counts, distinct texts,
// and the numbers and dates they read as, summed in that order. The texts must outlive the pass.
class ColumnPass {
  public:
    ColumnPass(Model& model, ColumnScratch& scratch)
        : model_(model), reader_(model), scratch_(scratch),
          distinct_(scratch.slots, scratch.spareSlots, scratch.entries, scratch.longStarts,
                    scratch.longTexts) {
        scratch.dates.clear();
    }
    // Makes the number readers now, so that reading a text takes nothing from the workspace: a pass
    // over a column's records as they are read must not use the connection.
    void prepare() { reader_.prepare(); }

    void add(const std::vector<std::string_view>& texts) {
        // Numbers are written in place (most cells of most columns are numbers); dates are rarer. The
        // memory stays from one column to the next.
        if (scratch_.numbers.size() < numberCount_ + texts.size())
            scratch_.numbers.resize(numberCount_ + texts.size());
        const std::string_view* const text = texts.data();
        const size_t n = texts.size();
        // Kept in locals through the loop: the numbers written through a pointer could otherwise be these
        // very members as far as the compiler knows, and each sum would go through memory.
        double* const numbers = scratch_.numbers.data();
        double* number = numbers + numberCount_;
        double numberSum = numberSum_;
        const auto count = [&](TextEntry& entry) {
            ++entry.count;
            if (entry.kind == kNumber) {
                *number++ = entry.value;
                numberSum += entry.value;
            } else if (entry.kind == kDateText) {
                scratch_.dates.push_back(entry.value);
                dateSum_ += entry.value;
            }
        };
        // The slot of each text is asked for a few texts ahead of its lookup: the lookups of a column
        // with many distinct texts would otherwise wait on memory one after the other.
        constexpr size_t kAhead = 8;
        DistinctTexts::Key ahead[kAhead];
        {
            const auto probe = distinct_.probe();
            for (size_t k = 0; k < std::min(n, kAhead); ++k) {
                ahead[k] = DistinctTexts::keyOf(text[k]);
                probe.prefetch(ahead[k]);
            }
        }
        size_t i = 0;
        while (i < n) {
            // Texts seen before that are numbers or neither, most cells of most columns: nothing in this
            // loop calls out, so that what it works with stays in registers.
            const auto probe = distinct_.probe();
            TextEntry* entry = nullptr;
            for (; i < n; ++i) {
                const DistinctTexts::Key key = ahead[i % kAhead];
                if (i + kAhead < n) {
                    ahead[i % kAhead] = DistinctTexts::keyOf(text[i + kAhead]);
                    probe.prefetch(ahead[i % kAhead]);
                }
                if (key.length == 0)
                    continue;
                entry = probe.find(key, text[i]);
                if (!entry || entry->kind == kDateText)
                    break;
                ++entry->count;
                if (entry->kind == kNumber) {
                    *number++ = entry->value;
                    numberSum += entry->value;
                }
            }
            if (i == n)
                break;
            // A text not seen before, or a date.
            count(entry ? *entry : addText(text[i]));
            ++i;
        }
        numberCount_ = static_cast<size_t>(number - numbers);
        numberSum_ = numberSum;
    }

    BasicStats finish() {
        std::vector<double>&numbers = scratch_.numbers, &dates = scratch_.dates;
        numbers.resize(numberCount_);
        // Each text that is not empty counted once, in its entry.
        for (const TextEntry& entry : scratch_.entries)
            out_.obs += entry.count;
        out_.levels = static_cast<int64_t>(distinct_.size());
        out_.obsNumeric = static_cast<int64_t>(numbers.size());
        out_.obsDate = static_cast<int64_t>(dates.size());
        series(numbers, numberSum_, kNumber,
               {out_.levelsNumeric, out_.min, out_.max, out_.pc25, out_.pc50, out_.pc75, out_.mean, out_.sd});
        series(dates, dateSum_, kDateText,
               {out_.levelsDate, out_.minDate, out_.maxDate, out_.pc25Date, out_.pc50Date, out_.pc75Date,
                out_.meanDate, out_.sdDate});
        return out_;
    }

  private:
    // A text not seen before, read once: a column repeats few texts many times, and reading a date is
    // what costs.
    TextEntry& addText(std::string_view text) {
        TextEntry& entry = distinct_.add(DistinctTexts::keyOf(text), text);
        if (auto v = reader_.number(text)) {
            entry.kind = kNumber;
            entry.value = *v;
        } else if (auto d = model_.dateForString(text)) {
            entry.kind = kDateText;
            entry.value = *d;
        }
        return entry;
    }

    // Where the figures of one kind of value (numbers, or dates) go.
    struct SeriesFields {
        std::optional<int64_t>& levels;
        std::optional<double>&min, &max, &pc25, &pc50, &pc75, &mean, &sd;
    };
    // The figures of the values of one kind, summed up to `sum`, when there are any.
    void series(std::vector<double>& values, double sum, uint8_t kind, const SeriesFields& to) {
        if (values.empty())
            return;
        const SeriesStats s = seriesStats(model_.functions(), values, sum, scratch_.entries, kind, scratch_);
        to.levels = s.levels;
        to.min = s.min;
        to.max = s.max;
        to.pc25 = s.pc25;
        to.pc50 = s.pc50;
        to.pc75 = s.pc75;
        to.mean = s.mean;
        to.sd = s.sd;
    }

    Model& model_;
    cellreading::NumberReader reader_;
    ColumnScratch& scratch_;
    DistinctTexts distinct_;
    BasicStats out_;
    size_t numberCount_ = 0;
    double numberSum_ = 0, dateSum_ = 0;
};

BasicStats statsOfTexts(Model& model, const std::vector<std::string_view>& texts, ColumnScratch& scratch) {
    ColumnPass pass(model, scratch);
    pass.add(texts);
    return pass.finish();
}

// The statistics of a column's texts in the order of its own fetch: straight from its records as they
// are read, one record at a time, or, for a column with cells kept otherwise, through a fetch of its
// values. Those of no cells when a read fails (the context counts it: see Model::failedReads).
BasicStats statsOfColumn(Model& model, const std::shared_ptr<store::Context>& context, int64_t num,
                         ColumnScratch& scratch) {
    if (!context)
        return statsOfTexts(model, {}, scratch);
    bool failed = false;
    {
        ColumnPass pass(model, scratch);
        pass.prepare();
        const auto read = context->readPackedGroupRecords(
            Cell::entityName, num,
            [&](const std::vector<int64_t>&, const std::vector<std::string_view>& texts) {
                pass.add(texts);
            });
        if (read.complete)
            return pass.finish();
        failed = read.error.has_value();
    }
    if (failed)
        return statsOfTexts(model, {}, scratch);
    const std::vector<store::Value> values = columnTexts(context, num);
    return statsOfTexts(model, textsOf(values), scratch);
}

} // namespace

BasicStats Model::basicStatsForTexts(const std::vector<std::string_view>& texts) {
    ColumnScratch scratch;
    return statsOfTexts(*this, texts, scratch);
}

BasicStats Model::basicStatsForCells(const std::vector<std::shared_ptr<Cell>>& cells) {
    std::vector<std::string> owned;
    ColumnScratch scratch;
    return statsOfTexts(*this, textsOf(cells, owned), scratch);
}

void Model::basicStatsForColumn(Column& column, const std::vector<std::shared_ptr<Cell>>& cells) {
    applyBasicStats(basicStatsForCells(cells), column);
}

void Model::basicStatsForColumn(Column& column) {
    const uint64_t failedBefore = failedReads();
    const BasicStats stats = dictBasicStatsForColumn(column);
    // Statistics of part of the column are never kept: the cache stays as it was.
    if (failedReads() == failedBefore)
        applyBasicStats(stats, column);
}

BasicStats Model::dictBasicStatsForColumn(const Column& column) {
    ColumnScratch scratch;
    return statsOfColumn(*this, context_, column.num(), scratch);
}

std::vector<BasicStats> Model::dictBasicStatsForColumns(const std::vector<int64_t>& nums) {
    std::vector<BasicStats> out(nums.size());
    if (!context_ || nums.empty())
        return out;
    ColumnScratch scratch; // one for all the columns
    std::unordered_map<int64_t, size_t> slotOf;
    for (size_t i = 0; i < nums.size(); ++i)
        slotOf.emplace(nums[i], i); // a repeated number is read once, into its first slot
    for (size_t i = 0; i < nums.size(); ++i) {
        if (const size_t first = slotOf.at(nums[i]); first != i) {
            out[i] = out[first];
            continue;
        }
        out[i] = statsOfColumn(*this, context_, nums[i], scratch);
    }
    return out;
}

void Model::dictBasicStatsForColumns(const std::function<std::optional<int64_t>()>& next,
                                     const std::function<void(BasicStats)>& done) {
    ColumnScratch scratch;
    while (const auto num = next())
        done(statsOfColumn(*this, context_, *num, scratch));
}

void Model::applyBasicStats(const BasicStats& s, Column& column) {
    auto text = [](const std::optional<double>& v) {
        return v ? std::optional<std::string>(numberText(*v)) : std::nullopt;
    };
    column.setObs(s.obs);
    column.setObsNumeric(s.obsNumeric);
    column.setObsDate(s.obsDate);
    column.setLevels(s.levels);
    column.setLevelsDate(s.levelsDate);
    column.setMin(text(s.min));
    column.setMax(text(s.max));
    column.setMean(s.mean);
    column.setSd(s.sd);
    column.setPc25(s.pc25);
    column.setPc50(s.pc50);
    column.setPc75(s.pc75);
    column.setMinDate(s.minDate);
    column.setMeanDate(s.meanDate);
    column.setMaxDate(s.maxDate);
    column.setPc25Date(s.pc25Date);
    column.setPc50Date(s.pc50Date);
    column.setPc75Date(s.pc75Date);
    column.setSdDate(s.sdDate);
}

bool Model::needCalcBasicStatsForColulmn(const Column& c) {
    switch (c.variableType()) {
    case VariableType::Date:
        return !c.obs() || !c.obsDate() || !c.levelsDate() || !c.minDate() || !c.maxDate() || !c.meanDate() ||
               !c.pc25Date() || !c.pc50Date() || !c.pc75Date() || !c.sdDate();
    case VariableType::Numeric:
        return !c.obs() || !c.obsNumeric() || !c.levels() || !c.min() || !c.max() || !c.mean() || !c.pc25() ||
               !c.pc50() || !c.pc75() || !c.sd();
    default:
        return !c.obs() || !c.obsNumeric() || !c.levels();
    }
}

BasicStatsSummary Model::retrieveBasicStatsForColumn(Column& column) {
    if (needCalcBasicStatsForColulmn(column)) {
        basicStatsForColumn(column);
        saveContext();
    }
    BasicStatsSummary out;
    out.obs = column.obs().value_or(0);
    const VariableType type = column.variableType();
    if (type == VariableType::Numeric && column.obsNumeric().value_or(0) >= 1) {
        out.obsNumeric = column.obsNumeric().value_or(0);
        out.levels = column.levels().value_or(0);
        out.min = cellreading::storedNumber(column.min());
        out.pc25 = column.pc25();
        out.pc50 = column.pc50();
        out.pc75 = column.pc75();
        out.max = cellreading::storedNumber(column.max());
        out.mean = column.mean();
        out.sd = column.sd();
        return out;
    }
    if (type == VariableType::Date && column.obsDate().value_or(0) >= 1) {
        out.obsDate = column.obsDate().value_or(0);
        out.levels = column.levelsDate().value_or(0);
        out.min = column.minDate();
        out.pc25 = column.pc25Date();
        out.pc50 = column.pc50Date();
        out.pc75 = column.pc75Date();
        out.max = column.maxDate();
        out.mean = column.meanDate();
        out.sd = column.sdDate();
        return out;
    }
    out.obsNumeric = column.obsNumeric().value_or(0);
    out.levels = column.levels().value_or(0);
    return out;
}

VariableType Model::guessTypeOfColumn(const Column& column) {
    const int64_t a = std::max<int64_t>(column.obsNumeric().value_or(0), 0);
    const int64_t d = std::max<int64_t>(column.obsDate().value_or(0), 0);
    const int64_t n = std::max<int64_t>(column.obs().value_or(0), 0);
    // Counts that disagree (a cache half written) leave no "other" cells rather than a wrapped count.
    const int64_t other = std::max<int64_t>(n - (a + d), 0);
    if (a >= other && a >= d)
        return VariableType::Numeric;
    if (d >= other)
        return VariableType::Date;
    if (column.levels().value_or(0) == 2)
        return VariableType::Binary;
    return VariableType::Categorical;
}

std::vector<VariableType> Model::variableTypesForColumn(const Column& column) {
    std::vector<VariableType> types;
    if (column.obsNumeric().value_or(0) >= 1)
        types.push_back(VariableType::Numeric);
    if (column.obsDate().value_or(0) >= 1)
        types.push_back(VariableType::Date);
    if (column.levels().value_or(0) == 2)
        types.push_back(VariableType::Binary);
    types.push_back(VariableType::Categorical);
    return types;
}

std::vector<double> Model::numericOfCells(const std::vector<std::shared_ptr<Cell>>& cells) {
    cellreading::NumberReader reader(*this);
    std::vector<double> out;
    out.reserve(cells.size());
    for (const auto& cell : cells) {
        if (!cell)
            continue;
        if (auto v = reader.number(cell->data()))
            out.push_back(*v);
    }
    return out;
}

std::vector<double> Model::numericOfCells(const std::vector<std::shared_ptr<Cell>>& cells,
                                          VariableType type) {
    if (type != VariableType::Date)
        return numericOfCells(cells);
    std::vector<double> out;
    out.reserve(cells.size());
    for (const auto& cell : cells) {
        if (!cell)
            continue;
        if (auto d = dateForString(cell->data()))
            out.push_back(*d);
    }
    return out;
}

std::vector<double> Model::numericOfColumn(const Column& column) {
    const ColumnTextsRead texts(context_, column.num());
    cellreading::NumberReader reader(*this);
    std::vector<double> out;
    out.reserve(texts.views().size());
    for (std::string_view text : texts.views())
        if (auto v = reader.number(text))
            out.push_back(*v);
    return out;
}

Factor Model::factorOfCategorical(const std::vector<std::shared_ptr<Cell>>& cells,
                                  const FactorCodes* levels) {
    Factor out;
    if (levels)
        out.code = *levels;
    out.data.reserve(cells.size());
    for (const auto& cell : cells) {
        if (!cell)
            continue;
        auto [it, added] = out.code.try_emplace(cell->data(), static_cast<int64_t>(out.code.size()));
        out.data.push_back(it->second);
    }
    return out;
}
