// Each analysis over a 100,000-row workspace against the same computation on the same texts already in
// memory: there the texts are parsed with std::from_chars, the rows a model would use picked, and the
// Model's own computation run on the numbers (target: at most 2x each). Reading the columns from the
// store should cost little beside parsing them: the stored road is timed with its columns read afresh
// (the file changed just before), and once more with their values kept from that read. The results of
// both roads are compared too. Times are this thread's processor time (both roads run on it alone),
// steadier than wall-clock time on a shared machine.
#include "bench/BenchTiming.h"
#include "bench/BenchWorkspace.h"
#include "bench/RegressionWorkspace.h"
#include "bench/ScratchFolder.h"
#include "model/Model.h"
#include "platform/foundation/Locale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace benchregression;

// Rows 0 to 99,999 of every column in texts are read by numbersOfRows, so each column there must
// hold at least this many texts.
constexpr int64_t kRows = 100000;
// Each road of each figure runs this many times, and the printed times and the ratio come from the
// medians of those runs.
constexpr int kRounds = 7;

// A text counts as a number only if from_chars takes all of it. "12.5" gives 12.5, while "12.5x"
// stops early and gives nullopt, and so does " 3", because from_chars does not skip spaces. The
// empty test keeps "" from ever reading as 0.
std::optional<double> parsed(std::string_view text) {
    double v = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || at != end)
        return std::nullopt;
    return v;
}

// The rows (0-based) where every one of the columns reads as a number, and those numbers by column.
std::vector<std::vector<double>> numbersOfRows(const Texts& texts, const std::vector<size_t>& columns) {
    // The result has one vector per requested column, in the order of columns. A caller can
    // therefore append a column and take it back with design.back().
    std::vector<std::vector<double>> out(columns.size());
    // The row is buffered and appended only once every column has parsed, so all the output
    // vectors stay the same length and index i in each refers to the same row.
    std::vector<double> row(columns.size());
    for (size_t r = 0; r < size_t(kRows); ++r) {
        bool whole = true;
        // The scan stops at the first column that fails. Later entries of row keep stale values,
        // but the row is then skipped, so they are never used.
        for (size_t k = 0; whole && k < columns.size(); ++k) {
            const auto v = parsed(texts[columns[k]][r]);
            whole = v.has_value();
            row[k] = v.value_or(0);
        }
        // With columns {1, 2}, a row whose texts are "3.5" and "" is dropped from both vectors,
        // not just from the second.
        if (!whole)
            continue;
        for (size_t k = 0; k < columns.size(); ++k)
            out[k].push_back(row[k]);
    }
    return out;
}

// With onlyWhere null, group is never read and may be null. Otherwise group must have an entry for
// every row of column. Each text that is not a number is dropped on its own, unlike numbersOfRows,
// which drops whole rows.
std::vector<double> numbersOf(const std::vector<std::string>& column, const std::string* onlyWhere,
                              const std::vector<std::string>* group) {
    std::vector<double> out;
    for (size_t r = 0; r < column.size(); ++r)
        if (!onlyWhere || (*group)[r] == *onlyWhere)
            if (auto v = parsed(column[r]))
                out.push_back(*v);
    return out;
}

// One analysis is timed two ways. stored computes from bg's columns and inMemory from texts. Both
// write into variables captured by main, and same compares those only after the rounds.
struct Figure {
    const char* name;
    std::function<void()> stored, inMemory;
    std::function<bool()> same; // both roads gave the same result
};

// The tolerance is 1e-9 of |a|, with a floor of 1e-9 absolute when |a| < 1. For a = 1000 and b =
// 1000.0000005 the difference 5e-7 is at most 1e-6, so they count as close. Two NaNs count as
// equal, while a single NaN fails the comparison.
bool close(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a));
}

// N and the number of coefficients must match exactly, and each coefficient must be close. No
// other field of the results is compared.
bool sameFit(const RegressionResult& a, const RegressionResult& b) {
    if (a.N != b.N || a.coeffs.size() != b.coeffs.size())
        return false;
    for (size_t i = 0; i < a.coeffs.size(); ++i)
        if (!close(a.coeffs[i], b.coeffs[i]))
            return false;
    return true;
}

} // namespace

int main() {
    foundation::setCurrentLocale("en_US");
    const benchfiles::ScratchFolder folder("analyses-in-memory");
    const auto opened = benchworkspace::openModel(folder.file("Analyses.ov"));
    Model& m = *opened;
    Texts texts;
    // texts is handed to writeWorkspace together with the model and row count, and every in-memory
    // road below reads its numbers from texts by column index.
    writeWorkspace(m, kRows, &texts);

    // A background Model as the analysis screens use.
    const auto background = benchworkspace::backgroundModel(m);
    Model& bg = *background;
    // Column 0 is the response, and columns 1 to kRegressors are the regressors. The in-memory
    // roads use those same numbers as indexes into texts.
    const auto y = bg.columnNumber(0);
    std::vector<std::shared_ptr<Column>> xs;
    for (int j = 1; j <= kRegressors; ++j)
        xs.push_back(bg.columnNumber(uint64_t(j)));
    const auto answer = bg.columnNumber(kAnswer);
    // The group filters run once, before any timing, so the stored t-test is not charged for them.
    // The in-memory road does its own group comparison inside its timed lambda.
    const auto rowsA = bg.rowsWhere(std::vector<WhereClauseObj>{{int64_t(kGroup), FilterEqual, "A", {}}});
    const auto rowsB = bg.rowsWhere(std::vector<WhereClauseObj>{{int64_t(kGroup), FilterEqual, "B", {}}});
    // "yes" maps to 1 and "no" to 0, which matches the in-memory response: there "yes" becomes 1
    // and every other text becomes 0.
    const FactorCodes levels{{"yes", 1}, {"no", 0}};
    const std::string a = "A", b = "B";
    std::vector<size_t> regression;
    for (int j = 1; j <= kRegressors; ++j)
        regression.push_back(size_t(j));

    RegressionResult linear, linearMemory, logistic, logisticMemory, simpleMemory;
    std::optional<CorrelationResult> correlation;
    CorrelationOfData correlationMemory;
    HypothesisTestResult two, twoMemory, paired, pairedMemory, one, oneMemory;
    const Figure figures[] = {
        {"linear regression, 10 regressors", [&] { linear = bg.ols(*y, xs, std::nullopt, false, nullptr); },
         [&] {
             // Column 0 is appended after the regressors so that it comes back as design.back(). A
             // row is dropped if any regressor or the response fails to parse.
             auto design = numbersOfRows(texts, [&] {
                 auto all = regression;
                 all.push_back(0);
                 return all;
             }());
             // Moving the last vector out and popping it leaves design holding exactly the
             // regressors, in order 1 to kRegressors.
             std::vector<double> response = std::move(design.back());
             design.pop_back();
             linearMemory = bg.olsY(response, std::move(design), false);
         },
         [&] { return sameFit(linear, linearMemory); }},
        {"logistic regression, 10 regressors",
         [&] { logistic = bg.ols(*answer, xs, std::nullopt, true, &levels); },
         [&] {
             // Here only the regressor columns decide which rows are kept, while the response
             // below gets one entry for every row of texts[kAnswer].
             auto design = numbersOfRows(texts, regression);
             std::vector<double> response;
             response.reserve(size_t(kRows));
             for (const auto& text : texts[kAnswer])
                 response.push_back(text == "yes" ? 1 : 0);
             logisticMemory = bg.olsY(response, std::move(design), true);
         },
         [&] { return sameFit(logistic, logisticMemory); }},
        {"correlation with its fitted line",
         [&] { correlation = bg.correlationResultsForColumn(xs[0].get(), xs[1].get(), std::nullopt); },
         [&] {
             // Columns 1 and 2 are xs[0] and xs[1]. The fitted line regresses pair[1] on pair[0],
             // and the check below compares r and the first coefficient.
             auto pair = numbersOfRows(texts, {1, 2});
             correlationMemory = bg.correlationOfData(pair);
             simpleMemory = bg.olsY(pair[1], {pair[0]}, false);
         },
         [&] {
             // The optional result is tested before it is dereferenced, and the coefficient counts
             // are compared before index 0 is read.
             return correlation && close(correlation->r, correlationMemory.r) &&
                    correlation->coeffs.size() == simpleMemory.coeffs.size() &&
                    close(correlation->coeffs[0], simpleMemory.coeffs[0]);
         }},
        {"two-sample t-test",
         [&] { two = bg.hypothesisTestForColumn(*xs[0], *xs[1], rowsA, rowsB, 0, 0, 1, nullptr, nullptr); },
         [&] {
             // Column 1 restricted to group "A" is tested against column 2 restricted to group
             // "B", mirroring rowsA and rowsB applied to xs[0] and xs[1].
             twoMemory = bg.hypothesisTestForSampleX(numbersOf(texts[1], &a, &texts[kGroup]),
                                                     numbersOf(texts[2], &b, &texts[kGroup]), 0, 0, 1);
         },
         [&] { return close(two.t, twoMemory.t) && close(two.p, twoMemory.p); }},
        {"paired t-test",
         [&] {
             paired = bg.hypothesisTestForColumnWithPairedColumn(*xs[0], *xs[1], std::nullopt, 0, 0, 1,
                                                                 nullptr, nullptr);
         },
         [&] {
             // Only rows where both columns parse are kept, so each difference pairs values from
             // the same row. The differences are then tested as one sample.
             const auto pair = numbersOfRows(texts, {1, 2});
             std::vector<double> differences(pair[0].size());
             for (size_t i = 0; i < differences.size(); ++i)
                 differences[i] = pair[0][i] - pair[1][i];
             pairedMemory = bg.hypothesisForSample(differences, 0, 0, 0, 1, true);
         },
         [&] { return close(paired.t, pairedMemory.t) && close(paired.p, pairedMemory.p); }},
        {"one-sample t-test",
         [&] { one = bg.hypothesisTestForColumn(*y, 0.0, std::nullopt, 0, 0, 1, nullptr); },
         [&] {
             // Every numeric text of column 0 takes part, with no group condition, matching the
             // stored test over *y with no rows given.
             oneMemory = bg.hypothesisForSample(numbersOf(texts[0], nullptr, nullptr), 0, 0, 0, 1, false);
         },
         [&] { return close(one.t, oneMemory.t) && close(one.p, oneMemory.p); }},
    };

    std::printf(
        "analyses over %lld rows against the same computation on the texts in memory (parsed with "
        "from_chars), processor time, median of %d rounds; the stored road reads its columns afresh (the "
        "file changed since its last run) and again with their values kept:\n",
        static_cast<long long>(kRows), kRounds);
    // status becomes 1 when any figure's results differ or its afresh ratio exceeds 2. The ratio
    // with values kept is printed but never sets it.
    int status = 0;
    // The thread's clock counts only this thread's processor time, and both roads run here, so the
    // measurement covers all of their work.
    auto cpu = [](const std::function<void()>& f) {
        const double start = benchtiming::processorSeconds(CLOCK_THREAD_CPUTIME_ID);
        f();
        return benchtiming::processorSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
    };
    using benchtiming::median;
    // The counter makes every round write a different metadata value, so each round's first stored
    // run must read its columns again.
    int change = 0;
    for (const auto& f : figures) {
        std::vector<double> afresh, kept, memory;
        for (int round = 0; round < kRounds; ++round) {
            // A commit of another connection: the values the stored road keeps no longer hold.
            m.setMetadataValue(std::to_string(++change), "benchmarkRound");
            // The order matters. The first stored run after the write reads afresh, and the
            // second, with nothing written in between, reuses what the first kept. Swapping them
            // would time kept values as fresh.
            afresh.push_back(cpu(f.stored));
            kept.push_back(cpu(f.stored));
            memory.push_back(cpu(f.inMemory));
        }
        const double ratio = median(afresh) / median(memory);
        // same is evaluated after all rounds, so it compares the results left by the last round's
        // runs of both roads.
        const bool same = f.same();
        std::printf("  %-36s stored %8.1f ms (values kept %6.1f ms)   in memory %8.1f ms   ratio %5.2fx "
                    "(target <= 2; "
                    "kept %5.2fx); results %s\n",
                    f.name, median(afresh) * 1e3, median(kept) * 1e3, median(memory) * 1e3, ratio,
                    median(kept) / median(memory), same ? "the same" : "DIFFER");
        std::fflush(stdout);
        status |= !same || ratio > 2;
    }
    return status;
}
