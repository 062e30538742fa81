// A workspace made from a small committed CSV fixture (no quoting in those files), for the analysis
// computation tests; column types are given, as a user would set them.
#pragma once

#include "StoreFixture.h"
#include "platform/foundation/Locale.h"

#include <fstream>
#include <sstream>

// Gives each test a model with its store opened, dates read in UTC and '.' as the decimal
// separator, and fills it with tables from CSV files or from rows given in the test.
class AnalysisTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        // Dates in the fixtures are read as UTC midnights, like the R references.
        const char* tz = std::getenv("TZ");
        // The old TZ is kept, or its absence, so TearDown can put it back as it was.
        oldTz = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "UTC", 1);
        tzset();
        // After tzset the foundation's own time zone is reloaded too, so both read dates in UTC.
        foundation::reloadLocalTimeZone();
        m = mainModel();
        m->openStore(path("Analysis.ov"));
        // Fixtures write decimals with '.', so the store's decimal separator is set to match.
        m->setMetadataValue(".", "decimalSeparator");
    }
    void TearDown() override {
        // The model is released first, before the time zone is restored and the base fixture tears
        // down.
        m.reset();
        if (oldTz)
            setenv("TZ", oldTz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        foundation::reloadLocalTimeZone();
        StoreTest::TearDown();
    }

    // Rows numbered from 1; the first line names the columns.
    void loadCsv(const std::string& file, const std::vector<VariableType>& types, size_t skipColumns = 0) {
        std::ifstream in(file);
        // An unreadable file fails the test, naming the file, and returns from loadCsv.
        ASSERT_TRUE(in) << file;
        std::string line;
        // The first line gives the column names; skipColumns drops the same leading fields from
        // the names and from every row.
        std::getline(in, line);
        addTable(split(line, skipColumns), types, [&](std::vector<std::string>& row) {
            if (!std::getline(in, line))
                return false;
            row = split(line, skipColumns);
            return true;
        });
    }

    void addTable(const std::vector<std::string>& names, const std::vector<VariableType>& types,
                  const std::vector<std::vector<std::string>>& rows) {
        size_t i = 0;
        // Hands out the given rows in order and returns false after the last one.
        addTable(names, types, [&](std::vector<std::string>& row) {
            if (i == rows.size())
                return false;
            row = rows[i++];
            return true;
        });
    }

    std::shared_ptr<Column> column(const std::string& name) {
        for (auto& c : m->columns())
            if (c->name() == name)
                return c;
        // A missing name fails the test but lets it go on, with a null column.
        ADD_FAILURE() << "no column " << name;
        return nullptr;
    }

    std::unique_ptr<Model> m;

  private:
    // next fills the row and returns true, or returns false when there are no more rows.
    template <class Next>
    void addTable(const std::vector<std::string>& names, const std::vector<VariableType>& types, Next next) {
        m->addColumns(names);
        auto columns = m->columns();
        // Types go to the first columns in order; columns beyond the types keep their default
        // type, and types beyond the columns are ignored.
        for (size_t c = 0; c < columns.size() && c < types.size(); ++c)
            columns[c]->setVariableType(types[c]);
        std::vector<std::string> row;
        uint64_t r = 0;
        // Rows are numbered 1, 2, 3 and so on, in the order next gives them.
        while (next(row))
            m->addRow(++r, row, columns);
        // The context is saved once, after the last row.
        m->saveContext();
    }

    static std::vector<std::string> split(const std::string& line, size_t skip) {
        std::vector<std::string> out;
        std::stringstream s(line);
        std::string field;
        while (std::getline(s, field, ','))
            out.push_back(field);
        // getline drops an empty last field, so it is added back: "a,b," gives "a", "b" and "",
        // while an empty line gives no fields.
        if (!line.empty() && line.back() == ',')
            out.emplace_back();
        // The skip is capped at the number of fields: skipping 3 of 2 fields leaves an empty row.
        out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(skip, out.size())));
        return out;
    }

    std::optional<std::string> oldTz;
};
