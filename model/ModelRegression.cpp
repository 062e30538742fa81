// Design matrices from stored columns, the linear and logistic regressions built on them, and the
// single-column summaries of the same interface.
#include "model/Codes.h"
#include "model/ColumnValues.h"
#include "model/LevelCodes.h"
#include "model/Model.h"
#include "model/RowSetTexts.h"
#include "platform/foundation/Dispatch.h"
#include "stats/QVStatistics.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <span>

namespace {

// One column of a design: its rows that gave a value, ascending, and the values. Where every cell of a
// column read gave a value, its rows and values are those of the column read, kept in memory, not copied.
struct ColumnValues {
    std::vector<int64_t> rows;
    std::vector<double> values;
    std::shared_ptr<const ColumnNumbers> read;
    const std::vector<int64_t>& valueRows() const { return read ? read->rows() : rows; }
    std::span<const double> valuesRead() const { return read ? read->values : values; }
};

// A design's columns as the fit reads them: values made for it, or those of columns kept in memory.
struct DesignColumns {
    std::vector<std::string> names;
    std::vector<std::span<const double>> columns;
    std::vector<ColumnValues> held; // what the columns view
};

// Seeds the codes of a binary column that has no levels given: the first two distinct texts in the order
// met, turned round when both read as numbers and the second is the smaller, so "0"/"1" and "1"/"2"
// columns keep their meaning whatever row comes first.
FactorCodes firstTwoLevels(Model& model, const std::vector<std::string_view>& texts) {
    FactorCodes codes;
    const std::string_view* first = nullptr;
    const std::string_view* second = nullptr;
    for (const auto& text : texts) {
        if (text.empty())
            continue;
        if (!first) {
            first = &text;
            continue;
        }
        if (text != *first) {
            second = &text;
            break;
        }
    }
    if (!first)
        return codes;
    if (!second) {
        codes.emplace(*first, 0);
        return codes;
    }
    const auto a = model.decimalNumberForString(*first);
    const auto b = model.decimalNumberForString(*second);
    const bool swap = a && b && *b < *a;
    codes.emplace(*first, swap ? 1 : 0);
    codes.emplace(*second, swap ? 0 : 1);
    return codes;
}

// Whether any value is NaN (a cell whose text gives no number). The values are compared a block at a
// time, not with a branch each: a column of 100,000 values is read in a fraction of the time.
bool anyNaN(std::span<const double> values) {
    constexpr size_t kBlock = 16;
    const double* v = values.data();
    const size_t n = values.size();
    size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        bool nan = false;
        for (size_t k = 0; k < kBlock; ++k)
            nan |= v[i + k] != v[i + k];
        if (nan)
            return true;
    }
    for (; i < n; ++i)
        if (v[i] != v[i])
            return true;
    return false;
}

// True when every column has its values in the same rows (most often: no cell empty or unreadable).
bool sameRows(const std::vector<ColumnValues>& columns) {
    for (size_t c = 1; c < columns.size(); ++c) {
        const auto& a = columns.front().valueRows();
        const auto& b = columns[c].valueRows();
        if (&a != &b && a != b)
            return false;
    }
    return true;
}

// The rows present in every column, ascending.
std::vector<int64_t> commonRows(const std::vector<ColumnValues>& columns) {
    if (columns.empty())
        return {};
    std::vector<int64_t> common = columns.front().valueRows();
    std::vector<int64_t> next;
    for (size_t c = 1; c < columns.size(); ++c) {
        next.clear();
        const auto& rows = columns[c].valueRows();
        std::set_intersection(common.begin(), common.end(), rows.begin(), rows.end(),
                              std::back_inserter(next));
        common.swap(next);
    }
    return common;
}

std::vector<double> valuesAtRows(const ColumnValues& column, const std::vector<int64_t>& rows) {
    std::vector<double> out;
    out.reserve(rows.size());
    const auto& own = column.valueRows();
    const std::span<const double> values = column.valuesRead();
    size_t i = 0;
    for (int64_t row : rows) {
        while (own[i] < row)
            ++i;
        out.push_back(values[i]);
    }
    return out;
}

// The design of columns given as plain pointers, so that a response handed over by reference reads
// like the regressors.
DesignColumns designOfColumns(Model& model, const std::vector<const Column*>& columns,
                              const std::optional<std::vector<int64_t>>& rows,
                              const DesignMetadata* metadata) {
    DesignColumns out;
    std::vector<ColumnValues>& read = out.held;
    read.reserve(columns.size());
    const auto& context_ = model.managedObjectContext();
    auto givenOf = [&](const Column& column) -> const DesignColumnMetadata* {
        if (metadata)
            if (auto it = metadata->find(column.num()); it != metadata->end())
                return &it->second;
        return nullptr;
    };
    auto typeOf = [&](const Column& column) {
        const DesignColumnMetadata* given = givenOf(column);
        return given && given->type ? *given->type : column.variableType();
    };
    // Numbers and dates as the columns' values read once, all of them first.
    std::vector<const Column*> ofNumbers;
    std::vector<bool> dates;
    for (const Column* column : columns)
        if (column && context_ && typeOf(*column) != VariableType::Binary) {
            ofNumbers.push_back(column);
            dates.push_back(typeOf(*column) == VariableType::Date);
        }
    const auto numbersRead = columnvalues::numbersOfColumns(model, ofNumbers, dates);
    size_t nextNumbers = 0;
    store::PackedGroupTexts buffer; // the records of one column after another
    for (const auto& column : columns) {
        out.names.push_back(column ? column->name() : std::string());
        ColumnValues values;
        if (!column || !context_) {
            read.push_back(std::move(values));
            continue;
        }
        const DesignColumnMetadata* given = givenOf(*column);
        const VariableType type = typeOf(*column);
        if (type != VariableType::Binary) {
            if (auto numbers = numbersRead[nextNumbers++]) {
                if (!rows && !anyNaN(numbers->values))
                    values.read = std::move(numbers);
                else
                    columnvalues::valuesOfRows(*numbers, rows, values.rows, values.values);
            }
        } else {
            const RowSetTextViews cells(*context_, column->num(), rows, buffer);
            values.rows.reserve(cells.rows().size());
            values.values.reserve(cells.rows().size());
            LevelCodes codes(given && given->levels && !given->levels->empty()
                                 ? *given->levels
                                 : firstTwoLevels(model, cells.texts()));
            for (size_t i = 0; i < cells.rows().size(); ++i) {
                const int64_t code = codes.code(cells.texts()[i]);
                if (!LevelCodes::isOutcome(code))
                    continue;
                values.rows.push_back(cells.rows()[i]);
                values.values.push_back(static_cast<double>(code));
            }
            for (const auto& [text, code] : codes.codes())
                if (code == 1) {
                    out.names.back() = "(" + column->name() + "=" + text + ")";
                    break;
                }
        }
        read.push_back(std::move(values));
    }
    if (!sameRows(read)) {
        const std::vector<int64_t> common = commonRows(read);
        for (auto& column : read) {
            // The common rows are among the column's: as many means the same rows.
            if (column.valueRows().size() == common.size())
                continue;
            column.values = valuesAtRows(column, common);
            column.read.reset();
        }
    }
    out.columns.reserve(read.size());
    for (const auto& column : read)
        out.columns.push_back(column.valuesRead());
    return out;
}

// What a least-squares and a logistic fit have in common: the coefficients with their errors and tests,
// the residuals, the fitted values and the count of observations used.
template <class Fit> void takeCommonFit(RegressionResult& out, Fit& fit) {
    out.coeffs = std::move(fit.coeffs);
    out.variance = std::move(fit.variance);
    out.t = std::move(fit.t);
    out.p = std::move(fit.p);
    out.residuals = std::move(fit.residuals);
    out.yhat = std::move(fit.yhat).value_or(std::vector<double>{});
    out.N = fit.N;
    out.r2adj = fit.r2adj;
}

// Each regressor's standard deviation and its correlation with each regressor after it, worked out side
// by side on the workers where the columns are long: each by the arithmetic it takes alone, so the numbers
// are the same whatever the threads.
struct Spreads {
    size_t k = 0;
    std::vector<double> sd;
    std::vector<double> r; // by j * k + m, for m > j
    double correlation(size_t j, size_t m) const { return r[j * k + m]; }
};

Spreads spreadsOf(QVStatistics& stats, const std::vector<std::span<const double>>& X) {
    Spreads out;
    out.k = X.size();
    out.sd.resize(out.k);
    out.r.resize(out.k * out.k);
    std::vector<std::pair<size_t, size_t>> pairs; // (j, j) for a deviation
    for (size_t j = 0; j < out.k; ++j)
        for (size_t m = j; m < out.k; ++m)
            pairs.emplace_back(j, m);
    auto work = [&](size_t p) {
        const auto [j, m] = pairs[p];
        if (j == m)
            out.sd[j] = stats.sdNormal(X[j]);
        else
            out.r[j * out.k + m] = stats.correlation(X[j], X[m]);
    };
    // Below some 100,000 values in all, waking the workers costs more than they save.
    constexpr size_t kWorthSharing = 100000;
    if (out.k > 1 && X.front().size() * pairs.size() >= kWorthSharing) {
        dispatch::apply(pairs.size(), work);
    } else {
        for (size_t p = 0; p < pairs.size(); ++p)
            work(p);
    }
    return out;
}

// Drops constant and collinear regressors (the earlier of a collinear pair), appends the constant and
// fits; the columns are read where they are. A caller that holds the response itself can leave its
// copy and its spread out of the result.
RegressionResult fitOfColumns(QVStatistics& stats, std::span<const double> y,
                              std::vector<std::span<const double>> X, bool logit, bool withResponse = true) {
    RegressionResult out;
    out.logistic = logit;
    std::vector<size_t> marked;
    const Spreads spreads = spreadsOf(stats, X);
    for (size_t j = 0; j < X.size(); ++j) {
        if (spreads.sd[j] == 0) {
            out.drop.emplace_back("constant");
            marked.push_back(j);
            continue;
        }
        std::string label = "keep";
        for (size_t m = j + 1; m < X.size(); ++m) {
            if (std::fabs(1 - std::fabs(spreads.correlation(j, m))) < 1e-10) {
                label = "collinear";
                marked.push_back(j);
                break;
            }
        }
        out.drop.push_back(label);
    }
    for (auto it = marked.rbegin(); it != marked.rend(); ++it)
        X.erase(X.begin() + static_cast<std::ptrdiff_t>(*it));
    if (withResponse) {
        // Equal values have no spread, even where their mean, formed in floating point, differs from
        // them by a rounding.
        const bool constant =
            y.size() > 1 && std::adjacent_find(y.begin(), y.end(), std::not_equal_to<>()) == y.end();
        out.varianceDep = constant ? 0.0 : stats.sdNormal(y);
    }
    const bool noRegressor = X.empty();
    const std::vector<double> ones(y.size(), 1.0);
    X.emplace_back(ones);
    out.drop.emplace_back("keep");

    if (logit) {
        LogitResult fit = stats.logitOfColumns(y, X);
        takeCommonFit(out, fit);
        out.LL0 = fit.LL0;
        out.LL = fit.LL;
        out.numIter = fit.numIter;
        out.AIC = fit.AIC;
        out.AICc = fit.AICc.value_or(NAN);
        out.converged = fit.converged;
        out.numPerfectPredict = fit.numPerfectPredict;
        out.roc = fit.roc.value_or(std::vector<std::array<double, 2>>{});
        out.AUC = fit.AUC.value_or(NAN);
    } else {
        OLSResult fit = stats.olsOfColumns(y, X);
        takeCommonFit(out, fit);
        out.r2 = fit.r2;
        out.rmse = fit.rmse;
        // The constant alone explains nothing: R² and its adjusted form are 0 by definition, not the
        // residue of 1 - RSS / TSS where the two sums differ in their last bits.
        if (noRegressor && out.r2 && std::isfinite(*out.r2)) {
            out.r2 = 0;
            out.r2adj = 0;
        }
    }
    if (!out.coeffs.empty()) {
        for (size_t j : marked) {
            for (auto* v : {&out.coeffs, &out.variance, &out.t, &out.p})
                if (j <= v->size())
                    v->insert(v->begin() + static_cast<std::ptrdiff_t>(j), NAN);
        }
    }
    if (withResponse)
        out.y.assign(y.begin(), y.end());
    return out;
}

// The fresh memory a fit of these columns takes, backed ahead on a worker while the columns are read: a
// first fit after opening takes some 25 MB at 100,000 rows and ten regressors (each column's values, its
// texts as read, the fit's copy of the design, its residuals and fitted values), which the kernel would
// otherwise clear a page at a time on this thread. Not for a small fit (under 8 MB), which the worker's
// trip would not pay for, nor for one no larger than a fit before it: the process keeps the memory that
// fits free (see Dispatch.cpp), and the next finds it backed.
void backMemoryOfFit(const std::vector<const Column*>& columns) {
    static std::atomic<uint64_t> largest{0};
    // A workspace from elsewhere may record any count: past this the memory is taken as it comes.
    constexpr int64_t kMostRows = int64_t(1) << 24;
    int64_t rows = 0;
    for (const Column* column : columns)
        if (column)
            rows = std::max(rows, std::min(column->obs().value_or(0), kMostRows));
    const uint64_t values = static_cast<uint64_t>(rows) * (2 * columns.size() + 9);
    constexpr uint64_t kWorthBacking = uint64_t(1) << 20;
    if (values >= kWorthBacking && values > largest.load() && values > largest.exchange(values))
        dispatch::backHeapTopAhead(values * sizeof(double));
}

} // namespace

std::vector<double> DesignInPlace::take(size_t j) {
    if (isViewed(j))
        return {columns[j].begin(), columns[j].end()};
    return std::move(made[j]);
}

DesignInPlace Model::designInPlace(const std::vector<std::shared_ptr<Column>>& columns,
                                   const std::optional<std::vector<int64_t>>& rows,
                                   const DesignMetadata* metadata) {
    std::vector<const Column*> plain;
    plain.reserve(columns.size());
    for (const auto& column : columns)
        plain.push_back(column.get());
    DesignColumns design = designOfColumns(*this, plain, rows, metadata);
    DesignInPlace out;
    out.names = std::move(design.names);
    // The views of columns made for the design stay valid: their values move with their vectors.
    out.columns = std::move(design.columns);
    for (ColumnValues& held : design.held) {
        out.made.push_back(held.read ? std::vector<double>{} : std::move(held.values));
        out.kept.push_back(std::move(held.read));
    }
    return out;
}

DesignMatrix Model::numericOfColumns(const std::vector<std::shared_ptr<Column>>& columns,
                                     const std::optional<std::vector<int64_t>>& rows,
                                     const DesignMetadata* metadata) {
    DesignInPlace design = designInPlace(columns, rows, metadata);
    DesignMatrix out;
    out.names = std::move(design.names);
    out.Xmat.reserve(design.columns.size());
    for (size_t j = 0; j < design.columns.size(); ++j)
        out.Xmat.push_back(design.take(j));
    return out;
}

RegressionResult Model::olsY(const std::vector<double>& y, std::vector<std::vector<double>> X, bool logit) {
    return fitOfColumns(functions(), y, std::vector<std::span<const double>>(X.begin(), X.end()), logit);
}

RegressionResult Model::olsOfColumns(std::span<const double> y, std::vector<std::span<const double>> X,
                                     bool logit) {
    return fitOfColumns(functions(), y, std::move(X), logit, false);
}

RegressionResult Model::ols(const Column& Y, const std::vector<std::shared_ptr<Column>>& Xs,
                            const std::optional<std::vector<int64_t>>& rows, bool isLogit,
                            const FactorCodes* levels) {
    DesignMetadata metadata;
    if (isLogit) {
        DesignColumnMetadata response{VariableType::Binary, std::nullopt};
        if (levels)
            response.levels = *levels;
        metadata.emplace(Y.num(), std::move(response));
    }
    std::vector<const Column*> columns;
    columns.reserve(Xs.size() + 1);
    for (const auto& column : Xs)
        columns.push_back(column.get());
    columns.push_back(&Y);
    backMemoryOfFit(columns);
    DesignColumns design = designOfColumns(*this, columns, rows, isLogit ? &metadata : nullptr);
    const std::span<const double> response = design.columns.back();
    std::string nameLHS = std::move(design.names.back());
    design.columns.pop_back();
    design.names.pop_back();
    RegressionResult out = fitOfColumns(functions(), response, std::move(design.columns), isLogit);
    out.names = std::move(design.names);
    out.nameLHS = std::move(nameLHS);
    return out;
}

bool Model::regressionTypeOfAnalysis(const Analysis& analysis) {
    return isBinomial(analysis.distribution());
}

namespace {

// The share of the more frequent of a binary column's levels (of the two least frequent, should an
// edit have left more than two).
double binaryShare(const FrequencyDictionary& frequencies) {
    std::vector<int64_t> counts;
    for (const auto& [text, count] : frequencies)
        if (!text.empty())
            counts.push_back(count);
    if (counts.size() < 2)
        return NAN;
    std::sort(counts.begin(), counts.end());
    return static_cast<double>(counts[1]) / static_cast<double>(counts[0] + counts[1]);
}

} // namespace

double Model::meanOfColumn(const Column& column) {
    if (column.variableType() == VariableType::Binary)
        return binaryShare(frequenciesOfColumn(column));
    return functions().mean(numericOfColumn(column));
}

double Model::sdOfColumn(const Column& column) {
    if (column.variableType() == VariableType::Binary)
        return functions().sdBinomial(meanOfColumn(column));
    return functions().sdNormal(numericOfColumn(column));
}

double Model::skewnessOfColumn(const Column& column) {
    return functions().skewness(numericOfColumn(column));
}

double Model::kurtosisOfColumn(const Column& column) {
    return functions().kurtosis(numericOfColumn(column));
}

uint64_t Model::countOfColumn(const Column& column) {
    return numericOfColumn(column).size();
}

std::map<double, double> Model::percentilesOfColumn(const std::vector<double>& percentiles,
                                                    const Column& column) {
    return functions().percentiles(percentiles, numericOfColumn(column));
}
