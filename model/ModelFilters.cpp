// Row filtering by where clauses: the rows that pass every condition of a filter, and the filter's
// description in words. The running row set is kept in memory, never bound into SQL number by number;
// conditions run over the column's values read once (see ColumnValues.h), in a loop per operator.
#include "model/Model.h"

#include "model/CellReading.h"
#include "model/ColumnValues.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// Case folding over the whole of Unicode, so "ÉTÉ" and "été" compare equal.
std::string folded(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).foldCase().toUTF8String(out);
    return out;
}

bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

// Folding is the costly part of a text condition; plain ASCII needs only a lower-casing.
std::string foldedFast(const std::string& text) {
    if (!isAscii(text))
        return folded(text);
    std::string out = text;
    for (auto& ch : out)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

template <class T> bool compareOrdered(uint64_t op, const T& a, const T& b) {
    switch (op) {
    case FilterLess:
        return a < b;
    case FilterLessOrEqual:
        return a <= b;
    case FilterGreater:
        return a > b;
    case FilterGreaterOrEqual:
        return a >= b;
    case FilterEqual:
        return a == b;
    case FilterNotEqual:
        return a != b;
    default:
        return false;
    }
}

// A text condition, evaluated on the case-folded texts.
class TextTest {
  public:
    explicit TextTest(const WhereClauseObj& where) : op_(where.op) {
        if (op_ == FilterIn) {
            for (const auto& level : where.levels)
                levels_.push_back(foldedFast(level));
            std::sort(levels_.begin(), levels_.end());
        } else {
            constant_ = foldedFast(where.constant.value_or(""));
        }
    }

    bool operator()(const std::string& text) const {
        std::string value = foldedFast(text);
        if (op_ == FilterIn)
            return std::binary_search(levels_.begin(), levels_.end(), value);
        if (op_ == FilterContains)
            return value.find(constant_) != std::string::npos;
        return compareOrdered(op_, value, constant_);
    }

  private:
    uint64_t op_;
    std::string constant_;
    std::vector<std::string> levels_;
};

// The rows of a column's cells that pass, ascending and without repeats, among the running set when there is
// one (ascending, without repeats); `pass(i)` tells whether cell i passes.
template <class Pass>
std::vector<int64_t> passingRows(const std::vector<int64_t>& rows, bool repeated,
                                 const std::optional<std::vector<int64_t>>& among, Pass pass) {
    std::vector<int64_t> kept;
    const size_t n = rows.size();
    if (!among) {
        // Every cell written, the count moved on only past those that pass: no branch to mispredict.
        kept.resize(n);
        size_t k = 0;
        for (size_t i = 0; i < n; ++i) {
            kept[k] = rows[i];
            k += pass(i) ? 1 : 0;
        }
        kept.resize(k);
    } else {
        // Both lists ascend: walk the running set alongside the cells.
        const auto& r = *among;
        size_t p = 0;
        for (size_t i = 0; i < n; ++i) {
            const int64_t row = rows[i];
            while (p < r.size() && r[p] < row)
                ++p;
            if (p == r.size())
                break;
            if (r[p] == row && pass(i))
                kept.push_back(row);
        }
    }
    if (repeated)
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    return kept;
}

// Runs `f` with the comparison of a value against c for the operator, one loop per operator.
template <class F> auto withComparison(uint64_t op, double c, F f) {
    switch (op) {
    case FilterLess:
        return f([c](double v) { return v < c; });
    case FilterLessOrEqual:
        return f([c](double v) { return v <= c; });
    case FilterGreater:
        return f([c](double v) { return v > c; });
    case FilterGreaterOrEqual:
        return f([c](double v) { return v >= c; });
    case FilterEqual:
        return f([c](double v) { return v == c; });
    case FilterNotEqual:
        return f([c](double v) { return v != c; });
    default:
        return f([](double) { return false; });
    }
}

// A Numeric or Date / Time condition over the column's values (NaN where a text gives none). A side without
// a value fails the ordered comparisons, "=" and "IN", and passes "≠".
std::vector<int64_t> rowsOfValues(const ColumnNumbers& column, const WhereClauseObj& where,
                                  const std::function<std::optional<double>(std::string_view)>& read,
                                  const std::optional<std::vector<int64_t>>& among) {
    const double* v = column.values.data();
    auto rowsWhere = [&](auto pass) { return passingRows(column.rows(), column.repeatedRows, among, pass); };
    if (where.op == FilterIn) {
        // A level that is not a value of the column's kind can match nothing.
        std::vector<double> levels;
        for (const auto& level : where.levels)
            if (auto value = read(level))
                levels.push_back(*value);
        std::sort(levels.begin(), levels.end());
        return rowsWhere([&](size_t i) {
            return !std::isnan(v[i]) && std::binary_search(levels.begin(), levels.end(), v[i]);
        });
    }
    const std::optional<double> constant = read(where.constant.value_or(""));
    if (!constant)
        return rowsWhere([op = where.op](size_t) { return op == FilterNotEqual; });
    return withComparison(where.op, *constant,
                          [&](auto compare) { return rowsWhere([&](size_t i) { return compare(v[i]); }); });
}

// A text condition over the column's distinct texts, each tested once; empty texts are left out when asked.
std::vector<int64_t> rowsOfTexts(const ColumnLevels& column, const WhereClauseObj& where, bool skipEmpty,
                                 const std::optional<std::vector<int64_t>>& among) {
    const TextTest test(where);
    std::vector<uint8_t> passes(column.texts.size());
    for (size_t k = 0; k < column.texts.size(); ++k)
        passes[k] = !(skipEmpty && column.texts[k].empty()) && test(column.texts[k]);
    const uint32_t* codes = column.codes.data();
    const uint8_t* pass = passes.data();
    return passingRows(column.rows, column.repeatedRows, among,
                       [&](size_t i) { return pass[codes[i]] != 0; });
}

} // namespace

WhereClauseObj::WhereClauseObj(const WhereClause& w)
    : op(static_cast<uint64_t>(w.op())), constant(w.c()), levels(w.levels()) {
    auto column = w.x();
    colNum = column ? column->num() : -1;
}

std::vector<WhereClauseObj>
WhereClauseObj::wheresFromWheres(const std::vector<std::shared_ptr<WhereClause>>& wheres) {
    std::vector<WhereClauseObj> out;
    out.reserve(wheres.size());
    for (const auto& w : wheres)
        if (w)
            out.emplace_back(*w);
    return out;
}

std::optional<std::vector<int64_t>> Model::rowsWhere(const std::vector<WhereClauseObj>& wheres) {
    if (wheres.empty())
        return std::nullopt;
    std::optional<std::vector<int64_t>> passed; // ascending, without duplicates
    for (const auto& where : wheres) {
        auto column = where.colNum >= 0 ? columnNumber(static_cast<uint64_t>(where.colNum)) : nullptr;
        if (!column || !context_)
            return std::vector<int64_t>{};
        const VariableType type = column->variableType();
        const bool byValue = type == VariableType::Numeric || type == VariableType::Date;
        // Empty cells of a Numeric or Date / Time column are never compared.
        if (byValue && where.op != FilterContains) {
            auto values = columnvalues::numbers(*this, where.colNum, type == VariableType::Date);
            if (!values)
                return std::vector<int64_t>{};
            std::function<std::optional<double>(std::string_view)> read;
            if (type == VariableType::Numeric)
                read = [numbers = std::make_shared<cellreading::NumberReader>(*this)](std::string_view t) {
                    return numbers->number(t);
                };
            else
                read = [this](std::string_view t) { return dateForString(t); };
            passed = rowsOfValues(*values, where, read, passed);
        } else {
            auto levels = columnvalues::levels(*this, where.colNum);
            if (!levels)
                return std::vector<int64_t>{};
            passed = rowsOfTexts(*levels, where, byValue, passed);
        }
        if (passed->empty())
            return passed;
    }
    return passed;
}

std::optional<std::vector<int64_t>> Model::rowsWhere(const std::map<int64_t, WhereClauseObj>& wheres) {
    std::vector<WhereClauseObj> list;
    list.reserve(wheres.size());
    for (const auto& [num, where] : wheres)
        list.push_back(where);
    return rowsWhere(list);
}

std::optional<std::vector<int64_t>>
Model::rowsWhereClauses(const std::vector<std::shared_ptr<WhereClause>>& wheres) {
    return rowsWhere(WhereClauseObj::wheresFromWheres(wheres));
}

std::optional<std::vector<int64_t>> Model::rowsWhereAnalysis(const Analysis& analysis) {
    return rowsWhereClauses(analysis.wheres());
}

std::string Model::stringForOperatorType(uint64_t op) {
    switch (op) {
    case FilterLess:
        return "<";
    case FilterLessOrEqual:
        return "≤";
    case FilterGreater:
        return ">";
    case FilterGreaterOrEqual:
        return "≥";
    case FilterEqual:
        return "=";
    case FilterNotEqual:
        return "≠";
    case FilterIn:
        return foundation::tr("IN");
    case FilterContains:
        return foundation::tr("Contains");
    default:
        return "Unknown op";
    }
}

std::string Model::stringForWhere(const WhereClauseObj& where) {
    auto column = where.colNum >= 0 ? columnNumber(static_cast<uint64_t>(where.colNum)) : nullptr;
    std::string right;
    if (where.op == FilterIn) {
        for (size_t i = 0; i < where.levels.size(); ++i)
            right += (i ? ", " : "") + where.levels[i];
    } else {
        right = where.constant.value_or("");
    }
    return foundation::formatText(foundation::tr("%@ %@ %@"),
                                  {column ? column->name() : "", stringForOperatorType(where.op), right});
}

std::string Model::stringForWheres(const std::vector<WhereClauseObj>& wheres) {
    std::string out;
    for (size_t i = 0; i < wheres.size(); ++i) {
        if (i)
            out += " & ";
        out += stringForWhere(wheres[i]);
    }
    return out;
}

std::string Model::stringForWhereSet(std::vector<WhereClauseObj> wheres) {
    // The levels break the last ties, so that no two stored orders of one filter read differently.
    for (auto& w : wheres)
        std::sort(w.levels.begin(), w.levels.end());
    std::sort(wheres.begin(), wheres.end(), [](const WhereClauseObj& a, const WhereClauseObj& b) {
        return std::tie(a.colNum, a.op, a.constant, a.levels) <
               std::tie(b.colNum, b.op, b.constant, b.levels);
    });
    return stringForWheres(wheres);
}

std::string Model::stringForWhereClauses(const std::vector<std::shared_ptr<WhereClause>>& wheres) {
    return stringForWhereSet(WhereClauseObj::wheresFromWheres(wheres));
}

std::string Model::stringForWhereAnalysis(const Analysis& analysis) {
    return stringForWhereClauses(analysis.wheres());
}
