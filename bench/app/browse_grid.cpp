// The Browse grid on workspaces of 100,000 rows, of 50 and of 500 columns (each written once per run, as an
// import writes its rows), the screen itself in a headless window of 1024 x 768:
// 1. Scrolling: from four places spread over the table (its start, a third, two thirds, its end), four
//    window heights down (and across, where the grid is wider than the window) in steps of an eighth of a
//    window each, every step laid out and rendered into a window-sized image, the cells that come into
//    view fetched as the screen fetches them (the block around the view, when the view leaves the one it
//    holds); against drawing the same visible cells as plain rectangles and texts with the drawing context
//    alone, their texts at hand (target: at most 2x; 60 frames/s or more is the aim).
// 2. One block's fetch at the same places, as the screen fetches it (the rows and columns of a view and as
//    many again on each side, every cell's text read), against a SELECT of the same rows and columns from
//    a wide SQLite table of the same data (target: at most 1.5x); also with a filter keeping every other
//    row.
// 3. Memory: the process's resident size while the grid is paged from its first row to its last, twice; it
//    stays flat: the first pass fills the store's read cache (64 MB at most), the second adds nothing
//    (target: at most 8 MB over the first pass's end).
#include "app/BrowseViewController.h"
#include "app/GridRows.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorkspace.h"
#include "bench/ScratchFolder.h"
#include "bench/WideTable.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Output.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/Services.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ViewController.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using benchtiming::medianSeconds;
using namespace ui;

constexpr int kRows = 100000;
constexpr gfx::Size kWindow{1024, 768};
constexpr int kStepsPerWindow = 8, kWindows = 4;
constexpr int kRuns = 5;
constexpr int kFetchRuns = 31;
const Color kBorder{0.8, 0.8, 0.8, 1}, kOrange{1.0, 0.8, 0.4, 1};

std::string cellText(int64_t row, int64_t col) {
    switch (col % 3) {
    case 0:
        return std::to_string(row * 7 % 1000) + "." + std::to_string(col);
    case 1:
        return row % 2 ? "kept" : "dropped"; // column 1 keeps every other row under the filter below
    default:
        return "category " + std::to_string(row % 17);
    }
}

// Rows in batches of a cell record's length, as an import writes them.
void writeWorkspace(Model& m, int columns) {
    m.setWritesWithoutSync(true);
    m.addColumns(benchworkspace::numberedNames(columns));
    const auto stored = m.columns();
    Model::RowBatch batch;
    batch.start(1, stored);
    std::vector<std::string> data(static_cast<size_t>(columns));
    for (int64_t r = 1; r <= kRows; ++r) {
        for (int c = 0; c < columns; ++c)
            data[size_t(c)] = cellText(r, c);
        batch.add(data);
        if (batch.rows() == Model::rowsPerCellRecord() || r == kRows) {
            m.addRows(batch);
            m.saveContext();
            m.managedObjectContext()->reset();
            batch.start(uint64_t(r + 1), stored);
        }
    }
    m.setWritesWithoutSync(false);
}

double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024;
    return 0;
}

// The Browse screen in a window of its own, on the shared Model's workspace.
struct Screen {
    host::HeadlessHost host{kWindow};
    host::RecordingLauncher launcher;
    host::RecordingMailService mail;
    std::shared_ptr<BrowseViewController> browse = std::make_shared<BrowseViewController>(launcher, mail);
    Screen() {
        host.window().setRootViewController(std::make_shared<NavigationController>(browse));
        host.drain();
    }
    CollectionView& grid() { return browse->collectionView(); }
    Point offsetInGrid(double x, double y) { return grid().clampedOffset({x, y}); }
    void scrollTo(Point offset) {
        grid().setContentOffset(offset);
        host.drain();
    }
    void render() {
        gfx::BitmapContext bitmap(int(kWindow.width), int(kWindow.height), 1, Color::white());
        host.window().layer().renderInContext(bitmap.context());
    }
};

// What the baseline draws for one cell: its background, its border and its text.
struct PlainCell {
    Rect frame;
    Color background;
    std::string text;
    gfx::Font font;
    gfx::TextAlignment alignment;
    double margin;
    int z;
};

// The cells the grid shows at this offset, in the grid's coordinates, headers last.
std::vector<PlainCell> visiblePlainCells(const Rect& b, int columns) {
    constexpr double names = BrowseViewController::kNamesHeight, rowHeight = BrowseViewController::kRowHeight,
                     numbers = BrowseViewController::kRowNumbersWidth,
                     width = BrowseViewController::kColumnWidth;
    std::vector<PlainCell> out;
    const int64_t firstRow = std::max<int64_t>(1, int64_t((b.minY() - names) / rowHeight) + 1);
    const int64_t lastRow = std::min<int64_t>(kRows, int64_t((b.maxY() - names) / rowHeight) + 1);
    const int firstColumn = std::max(1, int((b.minX() - numbers) / width) + 1);
    const int lastColumn = std::min(columns, int((b.maxX() - numbers) / width) + 1);
    auto add = [&](int64_t row, int column) {
        const double x = column == 0 ? b.minX() : numbers + (column - 1) * width;
        const double y = row == 0 ? b.minY() : names + double(row - 1) * rowHeight;
        PlainCell cell{{x, y, column == 0 ? numbers : width, row == 0 ? names : rowHeight},
                       Color::white(),
                       "",
                       gfx::Font::system(12),
                       gfx::TextAlignment::Left,
                       8,
                       int(row == 0) + int(column == 0)};
        if (column == 0) {
            cell.background = Color::gray(0.9);
            cell.text = row == 0 ? "" : std::to_string(row);
            cell.font = gfx::Font::system(11);
            cell.alignment = gfx::TextAlignment::Center;
            cell.margin = 3;
        } else if (row == 0) {
            cell.background = kOrange;
            cell.text = "Var" + std::to_string(column);
            cell.font = gfx::Font::boldSystem(12);
            cell.alignment = gfx::TextAlignment::Center;
        } else {
            cell.text = cellText(row, column - 1);
        }
        out.push_back(std::move(cell));
    };
    for (int64_t row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column)
            add(row, column);
    for (int64_t row = firstRow; row <= lastRow; ++row)
        add(row, 0);
    for (int column = firstColumn; column <= lastColumn; ++column)
        add(0, column);
    add(0, 0);
    return out;
}

void drawPlain(gfx::Context& ctx, const PlainCell& cell) {
    ctx.setFillColor(cell.background);
    ctx.fillRect(cell.frame);
    ctx.setStrokeColor(kBorder);
    ctx.strokeRectWithWidth(cell.frame.insetBy(1, 1), 2);
    if (cell.text.empty())
        return;
    gfx::TextStyle style;
    style.font = cell.font;
    style.alignment = cell.alignment;
    style.lineBreak = gfx::LineBreakMode::TruncateTail;
    Rect r = cell.frame.insetBy(cell.margin, 0);
    gfx::TextLayout layout = gfx::TextLayout::plain(cell.text, style, r.size);
    ctx.drawTextLayout(layout, {r.minX(), r.midY() - layout.size().height / 2});
}

// The rows of the four places the runs start from.
const double kPlaces[] = {0, 1.0 / 3, 2.0 / 3, 1};

int scrolling(Screen& screen, int columns) {
    const Rect view = screen.grid().bounds();
    const Size content = screen.grid().contentSize();
    const double across = content.width > view.width() ? view.width() : 0;
    // Each run's offsets: from each place, kWindows windows down (and across) by steps.
    std::vector<Point> offsets;
    for (double place : kPlaces) {
        const double top = std::min(place * content.height, content.height - (kWindows + 1) * view.height());
        for (int step = 0; step <= kWindows * kStepsPerWindow; ++step)
            offsets.push_back(screen.offsetInGrid(step * across / kStepsPerWindow,
                                                  top + step * view.height() / kStepsPerWindow));
    }
    size_t fetches = 0, cellsHeld = 0;
    const store::FetchedResultsController* last = nullptr;
    auto ours = [&] {
        for (const Point& o : offsets) {
            screen.scrollTo(o);
            screen.render();
            if (screen.browse->fetchedResultsController() != last) {
                last = screen.browse->fetchedResultsController();
                ++fetches;
                cellsHeld = std::max(cellsHeld, last->fetchedCount());
            }
        }
    };
    auto bare = [&] {
        for (const Point& o : offsets) {
            const Rect b{o, view.size};
            gfx::BitmapContext bitmap(int(kWindow.width), int(kWindow.height), 1, Color::white());
            gfx::Context& ctx = bitmap.context();
            ctx.translateCTM(-b.minX(), -b.minY());
            auto cells = visiblePlainCells(b, columns);
            std::stable_sort(cells.begin(), cells.end(),
                             [](const PlainCell& a, const PlainCell& z) { return a.z < z.z; });
            for (const auto& cell : cells)
                drawPlain(ctx, cell);
        }
    };
    ours();
    bare();
    fetches = 0;
    const auto t = medianSeconds(kRuns, {ours, bare});
    const double steps = double(offsets.size()), ratio = t[0] / t[1];
    std::printf("scrolling the Browse grid (%d columns): %zu steps a run from 4 places, %zu block fetches a "
                "run, at most %zu cells held\n",
                columns, offsets.size(), fetches / kRuns, cellsHeld);
    std::printf("  grid: %.2f ms a step (%.0f frames/s; aim 60 or more)\n", t[0] * 1000 / steps,
                steps / t[0]);
    std::printf("  drawing context alone: %.2f ms a step (%.0f frames/s)\n", t[1] * 1000 / steps,
                steps / t[1]);
    std::printf("  ratio %.2f (target <= 2)\n", ratio);
    return ratio <= 2 ? 0 : 1;
}

// The baseline: the same rows and columns of a wide SQLite table of the same data (a text column per
// column), every value read.
struct BareSelect {
    sqlite3* db = nullptr;
    std::map<std::pair<size_t, size_t>, sqlite3_stmt*> statements;
    BareSelect(const std::string& file, const std::string& wide) {
        benchwide::makeWideTable(file, wide);
        sqlite3_open_v2(wide.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~BareSelect() {
        for (auto& [key, s] : statements)
            sqlite3_finalize(s);
        sqlite3_close(db);
    }
    sqlite3_stmt* statement(size_t firstColumn, size_t lastColumn) {
        auto& s = statements[{firstColumn, lastColumn}];
        if (!s) {
            std::string sql = "SELECT \"rowNum\"";
            for (size_t k = firstColumn; k <= lastColumn; ++k)
                sql += ", c" + std::to_string(k + 1);
            sql += " FROM \"wide\" WHERE \"rowNum\" IN (SELECT value FROM json_each(?)) ORDER BY \"rowNum\"";
            s = benchwide::prepared(db, sql);
        }
        return s;
    }
    // Reads every value of the rows; answers the count.
    size_t run(const std::string& rows, size_t firstColumn, size_t lastColumn) {
        sqlite3_stmt* s = statement(firstColumn, lastColumn);
        sqlite3_bind_text(s, 1, rows.data(), int(rows.size()), SQLITE_STATIC);
        size_t n = 0;
        int64_t sum = 0;
        const int width = int(lastColumn - firstColumn + 1);
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int k = 1; k <= width; ++k) {
                sum += sqlite3_column_bytes(s, k) + (sqlite3_column_text(s, k) ? 1 : 0);
                ++n;
            }
        sqlite3_reset(s);
        sink = sum;
        return n;
    }
    volatile int64_t sink = 0;
};

int blockFetch(Model& model, BareSelect& bare, int columns) {
    auto context = model.managedObjectContext();
    std::vector<int64_t> nums;
    for (const auto& column : model.columns())
        nums.push_back(column->num());
    // The screen's block: the rows and columns of a 1024 x 768 view, and as many again on each side.
    constexpr size_t kViewRows = 16, kViewColumns = 7;
    const size_t blockColumns = std::min<size_t>(3 * kViewColumns, size_t(columns));
    struct Place {
        size_t row, column;
    };
    auto placesFor = [&](size_t rows) {
        std::vector<Place> out;
        for (double place : kPlaces) {
            const size_t row = size_t(place * double(rows - 3 * kViewRows));
            const size_t column = size_t(place * double(size_t(columns) - blockColumns));
            out.push_back({row, column});
        }
        return out;
    };
    double worst = 0;
    auto measure = [&](const char* what, std::vector<int64_t> rows) {
        GridRows grid;
        grid.setRows(rows, nums);
        const auto places = placesFor(rows.size());
        std::vector<std::string> json;
        for (const Place& p : places)
            json.push_back(store::jsonIntegers(std::vector<int64_t>(
                rows.begin() + std::ptrdiff_t(p.row), rows.begin() + std::ptrdiff_t(p.row + 3 * kViewRows))));
        size_t fetched = 0, selected = 0;
        auto ours = [&] {
            fetched = 0;
            for (const Place& p : places) {
                const GridRows::Block block{p.row, p.row + 3 * kViewRows - 1, p.column,
                                            p.column + blockColumns - 1};
                if (grid.fetch(context, block, nullptr))
                    std::fprintf(stderr, "fetch failed\n");
                // Every cell's text, as the screen shows it.
                for (size_t r = block.firstRow; r <= block.lastRow; ++r)
                    for (size_t k = block.firstColumn; k <= block.lastColumn; ++k)
                        fetched += !grid.textAt(r, k).empty();
            }
        };
        auto select = [&] {
            selected = 0;
            for (size_t i = 0; i < places.size(); ++i)
                selected += bare.run(json[i], places[i].column, places[i].column + blockColumns - 1);
        };
        ours();
        select();
        const auto t = medianSeconds(kFetchRuns, {ours, select});
        const double ratio = t[0] / t[1];
        worst = std::max(worst, ratio);
        std::printf(
            "  %s: %zu cells in 4 blocks of %zu rows x %zu columns (%zu read from the wide table): %.3f "
            "ms; wide table SELECT %.3f ms; ratio %.2f (target <= 1.5)\n",
            what, fetched, 3 * kViewRows, blockColumns, selected, t[0] * 1000, t[1] * 1000, ratio);
    };
    std::printf("the block fetch of the Browse grid (%d columns)\n", columns);
    std::vector<int64_t> all(kRows);
    for (int64_t r = 0; r < kRows; ++r)
        all[size_t(r)] = r + 1;
    measure("every row", all);
    // Every other row: column 1 reads "kept" in the odd rows.
    const int64_t num = model.columns()[1]->num();
    std::map<int64_t, WhereClauseObj> wheres{{num, WhereClauseObj(num, FilterEqual, "kept")}};
    std::optional<std::vector<int64_t>> rows;
    const double setSeconds = benchtiming::seconds([&] { rows = model.rowsWhere(wheres); });
    std::printf("  (the filter's %zu rows computed in %.1f ms)\n", rows->size(), setSeconds * 1000);
    measure("every other row", *rows);
    return worst <= 1.5 ? 0 : 1;
}

int memory(Screen& screen, int columns) {
    const Rect view = screen.grid().bounds();
    const double bottom = screen.grid().contentSize().height;
    screen.scrollTo({0, 0});
    screen.render();
    const double start = residentMegabytes();
    // Page by page, as PageDown goes, each page laid out (every tenth rendered too), three times through.
    const double page = view.height() - BrowseViewController::kNamesHeight;
    const int pages = int(std::ceil(bottom / page));
    std::vector<std::vector<double>> passes(3);
    for (auto& resident : passes)
        for (int i = 0; i <= pages; ++i) {
            screen.scrollTo(screen.offsetInGrid(0, i * page));
            if (i % 10 == 0)
                screen.render();
            if (i % (pages / 10) == 0)
                resident.push_back(residentMegabytes());
        }
    std::printf(
        "resident memory of the Browse grid paged through %d rows x %d columns (%d pages), three times\n",
        kRows, columns, pages);
    std::printf("  at the first row %.0f MB\n", start);
    double most = start;
    for (size_t p = 0; p < passes.size(); ++p) {
        std::printf("  pass %zu, each tenth of the way:", p + 1);
        for (double mb : passes[p]) {
            std::printf(" %.0f", mb);
            most = std::max(most, mb);
        }
        std::printf(" MB\n");
    }
    // The first passes fill the store's cache of read records (64 MB at most); the last adds nothing.
    const double last =
        std::max(0.0, *std::max_element(passes[2].begin(), passes[2].end()) - passes[1].back());
    std::printf(
        "  at most %.0f MB over the first row (target <= 80: the read cache's 64 and 16 more); the third "
        "pass adds %.1f MB (target <= 4)\n",
        most - start, last);
    return most - start <= 80 && last <= 4 ? 0 : 1;
}

int run(const benchfiles::ScratchFolder& folder, int columns) {
    const std::string file = folder.file("browse-" + std::to_string(columns) + ".ov");
    {
        auto writer = benchworkspace::openModel(file);
        const double written = benchtiming::seconds([&] { writeWorkspace(*writer, columns); });
        std::printf("workspace of %d rows x %d columns written in %.1f s\n", kRows, columns, written);
        writer->closeStores();
    }
    Model& model = Model::sharedModel();
    model.openStore(file);
    int status = 0;
    {
        Screen screen;
        status |= scrolling(screen, columns);
        status |= memory(screen, columns);
    }
    {
        BareSelect bare(file, folder.file("wide-" + std::to_string(columns) + ".sqlite"));
        status |= blockFetch(model, bare, columns);
    }
    model.closeStores();
    return status;
}

} // namespace

int main() {
    const benchfiles::ScratchFolder folder("browse-grid");
    foundation::UserDefaults::setStandardPath(folder.file("defaults.json"));
    ui::Environment::shared().documentsFolder = folder.file("");
    // The help tips have been seen: the screen shows none over the grid.
    for (int i = 0; i < 2; ++i)
        Model::incrementTimesSeenHelpKey("browse");
    gfx::fontsAvailable(); // the font table loads before anything is timed
    int status = 0;
    for (int columns : {50, 500})
        status |= run(folder, columns);
    return status;
}
