// Origins, content size, pinned header attributes and the rectangle cache of the Browse grid.
#include "app/SpreadsheetLayout.h"

#include <algorithm>

using ui::IndexPath;
using ui::LayoutAttributesPtr;
using ui::Rect;
using ui::Size;

// Without a delegate every column is zero points wide, so all its origins coincide.
double SpreadsheetLayout::width(uint64_t column) const {
    return delegate_ ? delegate_->width(column, collectionView()) : 0;
}

double SpreadsheetLayout::height(uint64_t row) const {
    return delegate_ ? delegate_->height(row, collectionView()) : 0;
}

// A zero size means stale. A grid whose size really is zero is therefore rebuilt on every call.
Size SpreadsheetLayout::collectionViewContentSize() const {
    if (contentSizeCache_ != Size{})
        return contentSizeCache_;
    ui::CollectionView* view = collectionView();
    // Columns are counted from section 0, the header row, and rows are the sections.
    columnCountCache_ = view ? uint64_t(view->numberOfItemsInSection(0)) : 0;
    rowCountCache_ = view ? uint64_t(view->numberOfSections()) : 0;
    columnOrigins_.clear();
    rowOrigins_.clear();
    columnOrigins_.reserve(columnCountCache_);
    rowOrigins_.reserve(rowCountCache_);
    // Each origin is the running sum of the extents before it. For example, widths 40, 60 and 50
    // give origins 0, 40 and 100 and a content width of 150.
    double x = 0;
    for (uint64_t c = 0; c < columnCountCache_; ++c) {
        columnOrigins_.push_back(x);
        x += width(c);
    }
    double y = 0;
    for (uint64_t r = 0; r < rowCountCache_; ++r) {
        rowOrigins_.push_back(y);
        y += height(r);
    }
    contentSizeCache_ = {x, y};
    return contentSizeCache_;
}

// Extends the origins lazily. With origins {0, 40} and i = 3, it appends 40 + extent(1) and then
// that plus extent(2), and returns the last. Index 0 is always 0 and leaves the vector untouched.
template <class Extent>
double SpreadsheetLayout::origin(std::vector<double>& origins, uint64_t i, Extent extent) {
    if (i == 0)
        return 0;
    if (origins.empty())
        origins.push_back(0);
    while (origins.size() <= i)
        origins.push_back(origins.back() + extent(origins.size() - 1));
    return origins[i];
}

double SpreadsheetLayout::originForColumn(uint64_t i) const {
    return origin(columnOrigins_, i, [this](uint64_t c) { return width(c); });
}

double SpreadsheetLayout::originForRow(uint64_t i) const {
    return origin(rowOrigins_, i, [this](uint64_t r) { return height(r); });
}

// A negative section or item has no attributes.
LayoutAttributesPtr SpreadsheetLayout::layoutAttributesForItemAtIndexPath(IndexPath ip) const {
    if (ip.section < 0 || ip.row < 0)
        return nullptr;
    auto a = std::make_shared<ui::CollectionViewLayoutAttributes>();
    fill(*a, ip);
    return a;
}

// Each pinned header is moved to the content offset, so it follows the scroll along its pinned
// axis. The z-index of 2 for the corner and 1 for the headers keeps them drawn above the body
// cells, which are at 0.
void SpreadsheetLayout::fill(ui::CollectionViewLayoutAttributes& a, IndexPath ip) const {
    const auto s = uint64_t(ip.section), c = uint64_t(ip.row);
    double x = originForColumn(c), y = originForRow(s);
    const double w = width(c), h = height(s);
    ui::Point offset = collectionView() ? collectionView()->contentOffset() : ui::Point{};
    a.indexPath = ip;
    a.zIndex = 0;
    // The corner over the headers, the headers over the body.
    if (s == 0 && c == 0) {
        a.zIndex = 2;
        x = offset.x;
        y = offset.y;
    } else if (s == 0) {
        a.zIndex = 1;
        y = offset.y;
    } else if (c == 0) {
        a.zIndex = 1;
        x = offset.x;
    }
    // Rounding to whole points can widen a frame by up to a point, which is why the search for
    // visible indices keeps a point of slack.
    a.frame = Rect{x, y, w, h}.integral();
}

namespace {

// The indices from 1 whose extents along one axis may meet [low, high], the origins ascending: a
// point of slack on either side for the rounding of frames to whole points.
std::pair<uint64_t, uint64_t> indicesMeeting(const std::vector<double>& origins, uint64_t count, double low,
                                             double high) {
    // Searches only origins that are both counted and already computed.
    const auto end = origins.begin() + std::ptrdiff_t(std::min<uint64_t>(count, origins.size()));
    // Finds the first origin above low − 1, then steps back one to reach the cell that contains
    // low. With origins 0, 40, 100, 150 and low 120, it finds 150 at index 3 and steps back to
    // index 2, which spans 100 to 150.
    auto first = std::upper_bound(origins.begin(), end, low - 1);
    if (first != origins.begin())
        --first;
    // The end index is exclusive: it is the first origin at or past high + 1.
    const auto last = std::lower_bound(first, end, high + 1);
    return {std::max<uint64_t>(1, uint64_t(first - origins.begin())), uint64_t(last - origins.begin())};
}

} // namespace

std::vector<LayoutAttributesPtr>
SpreadsheetLayout::layoutAttributesForElementsInRect(const Rect& rect) const {
    // The same rectangle is answered with the same objects, so they are neither filled again nor
    // rebuilt.
    if (rect == layoutAttributesInRectCache_)
        return layoutAttributesCache_;
    layoutAttributesInRectCache_ = rect;
    // A scroll step answers anew: objects of earlier answers that nobody holds any more are filled
    // again rather than made anew.
    std::vector<LayoutAttributesPtr> spare = std::move(spare_);
    if (spare.empty())
        spare = std::move(layoutAttributesCache_);
    // Only objects that nobody else holds are refilled, so an answer already handed out is never
    // overwritten.
    std::erase_if(spare, [](const LayoutAttributesPtr& a) { return a.use_count() != 1; });
    std::vector<LayoutAttributesPtr> all;
    ui::CollectionView* view = collectionView();
    if (view && rowCountCache_ > 0) {
        // The rows and columns under the rectangle, found among the origins, and the pinned headers.
        originForRow(rowCountCache_ - 1);
        originForColumn(columnCountCache_ > 0 ? columnCountCache_ - 1 : 0);
        const auto [rowLow, rowHigh] = indicesMeeting(rowOrigins_, rowCountCache_, rect.minY(), rect.maxY());
        // Named apart, not bound as a pair: the lambdas below capture them.
        const auto columns = indicesMeeting(columnOrigins_, columnCountCache_, rect.minX(), rect.maxX());
        const auto columnLow = columns.first, columnHigh = columns.second;
        // Takes a spare object or makes one, then fills it. A frame outside the rectangle goes
        // back to the spares.
        auto add = [&](uint64_t s, int item) {
            LayoutAttributesPtr a;
            if (!spare.empty()) {
                a = std::move(spare.back());
                spare.pop_back();
                *a = ui::CollectionViewLayoutAttributes();
            } else {
                a = std::make_shared<ui::CollectionViewLayoutAttributes>();
            }
            fill(*a, {int(s), item});
            if (a->frame.intersects(rect))
                all.push_back(std::move(a));
            else
                spare.push_back(std::move(a));
        };
        // Item 0 is always added because the row numbers are pinned at the left. Sections with no
        // items add nothing.
        auto addSection = [&](uint64_t s) {
            const auto items = uint64_t(view->numberOfItemsInSection(int(s)));
            if (items == 0)
                return;
            add(s, 0);
            for (uint64_t item = columnLow; item < std::min(columnHigh, items); ++item)
                add(s, int(item));
            // Items past the column count of the header row (a row longer than the rest).
            for (uint64_t item = std::max(columnHigh, columnCountCache_); item < items; ++item)
                add(s, int(item));
        };
        // Section 0 is always added because it is pinned at the top, even when the rectangle lies
        // far below it.
        addSection(0);
        // Starts at 1 because section 0 has already been added.
        for (uint64_t s = std::max<uint64_t>(1, rowLow); s < std::min(rowHigh, rowCountCache_); ++s)
            addSection(s);
    }
    layoutAttributesCache_ = std::move(all);
    return layoutAttributesCache_;
}

// The last answer becomes spare_ for the next call to refill. Resetting the cached rectangle makes
// the next request compute a fresh answer.
void SpreadsheetLayout::invalidateLayout() {
    ui::CollectionViewLayout::invalidateLayout();
    spare_ = std::move(layoutAttributesCache_);
    layoutAttributesCache_.clear();
    layoutAttributesInRectCache_ = Rect{};
}

// Zeroing the content size makes the next content-size request recount the rows and columns and
// rebuild both origin lists.
void SpreadsheetLayout::prepareLayout() {
    ui::CollectionViewLayout::prepareLayout();
    ui::CollectionView* view = collectionView();
    if (!view)
        return;
    if (uint64_t(view->numberOfItemsInSection(0)) != columnCountCache_ ||
        uint64_t(view->numberOfSections()) != rowCountCache_)
        contentSizeCache_ = Size{};
}
