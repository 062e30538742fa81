// Reads that fail under the Model's computations: a damaged record of cells, and a disk that fails a
// read. Every failure is told (the store-error hook, with the cause and the file's name), nothing
// worked out from part of a column is answered or kept (the column's cache, a derived column, the
// values kept on the connection), and the file is left as it was.
#include "StoreFixture.h"

#include "model/ColumnValues.h"
#include "platform/foundation/FaultInjection.h"

#include <cerrno>
#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>
#include <utility>

namespace {

constexpr int kRows = 5000;

// The texts of x (numbers, column v0) and g (three levels, column v1) in row order.
std::vector<std::vector<std::string>> texts() {
    std::vector<std::string> x, g;
    for (int r = 1; r <= kRows; ++r) {
        x.push_back(std::to_string(r % 97) + "." + std::to_string(r % 10));
        g.push_back(std::string(1, char('a' + r % 3)));
    }
    return {x, g};
}

// Texts cut short in x's first record, as a damaged disk or another program might leave them.
const char* kDamage = "UPDATE \"CellRecords\" SET \"texts\" = substr(\"texts\", 1, length(\"texts\") - 2) "
                      "WHERE \"key\" = 0 AND \"first\" = 0";

} // namespace

class ReadFailuresTest : public StoreTest {
  protected:
    // A saved workspace of x and g, their statistics cached and types set, under this name; its path.
    std::string made(const std::string& name) {
        auto m = mainModel();
        m->openStore(path(name));
        for (const auto& column : workspaceOf(*m, texts())) {
            m->basicStatsForColumn(*column);
            column->setVariableType(Model::guessTypeOfColumn(*column));
        }
        m->saveContext();
        m->closeStores();
        return path(name);
    }
    // Null when the columns cannot be read.
    static std::shared_ptr<Column> columnNamed(Model& m, const std::string& name) {
        for (const auto& column : m.columns())
            if (column->name() == name)
                return column;
        return nullptr;
    }

    // `compute` on the workspace `file` opened afresh, as a screen asks for it after opening; nothing when
    // the workspace cannot be opened.
    template <class Result>
    std::optional<Result> openAndCompute(const std::string& file,
                                         const std::function<std::optional<Result>(Model&)>& compute,
                                         Model& m) {
        m.openStore(file);
        return m.currentStore() ? compute(m) : std::nullopt;
    }
    // The answer on a sound disk and the number of reads it took; the workspace is left byte for byte.
    template <class Result>
    std::pair<std::optional<Result>, uint64_t>
    soundRun(const std::string& file, const std::function<std::optional<Result>(Model&)>& compute) {
        using foundation::faults::Kind;
        const std::string before = readFile(file);
        foundation::faults::Armed counting(Kind::read, UINT64_MAX, EIO);
        auto m = mainModel();
        auto whole = openAndCompute(file, compute, *m);
        const uint64_t reads = foundation::faults::callsSinceArmed(Kind::read);
        m->closeStores();
        EXPECT_TRUE(readFile(file) == before) << "the workspace is left byte for byte";
        return {whole, reads};
    }
    // The opening and `compute` with each of its `reads` failing in turn, on a Model of its own: either the
    // whole answer (`expectWhole`), or the disk's failure told on the Model, after which `compute` again on
    // the same connection, the disk sound, gives the whole answer, not what was read before the failure.
    // The workspace is left byte for byte each time.
    template <class Result>
    void eachReadFailing(const std::string& file, uint64_t reads,
                         const std::function<std::optional<Result>(Model&)>& compute,
                         const std::function<void(const std::type_identity_t<Result>&)>& expectWhole) {
        using foundation::faults::Kind;
        const std::string before = readFile(file);
        const std::string cannotRead = "“" + fs::path(file).filename().string() +
                                       "” cannot be read: the disk reported an input/output error.";
        for (uint64_t n = 1; n <= reads; ++n) {
            SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads));
            auto m = mainModel();
            std::optional<Result> result;
            {
                foundation::faults::Armed failing(Kind::read, n, EIO);
                result = openAndCompute(file, compute, *m);
            }
            if (!m->storeFailure()) {
                // A read that the store can do without (a check it makes again later) failed.
                ASSERT_TRUE(result);
                expectWhole(*result);
            } else {
                EXPECT_EQ(StoreFailure{*m->storeFailure()}.message(), cannotRead)
                    << m->storeFailure()->description() << " " << m->storeFailure()->userInfo();
                if (m->currentStore()) {
                    const uint64_t failedBefore = m->failedReads();
                    const auto again = compute(*m);
                    EXPECT_EQ(m->failedReads(), failedBefore);
                    ASSERT_TRUE(again);
                    expectWhole(*again);
                }
            }
            m->closeStores();
            ASSERT_TRUE(readFile(file) == before) << "the workspace is left byte for byte";
        }
    }

    // What a computation on x does with the Model (and the column itself).
    struct Computation {
        const char* name;
        std::function<void(Model&, Column& x)> run;
    };
    // The computations that read x's cells, each as a screen or a task asks for it.
    static std::vector<Computation> computations() {
        return {
            {"the column's statistics kept and saved",
             [](Model& m, Column& x) {
                 m.basicStatsForColumn(x);
                 m.saveContext();
             }},
            {"the variable page", [](Model& m, Column& x) { m.varDetailForColumn(x, std::nullopt); }},
            {"a filter on the column",
             [](Model& m, Column& x) {
                 m.rowsWhere(std::vector{WhereClauseObj(x.num(), FilterGreater, "5")});
             }},
            {"a test of means",
             [](Model& m, Column& x) { m.hypothesisTestForColumn(x, 10.0, std::nullopt, 0, 0, 1, nullptr); }},
            {"a regression's values",
             [](Model& m, Column& x) {
                 m.numericOfColumns({std::static_pointer_cast<Column>(x.shared_from_this())});
             }},
            {"the column's levels", [](Model& m, Column& x) { m.frequenciesOfColumn(x); }},
            {"a derived column",
             [](Model& m, Column& x) {
                 EXPECT_FALSE(
                     m.addColumnNamed("y", &x, nullptr, 0, [](double a, double, double) { return 2 * a; }));
                 EXPECT_EQ(m.countColumns(), 2u);
             }},
        };
    }
};

// Every computation over a column with a damaged record fails and says so (none reads the rest of the
// column as if it were all of it); x's cached statistics stay as stored, and g, whose records are whole,
// still reads every cell.
TEST_F(ReadFailuresTest, ADamagedRecordFailsEveryComputationOverItsColumnAndChangesNothing) {
    const std::string file = made("Damaged.ov");
    rawSql(file, kDamage);
    const std::string before = readFile(file);
    for (const auto& c : computations()) {
        SCOPED_TRACE(c.name);
        auto m = mainModel();
        m->openStore(file);
        auto x = columnNamed(*m, "v0");
        ASSERT_TRUE(x);
        ASSERT_EQ(x->obs(), kRows);
        alerts = 0;
        c.run(*m, *x);
        EXPECT_GE(m->failedReads(), 1u);
        EXPECT_GE(alerts, 1);
        ASSERT_TRUE(m->storeFailure());
        EXPECT_EQ(StoreFailure{*m->storeFailure()}.message(),
                  "“Damaged.ov” is damaged: some of its data cannot be read.");
        // The column's statistics as they were stored, in the object and in the file.
        EXPECT_EQ(x->obs(), kRows);
        EXPECT_FALSE(m->managedObjectContext()->hasChanges());
        m->closeStores();
        EXPECT_TRUE(readFile(file) == before) << "the workspace is left byte for byte";
        EXPECT_EQ(rawRows(file, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    }
    // The other column's records are whole: its statistics read every cell without a failure.
    auto m = mainModel();
    m->openStore(file);
    alerts = 0;
    auto g = columnNamed(*m, "v1");
    ASSERT_TRUE(g);
    EXPECT_EQ(m->dictBasicStatsForColumn(*g).obs, kRows);
    EXPECT_EQ(m->failedReads(), 0u);
    EXPECT_EQ(alerts, 0);
    EXPECT_FALSE(m->storeFailure());
    m->closeStores();
    const auto entries = fs::directory_iterator(folder);
    EXPECT_EQ(std::distance(fs::begin(entries), fs::end(entries)), 1) << "nothing left beside the workspace";
}

// A disk that fails one read, whichever: every computation over x then either reads all of it and
// gives the answer it gives on a sound disk, or fails and says that the disk failed. Nothing read in
// part is kept: the next computation, once the disk reads again, gives the whole answer.
TEST_F(ReadFailuresTest, ADiskThatFailsAnyOneReadGivesTheWholeAnswerOrTheFailure) {
    const std::string file = made("Disk.ov");
    // The variable page's computation.
    const std::function<std::optional<VariableDetailResult>(Model&)> detail =
        [](Model& m) -> std::optional<VariableDetailResult> {
        auto x = columnNamed(m, "v0");
        return x ? std::optional(m.varDetailForColumn(*x, std::nullopt)) : std::nullopt;
    };
    const auto [whole, reads] = soundRun(file, detail);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->obs, kRows);
    ASSERT_TRUE(whole->mean);
    ASSERT_GT(reads, 10u);
    eachReadFailing(file, reads, detail, [&](const VariableDetailResult& got) {
        EXPECT_EQ(got.obs, whole->obs);
        EXPECT_EQ(got.mean, whole->mean);
    });
}

// A regression reads its long columns side by side, on the context's connection and on readers beside it:
// a disk that fails any one of those reads, on whichever connection, gives the whole answer or the failure
// told on the Model, and nothing read in part is kept, so the next run, the disk sound, gives the whole
// answer.
TEST_F(ReadFailuresTest, ADiskThatFailsAnyOneReadOfARegressionsColumnsGivesTheWholeAnswerOrTheFailure) {
    const std::string file = path("Fit.ov");
    {
        std::vector<std::vector<std::string>> columns(4);
        for (int r = 1; r <= 4 * kRows; ++r) { // long enough to be read side by side
            columns[0].push_back(std::to_string(r % 89) + "." + std::to_string(r % 7));
            columns[1].push_back(std::to_string(r % 97) + "." + std::to_string(r % 10));
            columns[2].push_back(std::to_string(r % 13));
            columns[3].push_back(std::to_string((r * 7) % 101) + ".5");
        }
        auto m = mainModel();
        m->openStore(file);
        workspaceOf(*m, columns);
        m->closeStores();
    }
    const std::function<std::optional<RegressionResult>(Model&)> fit =
        [](Model& m) -> std::optional<RegressionResult> {
        const auto y = columnNamed(m, "v0"), x1 = columnNamed(m, "v1"), x2 = columnNamed(m, "v2"),
                   x3 = columnNamed(m, "v3");
        if (!y || !x1 || !x2 || !x3)
            return std::nullopt;
        return m.ols(*y, {x1, x2, x3}, std::nullopt, false, nullptr);
    };
    const auto [whole, reads] = soundRun(file, fit);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->N, 4 * kRows);
    ASSERT_EQ(whole->coeffs.size(), 4u);
    eachReadFailing(file, reads, fit, [&](const RegressionResult& got) {
        EXPECT_EQ(got.N, whole->N);
        EXPECT_EQ(got.coeffs, whole->coeffs);
    });
}
