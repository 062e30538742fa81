// Collection layout passes, cell reuse for the visible rect, zIndex order, and the flow layout.
#include "platform/ui/CollectionView.h"

#include "platform/foundation/Dispatch.h"

#include <algorithm>

namespace ui {

// A layout that is not attached to a view does nothing here. The base only reaches the view's
// markNeedsPrepare, which marks a prepare and, outside a layout pass, asks for layout.
void CollectionViewLayout::invalidateLayout() {
    if (collectionView_)
        collectionView_->markNeedsPrepare();
}

void CollectionViewCell::applyLayoutAttributes(const CollectionViewLayoutAttributes& a) {
    // The frame is always applied. Alpha and hidden are only set when they differ, so unchanged
    // attributes cause no setter calls.
    setFrame(a.frame);
    if (alpha() != a.alpha)
        setAlpha(a.alpha);
    if (isHidden() != a.hidden)
        setHidden(a.hidden);
}

// --- flow layout

void CollectionViewFlowLayout::prepareLayout() {
    // Cleared before the view check, so a layout with no view answers no items, while contentSize_
    // keeps its last value.
    frames_.clear();
    CollectionView* view = collectionView();
    if (!view)
        return;
    CollectionViewDelegate* delegate = view->collectionDelegate();
    const bool horizontal = scrollDirection == ScrollDirection::Horizontal;
    // Worked in line coordinates: "along" runs down a line's items, "across" from one line to the next.
    // A row of a vertical layout runs along x; a column of a horizontal one along y.
    const Size bounds = view->bounds().size;
    // The room a line has: the width for vertical rows, the height for horizontal columns.
    const double extent = horizontal ? bounds.height : bounds.width;
    auto along = [&](Size s) { return horizontal ? s.height : s.width; };
    auto across = [&](Size s) { return horizontal ? s.width : s.height; };
    double position = 0; // where the next section starts, across the lines
    // Each section starts where the previous one ended; position grows by the top inset, each
    // line's thickness with spacing between lines, then the bottom inset.
    for (int s = 0; s < view->numberOfSections(); ++s) {
        EdgeInsets inset = sectionInset;
        if (delegate)
            if (auto answered = delegate->insetForSectionAtIndex(*view, *this, s))
                inset = *answered;
        // Items on a line sit between alongStart and alongEnd. For example, width 320 with left
        // and right insets of 10 gives 10 to 310.
        const double alongStart = horizontal ? inset.top : inset.left;
        const double alongEnd = extent - (horizontal ? inset.bottom : inset.right);
        position += horizontal ? inset.left : inset.top;
        std::vector<Rect> frames;
        std::vector<size_t> line; // indices of the items on the line being filled
        double cursor = alongStart, thickness = 0;
        bool anyLine = false;
        // Items of one line are centred on the line's thickness.
        auto closeLine = [&] {
            for (size_t i : line) {
                Rect& f = frames[i];
                // Centring on the thickest item: a 40-high item on a 60-thick row moves down 10.
                const double offset = (thickness - across(f.size)) / 2;
                if (horizontal)
                    f.origin.x += offset;
                else
                    f.origin.y += offset;
            }
            position += thickness;
            line.clear();
            cursor = alongStart;
            thickness = 0;
        };
        const int n = view->numberOfItemsInSection(s);
        for (int i = 0; i < n; ++i) {
            Size size = itemSize;
            if (delegate)
                if (auto answered = delegate->sizeForItemAtIndexPath(*view, *this, {s, i}))
                    size = *answered;
            // An item wraps only if the line already has one, so an item longer than the line
            // still gets a line of its own and runs past alongEnd. With 10..310, 50-wide items and
            // spacing 10, the cursor goes 10, 70, 130, 190, 250; at 310, 310+50 > 310, so the
            // sixth item wraps.
            if (!line.empty() && cursor + along(size) > alongEnd) {
                closeLine();
                // Line spacing goes only between lines of one section, never after its last line.
                position += minimumLineSpacing;
            }
            // A section with no items adds only its insets to position.
            anyLine = true;
            // The across coordinate is the line's start for now; closeLine moves it to centre the
            // item.
            frames.push_back(horizontal ? Rect{position, cursor, size.width, size.height}
                                        : Rect{cursor, position, size.width, size.height});
            line.push_back(frames.size() - 1);
            // The cursor carries the spacing after each item, so the fit test above counts the gap
            // before the next item but not after it.
            cursor += along(size) + minimumInteritemSpacing;
            thickness = std::max(thickness, across(size));
        }
        // The last line is closed without line spacing; the section's end inset follows.
        if (anyLine)
            closeLine();
        position += horizontal ? inset.right : inset.bottom;
        frames_.push_back(std::move(frames));
    }
    // The view's full size across the lines, and the accumulated position in the scrolling
    // direction.
    contentSize_ = horizontal ? Size{position, bounds.height} : Size{bounds.width, position};
}

std::vector<LayoutAttributesPtr>
CollectionViewFlowLayout::layoutAttributesForElementsInRect(const Rect& rect) const {
    std::vector<LayoutAttributesPtr> out;
    // A scan of every frame, so the result comes in section order, then item order, with a new
    // attributes object for each hit.
    for (size_t s = 0; s < frames_.size(); ++s)
        for (size_t i = 0; i < frames_[s].size(); ++i)
            if (frames_[s][i].intersects(rect))
                out.push_back(layoutAttributesForItemAtIndexPath({int(s), int(i)}));
    return out;
}

LayoutAttributesPtr CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(IndexPath ip) const {
    // Negative or out-of-range paths, including any before the first prepare, answer nullptr;
    // callers check for it.
    if (ip.section < 0 || size_t(ip.section) >= frames_.size() || ip.row < 0 ||
        size_t(ip.row) >= frames_[size_t(ip.section)].size())
        return nullptr;
    // Only indexPath and frame are filled; zIndex, alpha and hidden keep the defaults of whatever
    // class makeLayoutAttributes returns.
    auto a = makeLayoutAttributes();
    a->indexPath = ip;
    a->frame = frames_[size_t(ip.section)][size_t(ip.row)];
    return a;
}

// --- CollectionView

CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout)
    : ScrollView(frame),
      cells_([](const std::string& id) { return std::make_shared<CollectionViewCell>(id); }) {
    // A null layout becomes a flow layout; see setCollectionViewLayout.
    setCollectionViewLayout(std::move(layout));
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout) {
    // The old layout is detached, so its later invalidateLayout no longer reaches this view.
    if (layout_)
        layout_->collectionView_ = nullptr;
    layout_ = layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>();
    layout_->collectionView_ = this;
    // The new layout is prepared at the next layout pass.
    invalidateLayout();
}

void CollectionView::setDataSource(CollectionViewDataSource* d) {
    dataSource_ = d;
    // A new data source drops every shown cell and the selection.
    reloadData();
}

void CollectionView::setCollectionDelegate(CollectionViewDelegate* d) {
    delegate_ = d;
    // The same object also serves as the scroll view's delegate.
    setDelegate(d);
}

void CollectionView::registerCellFactory(const std::string& reuseIdentifier, CellFactory factory) {
    cells_.registerFactory(reuseIdentifier, std::move(factory));
}

std::shared_ptr<CollectionViewCell>
CollectionView::dequeueReusableCellWithReuseIdentifier(const std::string& id, IndexPath ip) {
    auto cell = cells_.dequeue(id, ip);
    // The frame is applied at once when the layout knows the item; before the first prepare, it
    // does not.
    if (auto a = layout_->layoutAttributesForItemAtIndexPath(ip))
        cell->applyLayoutAttributes(*a);
    return cell;
}

int CollectionView::numberOfSections() const {
    // A negative count from the data source counts as 0. The const_cast exists because the data
    // source takes a mutable view.
    return dataSource_
               ? std::max(0,
                          dataSource_->numberOfSectionsInCollectionView(const_cast<CollectionView&>(*this)))
               : 0;
}

int CollectionView::numberOfItemsInSection(int section) const {
    // This asks the data source for the section count again on every call.
    if (!dataSource_ || section < 0 || section >= numberOfSections())
        return 0;
    return std::max(0, dataSource_->numberOfItemsInSection(const_cast<CollectionView&>(*this), section));
}

void CollectionView::markNeedsPrepare() {
    needsPrepare_ = true;
    // Inside a layout pass the prepare follows in this same pass.
    if (!inLayout_)
        setNeedsLayout();
}

void CollectionView::invalidateLayout() {
    // The layout is told first, so it can drop its caches before the prepare.
    layout_->invalidateLayout();
    // A layout whose override forgets the base still gets its prepare.
    markNeedsPrepare();
}

void CollectionView::reloadData() {
    // Every cell returns to the pool and the selection is cleared; cells are made again at the
    // next pass.
    cells_.recycleAll();
    selected_.clear();
    invalidateLayout();
}

void CollectionView::performBatchUpdates(const std::function<void()>& updates,
                                         std::function<void(bool)> completion) {
    // The data source changes first, then everything reloads and lays out right away. The
    // completion always gets true, and it runs only after this call has returned.
    if (updates)
        updates();
    reloadData();
    layoutIfNeeded();
    if (completion)
        dispatch::mainQueue().async([completion = std::move(completion)] { completion(true); });
}

void CollectionView::deleteItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths) {
    // Only the cells at these paths are recycled; shown cells at other paths keep their paths
    // until the next pass, which asks the data source again.
    for (const auto& ip : indexPaths)
        cells_.recycle(ip);
    invalidateLayout();
}

void CollectionView::layoutSubviews() {
    ScrollView::layoutSubviews();
    Rect b = bounds();
    // A new prepare happens on a bounds change only when the layout accepts it.
    if (b != lastBounds_ && layout_->shouldInvalidateLayoutForBoundsChange(b)) {
        // With inLayout_ set, markNeedsPrepare skips setNeedsLayout; the prepare below runs in
        // this pass.
        inLayout_ = true;
        invalidateLayout();
        inLayout_ = false;
    }
    lastBounds_ = b;
    if (needsPrepare_) {
        // Cleared before prepareLayout, so a prepare that invalidates again gets another pass.
        needsPrepare_ = false;
        layout_->prepareLayout();
        Size content = layout_->collectionViewContentSize();
        if (content != contentSize())
            setContentSize(content);
    }
    // Without a data source, the layout is still prepared, but no cells are made.
    if (!dataSource_)
        return;
    // A layout may answer more than the rect (one answers every item): cells only for what shows.
    auto attrs = layout_->layoutAttributesForElementsInRect(b);
    // Null attributes are dropped along with frames that miss the bounds.
    std::erase_if(attrs, [&](const LayoutAttributesPtr& a) { return !a || !a->frame.intersects(b); });
    // Lower zIndex comes first; stable, so equal zIndex keeps the layout's order.
    std::stable_sort(attrs.begin(), attrs.end(),
                     [](const auto& x, const auto& y) { return x->zIndex < y->zIndex; });
    std::set<IndexPath> wanted;
    for (const auto& a : attrs)
        wanted.insert(a->indexPath);
    // Cells whose paths are no longer wanted go back to the pool.
    cells_.recycleIf([&](const IndexPath& ip) { return !wanted.count(ip); });
    std::vector<View*> order;
    for (const auto& a : attrs) {
        CollectionViewCell* cell = cells_.cellAt(a->indexPath);
        // A cell is asked for only for paths without one. If the data source answers null, that
        // item is skipped this pass and asked for again at the next.
        if (!cell) {
            auto made = dataSource_->cellForItemAtIndexPath(*this, a->indexPath);
            if (!made)
                continue;
            cell = cells_.show(a->indexPath, made);
            addSubview(made);
        }
        cell->applyLayoutAttributes(*a);
        // Selection comes from selected_, so a tap shows up at the next pass.
        cell->setSelected(selected_.count(a->indexPath) > 0);
        order.push_back(cell);
    }
    // Cells in zIndex order; reordering only when it differs, since it asks for layout again.
    std::vector<View*> current;
    for (const auto& sub : subviews())
        if (dynamic_cast<CollectionViewCell*>(sub.get()))
            current.push_back(sub.get());
    // Bringing each cell to the front in ascending zIndex leaves the highest on top and every cell
    // above other subviews.
    if (current != order)
        for (View* v : order)
            bringSubviewToFront(v);
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point p) const {
    // A 1×1 rect at the point. With `>=`, ties in zIndex go to the later attributes.
    auto attrs = layout_->layoutAttributesForElementsInRect({p.x, p.y, 1, 1});
    LayoutAttributesPtr best;
    for (const auto& a : attrs)
        if (a && !a->hidden && a->frame.contains(p) && (!best || a->zIndex >= best->zIndex))
            best = a;
    if (!best)
        return std::nullopt;
    return best->indexPath;
}

CollectionViewCell* CollectionView::cellForItemAtIndexPath(IndexPath ip) const {
    // Only shown cells; pooled cells are not found.
    return cells_.cellAt(ip);
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell* cell) const {
    // A linear search of the shown cells.
    for (const auto& [ip, shown] : cells_.visible())
        if (shown.get() == cell)
            return ip;
    return std::nullopt;
}

std::vector<CollectionViewCell*> CollectionView::visibleCells() const {
    return cells_.visibleCells();
}

size_t CollectionView::cellCount() const {
    return cells_.cellCount();
}

void CollectionView::scrollToItemAtIndexPath(IndexPath ip, bool animated) {
    // A pending prepare runs first, so the item's frame reflects the current data.
    if (needsPrepare_)
        layoutIfNeeded();
    // An unknown path does nothing.
    if (auto a = layout_->layoutAttributesForItemAtIndexPath(ip))
        scrollRectToVisible(a->frame, animated);
}

void CollectionView::touchesEnded(const Touches& touches, const Event& event) {
    if (touches.empty())
        return;
    // Only the first touch picks the item.
    auto ip = indexPathForItemAtPoint(touches.front()->locationInView(this));
    if (!ip)
        return;
    // A veto leaves the selection unchanged and sends no didSelect.
    if (delegate_ && !delegate_->shouldSelectItemAtIndexPath(*this, *ip))
        return;
    // Single selection: a tap replaces whatever was selected.
    selected_ = {*ip};
    // The cells' selected state is updated at the next layout pass.
    setNeedsLayout();
    if (delegate_)
        delegate_->didSelectItemAtIndexPath(*this, *ip);
}

} // namespace ui
