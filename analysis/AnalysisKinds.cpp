// The registry of analysis kinds.
#include "analysis/AnalysisKinds.h"

#include "model/Codes.h"
#include "platform/foundation/Tr.h"

#include <algorithm>

using foundation::tr;

namespace {

// Distribution 2 (binomial) makes its own kind; every other distribution counts as the default.
int64_t kindDistribution(int64_t distribution) {
    // Any distribution that is not binomial maps to the Normal code, so two non-binomial
    // distributions always compare equal here; kindOf uses this to tell the binomial kind of a
    // type from its other kind.
    return storedCode(isBinomial(distribution) ? Distribution::Binomial : Distribution::Normal);
}

// Regression models and hypothesis tests are two kinds each, told apart by the distribution.
bool splitByDistribution(int64_t type) {
    // Only these two types are matched on distribution as well as type; kindOf matches every other
    // type by its type alone.
    return type == storedCode(AnalysisType::RegressionModel) ||
           type == storedCode(AnalysisType::HypothesisTest);
}

} // namespace

// A function-local static, built on first use and shared by every caller on the main thread.
AnalysisKinds& AnalysisKinds::shared() {
    static AnalysisKinds kinds;
    return kinds;
}

void AnalysisKinds::add(AnalysisKind kind) {
    // Removing first keeps titles unique, so kindTitled finds at most one match. A replaced kind
    // goes to the end of kinds_, which places it after other kinds of the same type and
    // distribution in kinds().
    remove(kind.title);
    kinds_.push_back(std::move(kind));
}

void AnalysisKinds::remove(const std::string& title) {
    std::erase_if(kinds_, [&](const AnalysisKind& k) { return k.title == title; });
}

std::vector<AnalysisKind> AnalysisKinds::kinds() const {
    // Sorting a copy leaves kinds_ in insertion order. stable_sort keeps that order among kinds of
    // equal type and distribution.
    std::vector<AnalysisKind> out = kinds_;
    std::stable_sort(out.begin(), out.end(), [](const AnalysisKind& a, const AnalysisKind& b) {
        return a.type != b.type ? a.type < b.type : a.distribution < b.distribution;
    });
    return out;
}

std::optional<AnalysisKind> AnalysisKinds::kindTitled(const std::string& title) const {
    for (const auto& kind : kinds_)
        if (kind.title == title)
            return kind;
    return std::nullopt;
}

std::optional<AnalysisKind> AnalysisKinds::kindOf(int64_t type, int64_t distribution) const {
    // The kinds are searched in chooser order, so the first match wins, and kinds without a
    // makeScreen are skipped. For a hypothesis test, any non-binomial distribution matches the
    // first kind whose stored distribution is also non-binomial.
    for (const auto& kind : kinds())
        if (kind.type == type && kind.makeScreen &&
            (!splitByDistribution(type) ||
             kindDistribution(kind.distribution) == kindDistribution(distribution)))
            return kind;
    return std::nullopt;
}

std::string AnalysisKinds::titleOf(int64_t type, int64_t distribution) const {
    if (auto kind = kindOf(type, distribution))
        return tr(kind->title);
    // Only reached when no registered screen matches, so a saved analysis of a known type still
    // gets a readable title.
    const bool binomial = isBinomial(distribution);
    switch (AnalysisType(type)) {
    case AnalysisType::TwoWayTable:
        return tr("Two way table");
    case AnalysisType::GroupSummary:
        return tr("Summaries by Group");
    case AnalysisType::Correlation:
        return tr("Correlation");
    case AnalysisType::RegressionModel:
        return binomial ? tr("Logistic Regression Model") : tr("Linear Regression Model");
    case AnalysisType::HypothesisTest:
        return binomial ? tr("Hypothesis Test of Proportions") : tr("Hypothesis Test of Means");
    default:
        return tr("Type: Unknown");
    }
}
