// The numbers R gives for the public data sets of tests/fixtures/analyses (public-data.R writes both the
// data sets and public-data.out): one line per key, its values as R printed them, 17 digits each.
#pragma once

#include "model/Model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace publicData {

inline const std::map<std::string, std::vector<double>>& references() {
    static const std::map<std::string, std::vector<double>> all = [] {
        std::map<std::string, std::vector<double>> out;
        std::ifstream in(std::string(OVRIDA_SOURCE_DIR) + "/tests/fixtures/analyses/public-data.out");
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#' || line[0] == ' ')
                continue;
            std::istringstream fields(line);
            std::string key;
            fields >> key;
            std::vector<double> values;
            for (std::string token; fields >> token;)
                values.push_back(std::stod(token)); // "NaN" reads as a NaN
            if (!values.empty())
                out[key] = std::move(values);
        }
        return out;
    }();
    return all;
}

// The values of a key; the test fails where the file has no such line or too few values.
inline std::vector<double> reference(const std::string& key, size_t count) {
    const auto& all = references();
    auto found = all.find(key);
    if (found == all.end() || found->second.size() < count) {
        ADD_FAILURE() << "public-data.out has no " << count << " values of " << key;
        return std::vector<double>(count, NAN);
    }
    return found->second;
}

// A number as a screen writes it, at the screen's own digits.
inline std::string shown(double x, unsigned digits = 4) {
    return Model::stringFromNumber(x, digits);
}

// Within a relative tolerance (NaN only where R has NaN).
inline ::testing::AssertionResult near(double actual, double expected, double relative) {
    if (std::isnan(expected) || std::isnan(actual)) {
        if (std::isnan(expected) && std::isnan(actual))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << actual << " where R has " << expected;
    }
    const double distance = std::fabs(actual - expected);
    if (distance <= relative * std::fabs(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " where R has " << expected << " (relative distance "
                                         << distance / std::fabs(expected) << ")";
}

} // namespace publicData
