// The codes the workspace stores for a column's type, an analysis's type and distribution and a
// hypothesis test, as named types. The numbers are what workspaces, files and scripts hold: they never
// change. A stored number without a name keeps its value (the switches on it take it as unknown).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// A column's type (the Column entity's type); a column not typed yet has no code, which counts as
// Unknown.
enum class VariableType : int64_t { Unknown = 0, Categorical = 1, Binary = 2, Numeric = 3, Date = 4 };

// An analysis's kind (the Analysis entity's type); None while not chosen.
enum class AnalysisType : int64_t {
    None = 0,
    TwoWayTable = 1,
    GroupSummary = 2,
    Correlation = 3,
    RegressionModel = 4,
    HypothesisTest = 5,
};

// An analysis's distribution. A hypothesis test is of means (MeansTTest, the t-test by default, or
// Means, either test) or of proportions; a regression model is linear (Normal) or logistic (Binomial).
enum class Distribution : int64_t {
    MeansTTest = 0,
    Means = 1,
    Proportions = 2,
    Normal = MeansTTest,
    Binomial = Proportions,
};

// The hypothesis test an analysis asks for (the Analysis entity's test); nothing stored means the data
// choose.
enum class HypothesisTestKind : int64_t { Z = 0, T = 1, ExactBinomial = 2, ChiSquare = 3, McNemar = 4 };

// The stored number of a code.
template <class Code> constexpr int64_t storedCode(Code code) {
    return static_cast<int64_t>(code);
}

// A column's type from its stored number: none stored is Unknown.
constexpr VariableType variableTypeOf(std::optional<int64_t> stored) {
    return static_cast<VariableType>(stored.value_or(0));
}

// Whether a distribution is of proportions (a logistic model for a regression); any other is of means.
constexpr bool isBinomial(int64_t distribution) {
    return distribution == storedCode(Distribution::Binomial);
}

// The names the app shows for the codes, untranslated (pass them through tr); "Unknown" for a number
// without a name.
std::string_view nameOf(VariableType code);       // "Categorical", "Binary", "Numeric", "Date / Time"
std::string_view nameOf(Distribution code);       // the choices of a hypothesis test: "Means (t-test)"…
std::string_view nameOf(HypothesisTestKind code); // "z-test", "t-test", "Exact binomial test"…
