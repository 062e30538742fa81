// A whole delimited-text import as the Workspaces screen runs it (save and reset every 100 rows and before
// each column's analysis, statistics and type guess included) against the sqlite3 shell's .import of the
// same CSV into a wide table (one SQL row per record, one text column per field), what a user would
// otherwise load such a table with. Targets: at most 2x its processor time, and a workspace file at most
// 1.3x the CSV, for 50 columns and for a narrow table of 10, where the rows' own records weigh more.
// Then the same for a 100,000 x 500 table, with its peak resident memory (target under 300 MB); that one
// runs for minutes, so only with the argument "--wide".
#include "bench/BenchImport.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorkspace.h"
#include "bench/ScratchFolder.h"
#include "import/FileImporter.h"
#include "model/Model.h"
#include "platform/store/Coordinator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kRows = 100000;

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A third numbers, a third dates, a third words, as a typical table.
int cellText(char* out, std::size_t size, std::uint64_t row, unsigned col) {
    switch (col % 3) {
    case 0:
        return std::snprintf(out, size, "%llu.%u", static_cast<unsigned long long>(row * 7 % 1000), col % 10);
    case 1:
        return std::snprintf(out, size, "%02u/%02u/2021", static_cast<unsigned>(1 + row % 12), 10 + col % 10);
    default:
        return col % 2 ? std::snprintf(out, size, "yes")
                       : std::snprintf(out, size, "category %u", static_cast<unsigned>(row % 17));
    }
}

// The table with a header.
void writeTable(const std::string& path, unsigned cols) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror("bench file");
        std::exit(1);
    }
    for (unsigned c = 0; c < cols; ++c)
        std::fprintf(f, "%sv%u", c ? "," : "", c + 1);
    std::fputc('\n', f);
    char text[64];
    for (std::uint64_t r = 1; r <= kRows; ++r) {
        for (unsigned c = 0; c < cols; ++c) {
            int n = cellText(text, sizeof text, r, c);
            if (c)
                std::fputc(',', f);
            std::fwrite(text, 1, static_cast<std::size_t>(n), f);
        }
        std::fputc('\n', f);
    }
    std::fclose(f);
}

using benchimport::ScreenLikeDelegate;

int importFile(const std::string& csv, const std::string& workspace) {
    const auto opened = benchworkspace::openModel(workspace);
    Model& model = *opened;
    model.setWritesWithoutSync(true);
    ScreenLikeDelegate delegate(model);
    FileImporter importer;
    importer.setModel(&model);
    importer.setDelegate(&delegate);
    const double start = now();
    importer.createWorkspaceFromText(csv, true, 0, U',', ".");
    model.setWritesWithoutSync(false);
    const double parsed = std::chrono::duration<double>(delegate.parsedAt.time_since_epoch()).count();
    std::printf("  reading and storing %.2f s, column analysis %.2f s\n", parsed - start, now() - parsed);
    std::fflush(stdout);
    return delegate.code;
}

struct ChildRun {
    double seconds = 0;
    double cpuSeconds = 0; // user and system: steadier than wall-clock time on a shared machine
    double peakMB = 0;
    bool ok = false;
};

// Runs body in a child process of its own, so that its peak resident memory and processor time are its
// alone; the child's exit status is body's.
template <class Body> ChildRun inChild(Body body) {
    ChildRun run;
    // What the parent has printed but not yet written would be written again by the child.
    std::fflush(stdout);
    const double start = now();
    pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = now() - start;
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    run.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

ChildRun importInChild(const std::string& csv, const std::string& workspace) {
    return inChild([&] {
        // The importer's log lines (one per 100 rows) would drown the figures.
        int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 2);
        return importFile(csv, workspace) == -1 ? 0 : 1;
    });
}

// The sqlite3 shell makes the table from the CSV's header, a text column per field, and inserts one
// row per record.
ChildRun sqliteShellImport(const std::string& csv, const std::string& db) {
    const std::string script = db + ".sql";
    std::FILE* f = std::fopen(script.c_str(), "w");
    std::fprintf(f,
                 "PRAGMA synchronous = OFF;\n"
                 ".import --csv %s t\n",
                 csv.c_str());
    std::fclose(f);
    ChildRun run = inChild([&] {
        int in = ::open(script.c_str(), O_RDONLY);
        dup2(in, 0);
        execlp("sqlite3", "sqlite3", "-bail", db.c_str(), static_cast<char*>(nullptr));
        return 127;
    });
    if (!run.ok) {
        std::fprintf(stderr, "sqlite3 shell failed\n");
        std::exit(1);
    }
    return run;
}

double megabytes(const std::string& file) {
    return static_cast<double>(fs::file_size(file)) / 1e6;
}

// Our import and the shell's, each the best of `runs`; prints the figures and answers whether they are
// within their bounds.
bool compare(const benchfiles::ScratchFolder& folder, const std::string& csv, unsigned cols, int runs,
             bool boundMemory) {
    ChildRun ours{1e300, 1e300, 0, true}, shell{1e300, 1e300, 0, true};
    double fileMB = 0, shellMB = 0;
    for (int run = 0; run < runs; ++run) {
        fs::remove(folder.file("w.ov"));
        fs::remove(folder.file("s.db"));
        ChildRun r = importInChild(csv, folder.file("w.ov"));
        if (!r.ok)
            std::fprintf(stderr, "import failed\n");
        ours = {std::min(ours.seconds, r.seconds), std::min(ours.cpuSeconds, r.cpuSeconds),
                std::max(ours.peakMB, r.peakMB), ours.ok && r.ok};
        ChildRun s = sqliteShellImport(csv, folder.file("s.db"));
        shell = {std::min(shell.seconds, s.seconds), std::min(shell.cpuSeconds, s.cpuSeconds),
                 std::max(shell.peakMB, s.peakMB), true};
        fileMB = megabytes(folder.file("w.ov"));
        shellMB = megabytes(folder.file("s.db"));
    }
    const double csvMB = megabytes(csv);
    const double ratio = ours.cpuSeconds / shell.cpuSeconds, sizeRatio = fileMB / csvMB;
    std::printf(
        "import of %llu rows x %u columns (%.0f MB CSV; saves every 100 rows, statistics and type guess): "
        "%.2f s (processor %.2f s), peak %.0f MB%s; sqlite3 shell .import into a wide table: %.2f s "
        "(processor %.2f s), peak %.0f MB; processor-time ratio %.2f (target <= 2)\n",
        static_cast<unsigned long long>(kRows), cols, csvMB, ours.seconds, ours.cpuSeconds, ours.peakMB,
        boundMemory ? " (target < 300)" : "", shell.seconds, shell.cpuSeconds, shell.peakMB, ratio);
    std::printf("  workspace file %.1f MB, %.2f x the CSV (target <= 1.3); the wide table's file %.1f MB\n",
                fileMB, sizeRatio, shellMB);
    fs::remove(folder.file("w.ov"));
    fs::remove(folder.file("s.db"));
    return ours.ok && ratio <= 2 && sizeRatio <= 1.3 && (!boundMemory || ours.peakMB < 300);
}

} // namespace

// The import of a given file, round after round, with the medians; false when a round failed.
bool importGiven(const benchfiles::ScratchFolder& folder, const std::string& csv, int rounds) {
    std::vector<double> wall, cpu, peak;
    bool ok = true;
    for (int round = 0; round < rounds; ++round) {
        fs::remove(folder.file("w.ov"));
        const ChildRun r = importInChild(csv, folder.file("w.ov"));
        ok = ok && r.ok;
        wall.push_back(r.seconds);
        cpu.push_back(r.cpuSeconds);
        peak.push_back(r.peakMB);
        std::printf("  round %d: wall %.3f s, processor %.3f s, peak %.0f MB%s\n", round + 1, r.seconds,
                    r.cpuSeconds, r.peakMB, r.ok ? "" : " (failed)");
    }
    using benchtiming::median;
    std::printf("import %s: wall %.3f s, processor %.3f s, peak %.0f MB, code %s\n", csv.c_str(),
                median(wall), median(cpu), median(peak), ok ? "-1" : "failed");
    fs::remove(folder.file("w.ov"));
    return ok;
}

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "--csv") == 0) {
        const benchfiles::ScratchFolder folder("file-import");
        const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
        return importGiven(folder, argv[2], rounds) ? 0 : 1;
    }
    const bool wide = argc > 1 && std::strcmp(argv[1], "--wide") == 0;
    const benchfiles::ScratchFolder folder("file-import");
    int status = 0;

    const std::string csv = folder.file("table.csv");
    for (const unsigned cols : {50u, 10u}) {
        writeTable(csv, cols);
        if (!compare(folder, csv, cols, 2, false))
            status = 1;
    }

    if (!wide) {
        std::printf("import of 100,000 x 500: skipped (minutes); run with --wide\n");
    } else {
        writeTable(csv, 500);
        if (!compare(folder, csv, 500, 1, true))
            status = 1;
    }
    return status;
}
