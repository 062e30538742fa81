// The Browse grid on a 100,000-row workspace (50 columns; 500 with "--wide", several GB written):
// 1. One scroll step: the layout's invalidation, the attributes of the cells in view, those cells laid
//    out and rendered into a window-sized image, the cells filled from the results controller's first
//    10,000 cells; against drawing the same visible cells as plain rectangles and texts with the
//    drawing context alone (target: at most 2x; 60 frames/s or more is the aim).
// 2. The results controller's fetch of the first 10,000 cells in (rowNum, colNum) order against a
//    SELECT of the same rows (every column read) from a wide SQLite table of the same data (target: at
//    most 1.5x), also with a row set keeping every other row (its computation timed apart).
// The workspace is written once per run, through Model::addRow's bulk row insert, without sync.
#include "app/BrowseGridCells.h"
#include "app/SpreadsheetLayout.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorkspace.h"
#include "bench/ScratchFolder.h"
#include "bench/WideTable.h"
#include "platform/graphics/Output.h"
#include "platform/host/HeadlessHost.h"
#include "platform/store/FetchedResultsController.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using benchtiming::medianSeconds;
using namespace ui;

constexpr int kRows = 100000;
constexpr int kLimit = 10000;
constexpr gfx::Size kWindow{1024, 768};
constexpr int kSteps = 32; // one window height (and width, on a wide grid) in steps
constexpr int kRuns = 7;
constexpr int kFetchRuns = 31;
const Color kBorder{0.8, 0.8, 0.8, 1}, kOrange{1.0, 0.8, 0.4, 1};

std::string cellText(int row, int col) {
    switch (col % 3) {
    case 0:
        return std::to_string(row * 7 % 1000) + "." + std::to_string(col);
    case 1:
        return row % 2 ? "kept" : "dropped"; // column 1 keeps every other row under the filter below
    default:
        return "category " + std::to_string(row % 17);
    }
}

void writeWorkspace(Model& m, int columns) {
    benchworkspace::writeRows(m, benchworkspace::numberedNames(columns), kRows, [columns](int64_t r) {
        std::vector<std::string> data(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c)
            data[size_t(c)] = cellText(int(r), c);
        return data;
    });
}

store::FetchRequest browseRequest(const std::optional<std::vector<int64_t>>& rows) {
    store::FetchRequest r;
    r.entity = Cell::entityName;
    r.sortDescriptors = {{"rowNum", true}, {"colNum", true}};
    r.fetchLimit = kLimit;
    if (rows) {
        r.predicate = "\"rowNum\" IN (SELECT value FROM json_each(?))";
        r.arguments = {store::Value(store::jsonIntegers(*rows))};
    }
    return r;
}

// --- the grid as the Browse screen shows it while browsing

struct Grid : CollectionViewDataSource, SpreadsheetLayoutDelegate {
    std::vector<std::string> names;
    store::FetchedResultsController* cells = nullptr;
    double width(uint64_t column, CollectionView*) override { return column == 0 ? 50 : 150; }
    double height(uint64_t row, CollectionView*) override { return row == 0 ? 50 : 40; }
    int numberOfSectionsInCollectionView(CollectionView&) override { return int(cells->sectionCount()) + 1; }
    int numberOfItemsInSection(CollectionView&, int s) override {
        return s == 0 ? int(names.size()) + 1 : int(cells->objectCount(size_t(s - 1))) + 1;
    }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& view, IndexPath ip) override {
        const int s = ip.section, c = ip.row;
        std::shared_ptr<CollectionViewCell> cell;
        if (c == 0) {
            auto row = std::static_pointer_cast<RowHeaderCell>(
                view.dequeueReusableCellWithReuseIdentifier("RowHeader", ip));
            row->label().setText(s == 0 ? "" : cells->sectionName(size_t(s - 1)));
            cell = row;
        } else if (s == 0) {
            auto head = std::static_pointer_cast<ColHeaderCell>(
                view.dequeueReusableCellWithReuseIdentifier("ColHeader", ip));
            head->label().setText(names[size_t(c - 1)]);
            head->button().setTag(c - 1);
            cell = head;
        } else {
            auto data = std::static_pointer_cast<RowHeaderCell>(
                view.dequeueReusableCellWithReuseIdentifier("Data", ip));
            data->label().setText(cells->objectAt<Cell>(size_t(c - 1), size_t(s - 1))->data());
            cell = data;
        }
        cell->layer().setBorderColor(kBorder);
        cell->layer().setBorderWidth(2);
        return cell;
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

std::vector<PlainCell> visiblePlainCells(const Rect& b, const std::vector<double>& xs,
                                         const std::vector<double>& ys, const Grid& grid) {
    std::vector<PlainCell> out;
    const auto& fetched = *grid.cells;
    for (size_t s = 0; s < ys.size(); ++s) {
        const double h = s == 0 ? 50 : 40;
        const double y = s == 0 ? b.minY() : ys[s];
        if (y >= b.maxY() || y + h <= b.minY())
            continue;
        const size_t items = s == 0 ? grid.names.size() + 1 : fetched.objectCount(s - 1) + 1;
        for (size_t c = 0; c < items && c < xs.size(); ++c) {
            const double w = c == 0 ? 50 : 150;
            const double x = c == 0 ? b.minX() : xs[c];
            if (x >= b.maxX() || x + w <= b.minX())
                continue;
            PlainCell cell{{x, y, w, h},
                           Color::white(),
                           "",
                           gfx::Font::system(12),
                           gfx::TextAlignment::Left,
                           8,
                           int(s == 0) + int(c == 0)};
            if (c == 0) {
                cell.background = Color::gray(0.9);
                cell.text = s == 0 ? "" : fetched.sectionName(s - 1);
                cell.font = gfx::Font::system(11);
                cell.alignment = gfx::TextAlignment::Center;
                cell.margin = 3;
            } else if (s == 0) {
                cell.background = kOrange;
                cell.text = grid.names[c - 1];
                cell.font = gfx::Font::boldSystem(12);
                cell.alignment = gfx::TextAlignment::Center;
            } else {
                cell.text = fetched.objectAt<Cell>(c - 1, s - 1)->data();
            }
            out.push_back(std::move(cell));
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const PlainCell& a, const PlainCell& z) { return a.z < z.z; });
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

int scrollStep(Model& model, int columns) {
    model.managedObjectContext()->reset();
    store::FetchedResultsController cells(browseRequest(std::nullopt), model.managedObjectContext(),
                                          "rowNum");
    if (auto error = cells.performFetch()) {
        std::fprintf(stderr, "fetch failed: %s\n", error->description().c_str());
        return 1;
    }
    host::HeadlessHost host(kWindow);
    Grid grid;
    for (const auto& column : model.columns())
        grid.names.push_back(column->name());
    grid.cells = &cells;
    auto layout = std::make_shared<SpreadsheetLayout>();
    layout->setDelegate(&grid);
    auto view = std::make_shared<CollectionView>(Rect{0, 0, kWindow.width, kWindow.height}, layout);
    view->setBackgroundColor(Color::white());
    view->registerCellFactory("RowHeader",
                              [](const std::string& id) { return std::make_shared<RowHeaderCell>(id); });
    view->registerCellFactory("Data",
                              [](const std::string& id) { return std::make_shared<RowHeaderCell>(id); });
    view->registerCellFactory("ColHeader",
                              [](const std::string& id) { return std::make_shared<ColHeaderCell>(id); });
    host.window().addSubview(view);
    view->setDataSource(&grid);
    host.drain();
    const Size content = view->contentSize();
    // Down by one window height, and across by one width where the grid is wide enough.
    auto offsetAt = [&](int step) {
        return Point{
            std::min(step * kWindow.width / kSteps, std::max(0.0, content.width - kWindow.width)),
            std::min(step * kWindow.height / kSteps, std::max(0.0, content.height - kWindow.height))};
    };
    const auto xs = layout->columnOrigins();
    const auto ys = layout->rowOrigins();
    size_t attributes = 0;

    auto ours = [&] {
        for (int step = 1; step <= kSteps; ++step) {
            view->setContentOffset(offsetAt(step));
            host.drain();
            attributes = layout->layoutAttributesCache().size();
            gfx::BitmapContext bitmap(int(kWindow.width), int(kWindow.height), 1, Color::white());
            host.window().layer().renderInContext(bitmap.context());
        }
        view->setContentOffset({0, 0});
        host.drain();
    };
    auto bare = [&] {
        for (int step = 1; step <= kSteps; ++step) {
            Point o = offsetAt(step);
            Rect b{o.x, o.y, kWindow.width, kWindow.height};
            gfx::BitmapContext bitmap(int(kWindow.width), int(kWindow.height), 1, Color::white());
            gfx::Context& ctx = bitmap.context();
            ctx.translateCTM(-b.minX(), -b.minY());
            for (const auto& cell : visiblePlainCells(b, xs, ys, grid))
                drawPlain(ctx, cell);
        }
    };
    ours();
    bare();
    const auto t = medianSeconds(kRuns, {ours, bare});
    const double ratio = t[0] / t[1];
    std::printf("scroll step of the Browse grid (%d columns, %zu cells fetched in %zu rows, %zu attributes a "
                "step, %zu cells held, %d steps)\n",
                columns, cells.fetchedObjects().size(), cells.sectionCount(), attributes, view->cellCount(),
                kSteps);
    std::printf("  grid: %.2f ms a step (%.0f frames/s; aim 60 or more)\n", t[0] * 1000 / kSteps,
                kSteps / t[0]);
    std::printf("  drawing context alone: %.2f ms a step (%.0f frames/s)\n", t[1] * 1000 / kSteps,
                kSteps / t[1]);
    std::printf("  ratio %.2f (target <= 2)\n", ratio);
    return ratio <= 2 ? 0 : 1;
}

// The baseline: the same rows of a wide SQLite table of the same data (a text column per column),
// as many rows as the fetch's cells fill, every column read.
struct BareSelect {
    sqlite3* db = nullptr;
    sqlite3_stmt* all = nullptr;
    sqlite3_stmt* some = nullptr;
    int columns = 0;
    BareSelect(const std::string& file, const std::string& wide, int columnCount) : columns(columnCount) {
        const std::string select = benchwide::makeWideTable(file, wide);
        sqlite3_open_v2(wide.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        const std::string order = " ORDER BY \"rowNum\" LIMIT " + std::to_string(kLimit / columnCount);
        sqlite3_prepare_v2(db, (select + order).c_str(), -1, &all, nullptr);
        sqlite3_prepare_v2(db,
                           (select + " WHERE \"rowNum\" IN (SELECT value FROM json_each(?))" + order).c_str(),
                           -1, &some, nullptr);
    }
    ~BareSelect() {
        sqlite3_finalize(all);
        sqlite3_finalize(some);
        sqlite3_close(db);
    }
    // Reads every column of every row, as a fetch must; answers the cell count.
    size_t run(sqlite3_stmt* s) {
        size_t n = 0;
        int64_t sum = 0;
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int k = 0; k < columns; ++k) {
                sum += sqlite3_column_bytes(s, k) + (sqlite3_column_text(s, k) ? 1 : 0);
                ++n;
            }
        sqlite3_reset(s);
        sink = sum;
        return n;
    }
    volatile int64_t sink = 0;
};

int fetch(Model& model, const std::string& file, const std::string& wide, int columns) {
    auto context = model.managedObjectContext();
    context->reset();
    BareSelect bare(file, wide, columns);
    size_t fetched = 0, selected = 0;
    auto controller = [&](const std::optional<std::vector<int64_t>>& rows) {
        store::FetchedResultsController c(browseRequest(rows), context, "rowNum");
        if (c.performFetch())
            std::fprintf(stderr, "fetch failed\n");
        fetched = c.fetchedObjects().size();
    };
    // Every other row: column 1 reads "kept" in the odd rows.
    std::optional<std::vector<int64_t>> rows;
    const int64_t num = model.columns()[1]->num();
    std::map<int64_t, WhereClauseObj> wheres{{num, WhereClauseObj(num, FilterEqual, "kept")}};
    const double setSeconds = benchtiming::seconds([&] { rows = model.rowsWhere(wheres); });
    const std::string json = store::jsonIntegers(*rows);

    controller(std::nullopt);
    sqlite3_bind_text(bare.some, 1, json.data(), int(json.size()), SQLITE_STATIC);
    // Each pair in turn, round after round.
    auto t = medianSeconds(kFetchRuns,
                           {[&] { controller(std::nullopt); }, [&] { selected = bare.run(bare.all); }});
    const auto filtered =
        medianSeconds(kFetchRuns, {[&] { controller(rows); }, [&] { selected = bare.run(bare.some); }});
    t.insert(t.end(), filtered.begin(), filtered.end());
    const double all = t[0] / t[1], some = t[2] / t[3];
    std::printf("results controller fetch of the first %zu cells (%zu read from the wide table)\n", fetched,
                selected);
    std::printf("  every row: %.2f ms; wide table SELECT %.2f ms; ratio %.2f (target <= 1.5)\n", t[0] * 1000,
                t[1] * 1000, all);
    std::printf(
        "  every other row (%zu rows; the row set computed in %.1f ms): %.2f ms; wide table SELECT %.2f ms; "
        "ratio %.2f (target <= 1.5)\n",
        rows->size(), setSeconds * 1000, t[2] * 1000, t[3] * 1000, some);
    return all <= 1.5 && some <= 1.5 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const bool wide = argc > 1 && std::strcmp(argv[1], "--wide") == 0;
    const int columns = wide ? 500 : 50;
    const benchfiles::ScratchFolder folder("browse-grid");
    const std::string file = folder.file("browse.ov");
    gfx::fontsAvailable(); // the font table loads before anything is timed
    auto model = benchworkspace::openModel(file);
    const double written = benchtiming::seconds([&] { writeWorkspace(*model, columns); });
    std::printf("workspace of %d rows x %d columns written in %.1f s\n", kRows, columns, written);
    int status = scrollStep(*model, columns);
    status |= fetch(*model, file, folder.file("wide.sqlite"), columns);
    return status;
}
