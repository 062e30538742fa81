// Editing a workspace's structure: rows, columns (empty, derived, removed), analyses and the columns
// each analysis slot may take.
#include "model/Model.h"

#include "model/CellReading.h"
#include "model/CellTexts.h"
#include "model/ColumnValues.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SignificantDigits.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

namespace {

bool sameObject(const store::ManagedObject* a, const store::ManagedObject* b) {
    return a && b && a->objectID() == b->objectID();
}

double now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// The value to 15 significant digits (foundation::roundedToFifteenDigits), written with the shortest
// digits that read back as that value, in plain (not exponent) notation, with the given decimal
// separator.
std::string plainDecimalText(double v, const std::string& separator) {
    char buffer[400];
    v = foundation::roundedToFifteenDigits(v);
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
    if (ec != std::errc())
        return "";
    std::string text(buffer, end);
    if (auto point = text.find('.'); point != std::string::npos)
        text.replace(point, 1, separator);
    return text;
}

// The cell text of each row of `rows` (ascending), "" where the column has no cell in that row.
std::vector<std::string> textsByRow(store::Context& context, const Column& column,
                                    const std::vector<int64_t>& rows) {
    CellTexts cells = columnCellTexts(context, column.num());
    std::vector<std::string> out(rows.size());
    size_t p = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        while (p < cells.rows.size() && cells.rows[p] < rows[i])
            ++p;
        if (p < cells.rows.size() && cells.rows[p] == rows[i])
            out[i] = std::move(cells.texts[p]);
    }
    return out;
}

} // namespace

std::optional<int64_t> Model::nextColumnNum() {
    if (!context_)
        return 0;
    store::FetchRequest r{"Column", "\"num\" IS NOT NULL", {}, {{"num", false}}, 1};
    std::vector<store::Value> values;
    if (context_->fetchValues(r, "num", false, values))
        return std::nullopt;
    if (values.empty())
        return 0;
    return store::asInt(values.front()).value_or(-1) + 1;
}

std::string Model::decimalSeparatorForWriting() {
    // The separator of the reader that will read the values back, so that a "," workspace gets "3,5".
    std::string separator = readDecimal().decimalSeparator();
    return separator.empty() ? "." : separator;
}

Model::CellSaveResult Model::saveCellText(int64_t colNum, int64_t rowNum, const std::string& read,
                                          const std::string& text) {
    CellSaveResult out;
    if (!context_) {
        out.error = store::Error{store::Error::noStore, "No workspace is open", {}, {}};
        return out;
    }
    const std::vector<store::Value> where{store::Value(colNum), store::Value(rowNum)};
    // The cell as the file has it now, into its live object (a read that fails is reported as it fails,
    // and the object keeps what it held).
    auto readAgain = [&] {
        std::vector<std::shared_ptr<Cell>> cell;
        static_cast<void>(
            context_->fetch<Cell>({"", "\"colNum\" = ? AND \"rowNum\" = ?", where, {}, 1}, cell));
    };
    // The changes of a file moved or deleted while open stay for a copy of it (see writeCopy), with the
    // edit and its column's statistics cleared.
    auto keptForACopy = [](const store::Error& error) { return error.cause() == store::Error::Cause::moved; };
    if (context_->hasChanges())
        if (auto error = context_->save(); error && !keptForACopy(*error)) {
            out.error = error;
            return out;
        }
    // Until they are computed again, the column's statistics say nothing rather than something old.
    auto clearStatistics = [&] {
        std::string clear;
        for (const char* attribute :
             {"obs", "obsNumeric", "obsDate", "levels", "levelsDate", "min", "max", "mean", "sd", "pc25",
              "pc50", "pc75", "minDate", "maxDate", "meanDate", "sdDate", "pc25Date", "pc50Date", "pc75Date"})
            clear += std::string(clear.empty() ? "" : ", ") + "\"" + attribute + "\" = NULL";
        context_->executeChange(Column::entityName, "UPDATE \"Column\" SET " + clear + " WHERE \"num\" = ?",
                                {store::Value(colNum)});
    };
    // A cell that holds the new text already is saved: a copy of a workspace moved while open took the
    // edit that failed, which the screen then saves again.
    auto changed = context_->applyGuardedChange(
        Cell::entityName,
        "UPDATE \"Cell\" SET \"data\" = ? WHERE \"colNum\" = ? AND \"rowNum\" = ? AND coalesce(\"data\", '') "
        "IN (?, ?)",
        {store::Value(text), store::Value(colNum), store::Value(rowNum), store::Value(read),
         store::Value(text)});
    if (changed.error) {
        if (keptForACopy(*changed.error))
            clearStatistics();
        else
            context_->discardChanges();
        readAgain();
        out.error = changed.error;
        return out;
    }
    if (changed.rows == 0) {
        readAgain();
        out.outcome = CellSave::changedElsewhere;
        out.error =
            store::Error{store::Error::changedElsewhere, "A cell was changed elsewhere since it was read",
                         currentStore().value_or(""),
                         "column " + std::to_string(colNum) + ", row " + std::to_string(rowNum)};
        return out;
    }
    clearStatistics();
    if (auto error = context_->save()) {
        if (!keptForACopy(*error))
            context_->discardChanges();
        readAgain();
        columns(); // the statistics as stored again
        out.error = error;
        return out;
    }
    readAgain();
    out.outcome = CellSave::saved;
    return out;
}

void Model::addEmptyRow() {
    const uint64_t failedBefore = failedReads();
    const uint64_t rows = countRows();
    const auto all = columns();
    // A row numbered or filled from part of the workspace could take another's number or miss cells.
    if (failedReads() != failedBefore)
        return;
    addRow(rows + 1, {}, all);
}

std::shared_ptr<Column> Model::appendColumn() {
    if (!context_)
        return nullptr;
    const uint64_t failedBefore = failedReads();
    const auto num = nextColumnNum();
    const auto order = static_cast<int64_t>(countColumns());
    if (!num || failedReads() != failedBefore)
        return nullptr;
    auto column = context_->insertNewObject<Column>();
    if (!column)
        return nullptr;
    column->setNum(*num);
    column->setOrder(order);
    return column;
}

std::shared_ptr<Column> Model::addEmptyColumn() {
    if (!context_)
        return nullptr;
    // The rows first: a column is not added with cells in only some of them.
    store::FetchRequest r{"Row", "", {}, {{"num", true}}, 0};
    std::vector<store::Value> rowNums;
    if (context_->fetchValues(r, "num", false, rowNums))
        return nullptr;
    auto column = appendColumn();
    if (!column)
        return nullptr;
    const int64_t num = column->num();
    column->setName(foundation::formatText(foundation::tr("Var%u"), {std::to_string(num + 1)}));

    static const std::vector<int> cellSlots{Cell::kData, Cell::kColNum, Cell::kRowNum};
    const int cellEntity = context_->schema().entityIndex(Cell::entityName);
    for (const auto& rowNum : rowNums)
        context_->insertRow(cellEntity, cellSlots, {store::Value(std::string()), store::Value(num), rowNum});
    return column;
}

void Model::removeColumn(Column& column) {
    if (!context_ || column.managedObjectContext() != context_.get())
        return;
    const int64_t num = column.num(), order = column.order();
    context_->deleteObjects("Cell", "\"colNum\" = ?", {store::Value(num)});
    context_->executeChange("Column", "UPDATE \"Column\" SET \"order\" = \"order\" - 1 WHERE \"order\" > ?",
                            {store::Value(order)});
    // The store's rules take the column's filters with it and clear the analyses' references to it.
    context_->deleteObject(column);
    saveContext();
    // Screens drop their in-memory filters on this column: a filter never moves to another column.
    // Notifications are delivered on the main thread; a background Model hands its post over there.
    foundation::Value info(foundation::Value::Dictionary{{"num", foundation::Value(num)}});
    if (dispatch::isMainThread()) {
        foundation::NotificationCenter::defaultCenter().post(ColumnRemovedNotification, this,
                                                             std::move(info));
        return;
    }
    dispatch::mainQueue().async([info = std::move(info)] {
        foundation::NotificationCenter::defaultCenter().post(ColumnRemovedNotification, nullptr, info);
    });
}

std::shared_ptr<Column> Model::addColumnNamed(const std::string& name, const Column* x, const Column* y,
                                              double c,
                                              const std::function<double(double, double, double)>& formula) {
    if (!context_)
        return nullptr;
    // Everything is read before the column is added: a column worked out from part of its inputs is
    // never made.
    const uint64_t failedBefore = failedReads();
    std::vector<int64_t> rows;
    store::FetchRequest r{"Row", "\"num\" IS NOT NULL", {}, {{"num", true}}, 0};
    std::vector<store::Value> rowNums;
    if (context_->fetchValues(r, "num", false, rowNums))
        return nullptr;
    rows.reserve(rowNums.size());
    for (const auto& v : rowNums)
        rows.push_back(store::asInt(v).value_or(0));
    // Pairing by row number: each input's cell of a row meets the other input's cell of the same row.
    std::vector<std::string> xs, ys;
    if (x)
        xs = textsByRow(*context_, *x, rows);
    if (y)
        ys = textsByRow(*context_, *y, rows);
    if (failedReads() != failedBefore)
        return nullptr;
    auto column = appendColumn();
    if (!column)
        return nullptr;
    const int64_t num = column->num();
    column->setName(name);
    const std::string separator = decimalSeparatorForWriting();
    cellreading::NumberReader numbers(*this);
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    static const std::vector<int> cellSlots{Cell::kData, Cell::kColNum, Cell::kRowNum};
    const int cellEntity = context_->schema().entityIndex(Cell::entityName);
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string data;
        double xv = nan, yv = nan;
        // A missing or unreadable input is no value: the formula is not asked to invent one.
        bool missing = false;
        if (x) {
            auto v = numbers.number(xs[i]);
            missing = !v;
            xv = v.value_or(nan);
        }
        if (y && !missing) {
            auto v = numbers.number(ys[i]);
            missing = !v;
            yv = v.value_or(nan);
        }
        if (!missing && formula) {
            double result = formula(xv, yv, c);
            if (std::isfinite(result))
                data = plainDecimalText(result, separator);
        }
        context_->insertRow(cellEntity, cellSlots,
                            {store::Value(std::move(data)), store::Value(num), store::Value(rows[i])});
    }
    saveContext();
    return column;
}

bool Model::nameIsValid(const std::string& name) {
    if (name.empty())
        return false;
    if (!context_)
        return true;
    // = compares bytes: another letter case is another name. A name that cannot be looked up is not
    // taken.
    store::FetchRequest r{"Column", "\"name\" = ?", {store::Value(name)}, {}, 0};
    int64_t named = 0;
    return !context_->countForFetchRequest(r, named) && named == 0;
}

void Model::changeColumn(Column& column, int64_t type) {
    column.setType(type);
    saveContext();
}

Model::UnreadableValues Model::unreadableValuesForType(const Column& column, VariableType type) {
    UnreadableValues out;
    if (type != VariableType::Numeric && type != VariableType::Date)
        return out;
    const auto numbers = columnvalues::numbers(*this, column.num(), type == VariableType::Date);
    if (!numbers)
        return out;
    out.values = static_cast<int64_t>(numbers->values.size());
    std::optional<int64_t> firstRow;
    for (size_t i = 0; i < numbers->values.size(); ++i)
        if (std::isnan(numbers->values[i])) {
            ++out.count;
            if (!firstRow)
                firstRow = numbers->rows()[i];
        }
    if (!firstRow)
        return out;
    // Its text, from the column's texts by row (both lists ascend).
    if (const auto texts = columnvalues::levels(*this, column.num())) {
        const auto at = std::lower_bound(texts->rows.begin(), texts->rows.end(), *firstRow);
        if (at != texts->rows.end() && *at == *firstRow)
            out.first = texts->texts[texts->codes[static_cast<size_t>(at - texts->rows.begin())]];
    }
    return out;
}

std::shared_ptr<Analysis> Model::addAnalysis(const std::string& name) {
    if (!context_)
        return nullptr;
    auto analysis = context_->insertNewObject<Analysis>();
    if (!analysis)
        return nullptr;
    analysis->setName(name);
    analysis->setLastOpened(now());
    saveContext();
    return analysis;
}

std::shared_ptr<Analysis> Model::addAnalysis(const std::string& name, Column& left, Column& right) {
    if (!context_)
        return nullptr;
    auto analysis = context_->insertNewObject<Analysis>();
    if (!analysis)
        return nullptr;
    analysis->setName(name);
    analysis->setLastOpened(now());
    analysis->addColumnsObject(left);
    analysis->addColumnsObject(right);
    // No numeric column makes a two-way table, one a summary by groups, two a correlation.
    constexpr AnalysisType byNumericColumns[] = {AnalysisType::TwoWayTable, AnalysisType::GroupSummary,
                                                 AnalysisType::Correlation};
    const size_t numeric = (left.variableType() == VariableType::Numeric ? 1 : 0) +
                           (right.variableType() == VariableType::Numeric ? 1 : 0);
    analysis->setType(storedCode(byNumericColumns[numeric]));
    saveContext();
    return analysis;
}

void Model::removeAnalysis(Analysis& analysis) {
    if (!context_)
        return;
    context_->deleteObject(analysis);
    saveContext();
}

void Model::changeAnalysis(Analysis& analysis, int64_t type) {
    analysis.setType(type);
    auto offered = [](const std::vector<std::shared_ptr<Column>>& columns, const Column* c) {
        for (const auto& o : columns)
            if (sameObject(o.get(), c))
                return true;
        return false;
    };
    if (type < 0) {
        analysis.setLeft(nullptr);
        analysis.setRight(nullptr);
        saveContext();
        return;
    }
    const auto t = static_cast<uint64_t>(type);
    if (auto left = analysis.left(); left && !offered(columnsForAnalysisType(t, 1), left.get()))
        analysis.setLeft(nullptr);
    if (auto right = analysis.right(); right && !offered(columnsForAnalysisType(t, 2), right.get()))
        analysis.setRight(nullptr);
    saveContext();
}

void Model::addColumn(Column& column, Analysis& analysis, int64_t position) {
    switch (position) {
    case 3:
        analysis.addColumnsObject(column);
        break;
    case 2:
        analysis.setRight(&column);
        break;
    case 1:
        analysis.setLeft(&column);
        analysis.removeColumnsObject(column);
        break;
    default:
        break;
    }
    saveContext();
}

bool Model::analysisTypeCanRun(int64_t type, const Column* left, const Column* right,
                               const std::vector<std::shared_ptr<Column>>&) {
    if (AnalysisType(type) == AnalysisType::RegressionModel ||
        AnalysisType(type) == AnalysisType::HypothesisTest)
        return true;
    return left && right;
}

bool Model::analysisCanRun(const Analysis& analysis) {
    auto left = analysis.left(), right = analysis.right();
    return analysisTypeCanRun(analysis.type(), left.get(), right.get(), analysis.columns());
}

std::vector<std::shared_ptr<Column>> Model::columnsOfTypes(const std::set<int64_t>& types) {
    std::vector<std::shared_ptr<Column>> out;
    for (auto& column : columns())
        if (auto type = column->type(); type && types.count(*type))
            out.push_back(std::move(column));
    return out;
}

std::set<int64_t> Model::variableTypesForAnalysisType(uint64_t type, uint64_t position) {
    constexpr int64_t categorical = storedCode(VariableType::Categorical),
                      binary = storedCode(VariableType::Binary), numeric = storedCode(VariableType::Numeric),
                      date = storedCode(VariableType::Date);
    switch (AnalysisType(type)) {
    case AnalysisType::TwoWayTable:
        return {categorical, binary};
    case AnalysisType::GroupSummary:
        if (position == 1)
            return {numeric, binary, date};
        return {categorical, binary, numeric, date};
    case AnalysisType::Correlation:
        return {numeric, binary, date};
    case AnalysisType::RegressionModel:
        return {numeric, binary};
    case AnalysisType::HypothesisTest:
        return {numeric, binary, date};
    default:
        return {};
    }
}

std::vector<std::shared_ptr<Column>> Model::columnsForAnalysisType(uint64_t type, uint64_t position) {
    const bool summary = AnalysisType(type) == AnalysisType::GroupSummary;
    const bool needValues = AnalysisType(type) == AnalysisType::Correlation || (summary && position == 1);
    const bool grouping = summary && position == 2;
    std::vector<std::shared_ptr<Column>> out;
    for (auto& column : columnsOfTypes(variableTypesForAnalysisType(type, position))) {
        const VariableType t = column->variableType();
        if (needValues) {
            const int64_t obs = column->obs().value_or(0), numeric = column->obsNumeric().value_or(0);
            if (t == VariableType::Date ? column->obsDate().value_or(0) < 1 : numeric < 1)
                continue;
            if (t == VariableType::Binary && numeric != obs)
                continue;
        }
        if (grouping && (t == VariableType::Numeric || t == VariableType::Date) &&
            column->levels().value_or(0) > 20)
            continue;
        out.push_back(std::move(column));
    }
    return out;
}

std::vector<std::shared_ptr<Column>>
Model::columnsToAddToAnalysisType(uint64_t type, uint64_t position, const Column* left,
                                  const std::vector<std::shared_ptr<Column>>&) {
    auto out = columnsForAnalysisType(type, position);
    if (AnalysisType(type) == AnalysisType::RegressionModel && position == 3)
        std::erase_if(out, [left](const std::shared_ptr<Column>& c) { return sameObject(c.get(), left); });
    return out;
}

std::vector<std::shared_ptr<Column>> Model::columnsToAddToAnalysis(const Analysis& analysis,
                                                                   int64_t position) {
    const int64_t type = analysis.type();
    if (AnalysisType(type) == AnalysisType::HypothesisTest ||
        (AnalysisType(type) == AnalysisType::RegressionModel && position == 1)) {
        std::vector<std::shared_ptr<Column>> out;
        const bool proportions = isBinomial(analysis.distribution());
        for (auto& column : columns()) {
            const VariableType t = column->variableType();
            if (proportions ? column->levels().value_or(0) == 2
                            : (t == VariableType::Numeric || t == VariableType::Date))
                out.push_back(std::move(column));
        }
        return out;
    }
    if (type < 0 || position < 0)
        return {};
    auto left = analysis.left();
    return columnsToAddToAnalysisType(static_cast<uint64_t>(type), static_cast<uint64_t>(position),
                                      left.get(), analysis.columns());
}
