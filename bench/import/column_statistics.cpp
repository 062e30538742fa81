// The cached statistics of every column of a 100,000 x 50 workspace of numbers, as an import computes
// them at its end (side by side on the global queue's threads), and one column after another as a
// single thread would. The workspace comes from a CSV through the importer, untimed.
// With "--csv FILE [ROUNDS]" it does the same for that file (comma, header line), ROUNDS times (5 by
// default), and prints, for scripts that set it beside other tools:
//   column statistics FILE: C columns, side by side S s, one after another S s (medians)
#include "bench/BenchImport.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorkspace.h"
#include "bench/ScratchFolder.h"
#include "import/FileImporter.h"
#include "model/ColumnsSideBySide.h"
#include "model/Model.h"
#include "platform/foundation/Dispatch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 50;

// Numbers as a table of measurements holds them: some whole, most with two decimals, a few missing.
void writeNumbers(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror("bench file");
        std::exit(1);
    }
    for (int c = 0; c < kColumns; ++c)
        std::fprintf(f, "%sx%d", c ? "," : "", c + 1);
    std::fputc('\n', f);
    std::mt19937_64 rng(5);
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const long v = static_cast<long>(rng() % 2000000) - 1000000;
            if (c)
                std::fputc(',', f);
            if (rng() % 50 == 0)
                continue;
            if (c % 3 == 0)
                std::fprintf(f, "%ld", v);
            else
                std::fprintf(f, "%ld.%02ld", v / 100, std::labs(v % 100));
        }
        std::fputc('\n', f);
    }
    std::fclose(f);
}

bool importInto(const std::string& csv, Model& model) {
    benchimport::ScreenLikeDelegate delegate(model);
    FileImporter importer;
    importer.setModel(&model);
    importer.setDelegate(&delegate);
    // The importer's log lines would drown the figures.
    const int saved = dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, 2);
    importer.createWorkspaceFromText(csv, true, 0, U',', ".");
    dup2(saved, 2);
    ::close(null);
    ::close(saved);
    return delegate.code == -1 || delegate.code == 3;
}

int measure(const std::string& csv, int rounds) {
    const benchfiles::ScratchFolder folder("column-statistics");
    const auto model = benchworkspace::openModel(folder.file("w.ov"));
    if (!importInto(csv, *model)) {
        std::fprintf(stderr, "the import of %s failed\n", csv.c_str());
        return 1;
    }
    std::vector<std::int64_t> nums;
    for (std::uint64_t k = 0; k < model->countColumns(); ++k)
        nums.push_back(static_cast<std::int64_t>(k));
    double sink = 0;
    const auto sideBySide = [&] {
        for (const auto& s : basicStatsSideBySide(*model, nums, dispatch::threadCount()))
            sink += s ? static_cast<double>(s->obs) : 0;
    };
    const auto oneAfterAnother = [&] {
        const auto reader = benchworkspace::backgroundModel(*model);
        for (const auto& s : reader->dictBasicStatsForColumns(nums))
            sink += static_cast<double>(s.obs);
    };
    sideBySide();
    const auto t = benchtiming::medianSeconds(rounds, {sideBySide, oneAfterAnother});
    std::printf(
        "column statistics %s: %zu columns, side by side %.3f s, one after another %.3f s (medians of %d; "
        "%zu threads)\n",
        csv.c_str(), nums.size(), t[0], t[1], rounds, dispatch::threadCount());
    if (sink == 0.5)
        std::puts("");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "--csv") == 0)
        return measure(argv[2], argc > 3 ? std::max(1, std::atoi(argv[3])) : 5);
    const benchfiles::ScratchFolder folder("column-statistics-table");
    const std::string csv = folder.file("numbers.csv");
    writeNumbers(csv);
    return measure(csv, 5);
}
