// R's reference figures for the grouped-summary tests, read from the committed output of
// tests/fixtures/analyses/screen-group-summary.R: per summary the groups in the screen's order with their
// count, mean, standard deviation and quantiles, and aov's F, degrees of freedom and p.
#pragma once

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace groupSummaryReference {

struct Group {
    std::string level;
    std::vector<double> values;     // obs, mean, sd, min, 25%, median, 75%, max; obs alone for an empty group
    std::vector<std::string> texts; // the same at 15 significant digits, as R's write.csv writes them
};

struct Summary {
    std::vector<Group> groups;
    double F = NAN, dfBetween = NAN, dfWithin = NAN, p = NAN;
};

// The summaries by their titles (the "# " lines of the output, trailing blanks left out).
inline std::map<std::string, Summary> read() {
    std::map<std::string, Summary> out;
    std::ifstream in(std::string(OVRIDA_SOURCE_DIR) + "/tests/fixtures/analyses/screen-group-summary.out");
    Summary* current = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# ", 0) == 0) {
            std::string title = line.substr(2);
            while (!title.empty() && title.back() == ' ')
                title.pop_back();
            current = &out[title];
            continue;
        }
        if (!current || line.size() < 13)
            continue;
        std::string label = line.substr(0, 13);
        while (!label.empty() && label.back() == ' ')
            label.pop_back();
        std::vector<double> values;
        std::vector<std::string> texts;
        std::stringstream fields(line.substr(13));
        for (std::string field; std::getline(fields, field, ',');) {
            field.erase(0, field.find_first_not_of(' '));
            values.push_back(field.find("NA") != std::string::npos ? NAN : std::stod(field));
            texts.push_back(field);
        }
        if (label == "aov" && values.size() == 4) {
            current->F = values[0];
            current->dfBetween = values[1];
            current->dfWithin = values[2];
            current->p = values[3];
        } else if (label != "oneway") {
            current->groups.push_back({label, values, texts});
        }
    }
    return out;
}

} // namespace groupSummaryReference
