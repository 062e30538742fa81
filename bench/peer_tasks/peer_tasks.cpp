// The project's side of bench/peers: each task on files the script generated, timed here and printed as
// "task seconds" lines (a median of the rounds asked for where a task repeats in one process), for the
// script to set beside the other programs' times. Not a benchmark of bench/run: it needs its arguments.
//
//   peer_tasks import FILE WORKSPACE        one import of a data file as the Workspaces screen runs it
//   peer_tasks write CSV WORKSPACE          a plain CSV of numbers written row by row through the Model
//                                           (for tables past the importer's row limit); not timed
//   peer_tasks column-stats WORKSPACE N     every column's statistics side by side on every thread, as an
//                                           import ends, N times
//   peer_tasks regressions WORKSPACE N      linear and logistic regression of y (answer) on x1..x10
//   peer_tasks screens WORKSPACE N          the test of means (x1 where k = 0 against k = 1), the variable
//                                           page of x1 and the correlation of x1 and x2, each through its
//                                           screen: from its appearance to its result shown
//   peer_tasks model WORKSPACE N            the same three through the Model alone
//   peer_tasks cold WORKSPACE               in a new process: the workspace opened and one linear
//                                           regression of y on x1..x10, its time from the open (the
//                                           process's whole time is the script's to take), and the
//                                           process's peak resident memory in MB
//   peer_tasks cold WORKSPACE twice         the same, then the same regression again in the same
//                                           process, its columns' numbers kept from the first: the
//                                           two times and the first's over the second's
#include "analysis/AnalysisScreens.h"
#include "analysis/CorrelationViewController.h"
#include "analysis/HypothesisTestViewController.h"
#include "analysis/VariableDetailViewController.h"
#include "bench/AnalysisScreenBench.h"
#include "bench/BenchImport.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorkspace.h"
#include "bench/ScratchFolder.h"
#include "import/FileImporter.h"
#include "model/ColumnsSideBySide.h"
#include "model/Model.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Locale.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Driver.h"
#include "tests/WorkersIdle.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

void print(const char* task, double seconds) {
    std::printf("%s %.6f\n", task, seconds);
    std::fflush(stdout);
}

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Runs f once unmeasured, then n times; the median seconds.
double medianOf(int n, const std::function<void()>& f) {
    f();
    std::vector<double> times;
    for (int i = 0; i < n; ++i)
        times.push_back(benchtiming::seconds(f));
    return median(times);
}

std::shared_ptr<Column> named(Model& m, const std::string& name) {
    for (auto& c : m.columns())
        if (c->name() == name)
            return c;
    std::fprintf(stderr, "no column %s\n", name.c_str());
    std::exit(2);
}

int importFile(const std::string& file, const std::string& workspace) {
    std::filesystem::remove(workspace);
    const auto opened = benchworkspace::openModel(workspace);
    Model& model = *opened;
    benchimport::ScreenLikeDelegate delegate(model);
    FileImporter importer;
    importer.setModel(&model);
    importer.setDelegate(&delegate);
    const auto start = std::chrono::steady_clock::now();
    // As the Workspaces screen imports: its saves do not wait for the disk, which the file is flushed to
    // once at the end.
    model.setWritesWithoutSync(true);
    importer.createWorkspaceFromText(file, true, 0, U',', ".");
    model.setWritesWithoutSync(false);
    const double seconds = benchtiming::secondsSince(start);
    // The two phases, for a look at where the time goes (the script keeps only standard output).
    std::fprintf(stderr, "reading and storing %.3f s, column analysis %.3f s\n",
                 std::chrono::duration<double>(delegate.parsedAt - start).count(),
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - delegate.parsedAt).count());
    if (delegate.code != -1) {
        std::fprintf(stderr, "the import ended with code %d\n", delegate.code);
        return 1;
    }
    print("import", seconds);
    return 0;
}

// A header line and rows of plain fields, no quotes: the generated tables of numbers.
int writeCsv(const std::string& csv, const std::string& workspace) {
    std::ifstream in(csv);
    std::string line;
    if (!std::getline(in, line))
        return 1;
    auto fields = [](const std::string& text) {
        std::vector<std::string> out;
        std::stringstream s(text);
        for (std::string f; std::getline(s, f, ',');)
            out.push_back(f);
        return out;
    };
    const std::vector<std::string> names = fields(line);
    std::vector<std::vector<std::string>> rows;
    while (std::getline(in, line))
        rows.push_back(fields(line));
    std::filesystem::remove(workspace);
    const auto opened = benchworkspace::openModel(workspace);
    Model& m = *opened;
    m.setMetadataValue(".", "decimalSeparator");
    benchworkspace::writeRows(
        m, names, static_cast<int64_t>(rows.size()),
        [&](int64_t r) { return rows[static_cast<size_t>(r - 1)]; }, 10000);
    for (const auto& c : m.columns()) {
        m.basicStatsForColumn(*c);
        c->setVariableType(Model::guessTypeOfColumn(*c));
    }
    m.saveContext();
    return 0;
}

int columnStats(const std::string& workspace, int n) {
    const auto opened = benchworkspace::openModel(workspace);
    std::vector<int64_t> nums;
    for (const auto& c : opened->columns())
        nums.push_back(c->num());
    size_t computed = 0;
    print("column-stats", medianOf(n, [&] {
              const auto stats = basicStatsSideBySide(*opened, nums, dispatch::threadCount());
              computed = static_cast<size_t>(
                  std::count_if(stats.begin(), stats.end(), [](const auto& s) { return s.has_value(); }));
          }));
    return computed == nums.size() ? 0 : 1;
}

std::vector<std::shared_ptr<Column>> regressors(Model& m) {
    std::vector<std::shared_ptr<Column>> xs;
    for (int j = 1; j <= 10; ++j)
        xs.push_back(named(m, "x" + std::to_string(j)));
    return xs;
}

int regressions(const std::string& workspace, int n) {
    const auto opened = benchworkspace::openModel(workspace);
    const auto background = benchworkspace::backgroundModel(*opened);
    Model& m = *background;
    const auto y = named(m, "y"), answer = named(m, "answer");
    const auto xs = regressors(m);
    const FactorCodes levels{{"yes", 1}, {"no", 0}};
    int64_t used = 0;
    print("linear-regression", medianOf(n, [&] { used = m.ols(*y, xs, std::nullopt, false, nullptr).N; }));
    print("logistic-regression",
          medianOf(n, [&] { used += m.ols(*answer, xs, std::nullopt, true, &levels).N; }));
    return used > 0 ? 0 : 1;
}

// The first analysis after opening, as a user's first look at a workspace: nothing of the file is read
// before the clock starts. `twice` runs the same regression again, warm, in the same process: one
// process's speed swings with the processor it lands on (up to twice on a virtual machine), so the
// first's time over the second's, taken in one process, is the ratio to judge; processes run once keep
// the whole process's time free of the second.
int cold(const std::string& workspace, bool twice) {
    const auto start = std::chrono::steady_clock::now();
    const auto opened = benchworkspace::openModel(workspace);
    const auto background = benchworkspace::backgroundModel(*opened);
    Model& m = *background;
    auto regression = [&m] { return m.ols(*named(m, "y"), regressors(m), std::nullopt, false, nullptr).N; };
    const auto opening = std::chrono::steady_clock::now();
    const int64_t used = regression();
    const auto end = std::chrono::steady_clock::now();
    if (twice) {
        const double first = std::chrono::duration<double>(end - opening).count();
        int64_t usedAgain = 0;
        const double second = benchtiming::seconds([&] { usedAgain = regression(); });
        print("first-regression", first);
        print("second-regression", second);
        print("first-over-second", first / second);
        return used > 0 && usedAgain == used ? 0 : 1;
    }
    print("open", std::chrono::duration<double>(opening - start).count());
    print("linear-regression", std::chrono::duration<double>(end - opening).count());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak-MB %.1f\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return used > 0 ? 0 : 1;
}

WhereClauseObj kIs(Model& m, const char* value) {
    return WhereClauseObj(named(m, "k")->num(), FilterEqual, value, {});
}

int throughModel(const std::string& workspace, int n) {
    const auto opened = benchworkspace::openModel(workspace);
    const auto background = benchworkspace::backgroundModel(*opened);
    Model& m = *background;
    const auto x1 = named(m, "x1"), x2 = named(m, "x2");
    uint64_t seen = 0;
    print("test-of-means", medianOf(n, [&] {
              const auto rows = m.rowsWhere(std::vector<WhereClauseObj>{kIs(m, "0")});
              const auto rows2 = m.rowsWhere(std::vector<WhereClauseObj>{kIs(m, "1")});
              const auto r = m.hypothesisTestForColumn(*x1, *x1, rows, rows2, 0, 0, 1, nullptr, nullptr);
              seen = r.obsX.value_or(0) + r.obsY.value_or(0);
          }));
    print("variable-page",
          medianOf(n, [&] { seen += m.varDetailForColumn(*x1, std::nullopt).obs.value_or(0); }));
    print("correlation", medianOf(n, [&] {
              auto r = m.correlationResultsForColumn(x1.get(), x2.get(), std::nullopt);
              seen += r ? uint64_t(r->N) : 0;
          }));
    return seen > 0 ? 0 : 1;
}

int throughScreens(const std::string& workspace, int n) {
    // The screens work on the shared Model: a copy of the workspace, which gets their analyses.
    benchfiles::ScratchFolder folder("peers");
    const std::string file = benchscreens::openSharedWorkspace(folder);
    Model& shared = Model::sharedModel();
    shared.closeStores();
    std::filesystem::copy_file(workspace, file, std::filesystem::copy_options::overwrite_existing);
    shared.openStore(file);
    host::HeadlessHost host({1024, 768}, ui::UserInterfaceIdiom::Pad);
    bool shown = true;

    auto means = shared.addAnalysis("Test of Means");
    means->setType(5);
    means->setSamples(2);
    means->setLeft(named(shared, "x1").get());
    means->setRight(named(shared, "x1").get());
    for (const auto& [value, second] : {std::pair{"0", false}, std::pair{"1", true}}) {
        auto w = shared.managedObjectContext()->insertNewObject<WhereClause>();
        w->setX(named(shared, "k").get());
        w->setOp(int64_t(FilterEqual));
        w->setC(std::string(value));
        second ? means->addWheres2Object(*w) : means->addWheresObject(*w);
    }
    auto correlation = shared.addAnalysis("Correlation");
    correlation->setType(3);
    correlation->setLeft(named(shared, "x1").get());
    correlation->setRight(named(shared, "x2").get());
    shared.saveContext();

    {
        auto screen = std::make_shared<HypothesisTestViewController>();
        screen->setAnalysis(means);
        auto nav = benchscreens::showScreen(host, screen);
        auto done = [&] {
            return !screen->dataTable().empty() &&
                   screen->textViewResults().attributedText().plainText() != "Calculating...";
        };
        print("test-of-means", medianOf(n, [&] {
                  screen->viewWillAppear(false);
                  shown = host.runUntil(done, 120) && shown;
              }));
        host.window().setRootViewController(nullptr);
        host.drain();
    }
    {
        auto page = std::make_shared<VariableDetailViewController>();
        page->setModel(&shared);
        page->setObjectIDColumn(named(shared, "x1")->objectID());
        page->setHideLeftArrow(true);
        auto nav = benchscreens::showScreen(host, page);
        auto done = [&] { return page->shareItem() && page->shareItem()->isEnabled(); };
        shown = host.runUntil(done, 120) && shown;
        print("variable-page", medianOf(n, [&] {
                  page->viewWillAppear(false);
                  shown = host.runUntil(done, 120) && shown;
              }));
        host.window().setRootViewController(nullptr);
        host.drain();
    }
    {
        auto screen = std::make_shared<CorrelationViewController>();
        screen->setAnalysis(correlation);
        auto nav = benchscreens::showScreen(host, screen);
        // Its result shown: the interpretation in place of "Calculating...", the charts with it. (Waiting
        // for every worker to be idle timed how soon the machine ran all of them at once besides.)
        auto done = [&] { return screen->labelInterpret().text() != "Calculating..."; };
        print("correlation", medianOf(n, [&] {
                  screen->viewWillAppear(false);
                  shown = !done() && shown; // a run under way
                  shown = host.runUntil(done, 120) && shown;
                  shown = screen->labelError().isHidden() && shown;
              }));
        // The run's last steps on its worker end before the next screen.
        workers::waitIdle(&host, 120);
        host.window().setRootViewController(nullptr);
        host.drain();
    }
    shared.closeStores();
    if (!shown)
        std::fprintf(stderr, "a screen did not show its result\n");
    return shown ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    foundation::setCurrentLocale("en_US");
    const std::string task = argc > 1 ? argv[1] : "";
    const std::string a = argc > 2 ? argv[2] : "", b = argc > 3 ? argv[3] : "";
    const int n = std::max(1, std::atoi(b.c_str()));
    if (task == "import" && argc == 4)
        return importFile(a, b);
    if (task == "write" && argc == 4)
        return writeCsv(a, b);
    if (task == "column-stats" && argc == 4)
        return columnStats(a, n);
    if (task == "regressions" && argc == 4)
        return regressions(a, n);
    if (task == "screens" && argc == 4)
        return throughScreens(a, n);
    if (task == "model" && argc == 4)
        return throughModel(a, n);
    if (task == "cold" && argc == 3)
        return cold(a, false);
    if (task == "cold" && argc == 4 && b == "twice")
        return cold(a, true);
    std::fprintf(stderr, "usage: see the top of bench/peers/peer_tasks.cpp\n");
    return 2;
}
