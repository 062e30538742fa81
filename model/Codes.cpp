// The names of the stored codes, one table per kind of code.
#include "model/Codes.h"

#include <array>
#include <utility>

namespace {

// Walks the table in order and returns the first name whose code matches; a code with no entry,
// such as a stored 7 cast to the enum, gets "Unknown".
template <class Code, std::size_t N>
std::string_view nameIn(const std::array<std::pair<Code, std::string_view>, N>& table, Code code) {
    for (const auto& [known, name] : table)
        if (known == code)
            return name;
    return "Unknown";
}

// Unknown has no entry here: code 0 reaches the "Unknown" fallback like any unnamed number.
constexpr std::array<std::pair<VariableType, std::string_view>, 4> kVariableTypeNames = {{
    {VariableType::Categorical, "Categorical"},
    {VariableType::Binary, "Binary"},
    {VariableType::Numeric, "Numeric"},
    {VariableType::Date, "Date / Time"},
}};

// Normal and Binomial share numbers with MeansTTest and Proportions, so
// nameOf(Distribution::Binomial) gives "Proportions".
constexpr std::array<std::pair<Distribution, std::string_view>, 3> kDistributionNames = {{
    {Distribution::MeansTTest, "Means (t-test)"},
    {Distribution::Means, "Means"},
    {Distribution::Proportions, "Proportions"},
}};

constexpr std::array<std::pair<HypothesisTestKind, std::string_view>, 5> kHypothesisTestNames = {{
    {HypothesisTestKind::Z, "z-test"},
    {HypothesisTestKind::T, "t-test"},
    {HypothesisTestKind::ExactBinomial, "Exact binomial test"},
    {HypothesisTestKind::ChiSquare, "Chi-squared test"},
    {HypothesisTestKind::McNemar, "McNemar's test"},
}};

} // namespace

std::string_view nameOf(VariableType code) {
    return nameIn(kVariableTypeNames, code);
}

std::string_view nameOf(Distribution code) {
    return nameIn(kDistributionNames, code);
}

// The returned views point at string literals, so they stay valid after the call.
std::string_view nameOf(HypothesisTestKind code) {
    return nameIn(kHypothesisTestNames, code);
}
