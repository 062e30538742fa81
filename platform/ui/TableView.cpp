// Table geometry from row heights, cells made only for the visible rows, reuse, selection and deletion.
#include "platform/ui/TableView.h"

#include "platform/foundation/Tr.h"
#include "platform/ui/Control.h"

#include <algorithm>

namespace ui {

// --- TableViewCell

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect{0, 0, 320, 44}), style_(style), reuseIdentifier_(std::move(reuseIdentifier)),
      content_(View::make(Rect{0, 0, 320, 44})) {
    // The content view resizes with the cell; layoutSubviews then narrows it when an editing
    // control shows.
    setBackgroundColor(Color::white());
    content_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    addSubview(content_);
}

Label& TableViewCell::textLabel() {
    if (!text_) {
        // Made on first use. Inserting at index 0 keeps the label below the other subviews of the
        // content view.
        text_ = std::make_shared<Label>();
        content_->insertSubviewAtIndex(text_, 0);
        placeLabels();
    }
    return *text_;
}

Label& TableViewCell::detailTextLabel() {
    if (!detail_) {
        detail_ = std::make_shared<Label>();
        // Subtitle style uses a small detail font under the title; Value1 right-aligns the detail
        // in its half.
        detail_->setFont(gfx::Font::system(style_ == TableViewCellStyle::Subtitle ? 12 : 17));
        detail_->setTextColor(Color::gray(0.5));
        if (style_ == TableViewCellStyle::Value1)
            detail_->setTextAlignment(gfx::TextAlignment::Right);
        // The index keeps the detail label after the text label when both exist, whichever is made
        // first.
        content_->insertSubviewAtIndex(detail_, text_ ? 1 : 0);
        placeLabels();
    }
    return *detail_;
}

void TableViewCell::setAccessoryType(TableViewCellAccessory a) {
    accessory_ = a;
    setNeedsLayout();
    setNeedsDisplay();
}

void TableViewCell::setSelected(bool selected, bool animated) {
    selected_ = selected;
    // The animated flag is not used; the background changes at once.
    setBackgroundColor(selected ? Color::gray(0.85) : Color::white());
}

void TableViewCell::setEditingControl(TableViewCellEditingStyle style, std::function<void()> action) {
    // The action is replaced on every call, even when the style is unchanged, so a reused cell
    // runs the action for its current row.
    editingAction_ = std::move(action);
    if (style == editingStyle_)
        return;
    editingStyle_ = style;
    if (style == TableViewCellEditingStyle::None) {
        // The button is kept for later reuse; it is only taken out of the cell.
        if (editingButton_)
            editingButton_->removeFromSuperview();
        setNeedsLayout();
        return;
    }
    if (!editingButton_) {
        editingButton_ = std::make_shared<Button>(Rect{}, ButtonType::Custom);
        // The button calls through editingAction_, so it always runs the most recently set action.
        editingButton_->addTarget(TouchUpInside, [this](Control&) {
            if (editingAction_)
                editingAction_();
        });
        editingButton_->layer().setCornerRadius(11);
    }
    bool del = style == TableViewCellEditingStyle::Delete;
    editingButton_->setTitle(del ? "-" : "+");
    editingButton_->setIdentifier(del ? "editingDelete" : "editingInsert");
    editingButton_->setBackgroundColor(del ? Color{1, 0.23, 0.19, 1} : Color{0.3, 0.85, 0.39, 1});
    if (editingButton_->superview() != this)
        addSubview(editingButton_);
    setNeedsLayout();
}

void TableViewCell::layoutSubviews() {
    Rect b = bounds();
    // The 38 points reserve room for the 22-point editing button placed 8 points from the left.
    double lead = editingStyle_ == TableViewCellEditingStyle::None ? 0 : 38;
    if (editingButton_ && lead > 0)
        editingButton_->setFrame({8, b.midY() - 11, 22, 22});
    content_->setFrame({lead, 0, std::max(0.0, b.width() - lead), b.height()});
    placeLabels();
}

// The labels made so far, in the content view as it stands.
void TableViewCell::placeLabels() {
    const Rect b = content_->bounds();
    // An accessory takes the right 35 points, which leaves room for the mark drawn 20 points from
    // the right edge.
    double right = accessory_ == TableViewCellAccessory::None ? 15 : 35;
    double width = std::max(0.0, b.width() - 15 - right);
    // A detail with empty text counts as absent, so the text label then takes the full width or
    // height.
    bool hasDetail = detail_ && !detail_->text().empty();
    switch (style_) {
    case TableViewCellStyle::Default:
        if (text_)
            text_->setFrame({15, 0, width, b.height()});
        if (detail_)
            detail_->setHidden(true);
        break;
    case TableViewCellStyle::Value1:
    case TableViewCellStyle::Value2:
        if (text_)
            text_->setFrame({15, 0, hasDetail ? width / 2 : width, b.height()});
        if (detail_) {
            // In a 320-wide cell with no accessory, width is 290: the text spans x 15 to 160 and
            // the detail x 160 to 305.
            detail_->setFrame({15 + width / 2, 0, width / 2, b.height()});
            detail_->setHidden(!hasDetail);
        }
        break;
    case TableViewCellStyle::Subtitle:
        if (text_)
            text_->setFrame({15, 0, width, hasDetail ? b.height() * 0.6 : b.height()});
        if (detail_) {
            detail_->setFrame({15, b.height() * 0.55, width, b.height() * 0.4});
            detail_->setHidden(!hasDetail);
        }
        break;
    }
}

void TableViewCell::drawRect(gfx::Context& ctx, const Rect& rect) {
    Rect b = bounds();
    ctx.setFillColor(Color::gray(0.8));
    // A half-point separator along the bottom, inset 15 from the left.
    ctx.fillRect({15, b.maxY() - 0.5, b.width() - 15, 0.5});
    if (accessory_ == TableViewCellAccessory::None)
        return;
    // A checkmark takes the tint colour, or black without one; any other accessory is drawn as a
    // grey chevron.
    ctx.setStrokeColor(accessory_ == TableViewCellAccessory::Checkmark ? tintColor().value_or(Color::black())
                                                                       : Color::gray(0.7));
    ctx.setLineWidth(2);
    double x = b.maxX() - 20, y = b.midY();
    if (accessory_ == TableViewCellAccessory::Checkmark)
        ctx.addLines({{x - 6, y}, {x - 2, y + 4}, {x + 5, y - 5}});
    else
        ctx.addLines({{x - 3, y - 6}, {x + 3, y}, {x - 3, y + 6}});
    ctx.strokePath();
}

// --- TableView

TableView::TableView(const Rect& frame, TableViewStyle style)
    : ScrollView(frame), cells_([](const std::string& id) {
          // Any identifier with no registered factory gets Default style cells.
          return std::make_shared<TableViewCell>(TableViewCellStyle::Default, id);
      }) {
    setBackgroundColor(style == TableViewStyle::Grouped ? Color::gray(0.94) : Color::white());
    // A left swipe on a deletable row marks that row; the next layout shows its delete button.
    // Without a delegate, every row the data source can edit counts as deletable.
    swipe_ = std::make_shared<SwipeGestureRecognizer>([this](GestureRecognizer& g) {
        auto ip = indexPathForRowAtPoint(g.locationInView(this));
        if (!ip || !dataSource_ || !dataSource_->canEditRowAtIndexPath(*this, *ip))
            return;
        if (delegate_ &&
            delegate_->editingStyleForRowAtIndexPath(*this, *ip) != TableViewCellEditingStyle::Delete)
            return;
        deleteRow_ = ip;
        setNeedsLayout();
    });
    swipe_->setDirection(SwipeLeft);
    addGestureRecognizer(swipe_);
}

void TableView::setDataSource(TableViewDataSource* d) {
    dataSource_ = d;
    reloadData();
}

void TableView::setTableDelegate(TableViewDelegate* d) {
    delegate_ = d;
    // The same object also becomes the scroll delegate, so it receives the scroll callbacks as
    // well.
    setDelegate(d);
    reloadData();
}

void TableView::setRowHeight(double h) {
    rowHeight_ = h;
    reloadData();
}

void TableView::setTableHeaderView(std::shared_ptr<View> header) {
    if (header_)
        header_->removeFromSuperview();
    header_ = std::move(header);
    if (header_)
        addSubview(header_);
    reloadData();
}

void TableView::setEditing(bool editing, bool animated) {
    editing_ = editing;
    deleteRow_.reset();
    setNeedsLayout();
}

void TableView::registerCellFactory(const std::string& reuseIdentifier, CellFactory factory) {
    cells_.registerFactory(reuseIdentifier, std::move(factory));
}

std::shared_ptr<TableViewCell>
TableView::dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier,
                                             std::optional<IndexPath> indexPath) {
    auto cell = cells_.dequeue(reuseIdentifier, indexPath);
    // The frame keeps its y position and takes the row's height, falling back to rowHeight_ when
    // that height is not positive. layoutIfNeeded places the labels before the data source fills
    // them in.
    double height = indexPath ? rectForRowAtIndexPath(*indexPath).height() : rowHeight_;
    cell->setFrame({0, cell->frame().origin.y, bounds().width(), height > 0 ? height : rowHeight_});
    cell->layoutIfNeeded();
    return cell;
}

// Each section stores its row tops plus one final entry for its bottom, and sections follow one
// another below the header. Negative counts are read as zero, and a negative delegate height means
// rowHeight_. Example: header 50 and two rows of 44 give {50, 94, 138}.
void TableView::rebuildGeometry() {
    rows_.clear();
    double y = header_ ? header_->frame().height() : 0;
    if (header_)
        header_->setFrame({0, 0, bounds().width(), header_->frame().height()});
    int sections = dataSource_ ? std::max(0, dataSource_->numberOfSectionsInTableView(*this)) : 0;
    for (int s = 0; s < sections; ++s) {
        std::vector<double> tops;
        int n = std::max(0, dataSource_->numberOfRowsInSection(*this, s));
        tops.reserve(size_t(n) + 1);
        for (int r = 0; r < n; ++r) {
            tops.push_back(y);
            double h = delegate_ ? delegate_->heightForRowAtIndexPath(*this, {s, r}) : -1;
            y += h >= 0 ? h : rowHeight_;
        }
        tops.push_back(y);
        rows_.push_back(std::move(tops));
    }
    setContentSize({bounds().width(), y});
}

void TableView::reloadData() {
    // Every cell is recycled first, because after new data an index path may name a different row.
    cells_.recycleAll();
    deleteRow_.reset();
    rebuildGeometry();
    // Selections of rows that no longer exist go.
    std::erase_if(selected_,
                  [&](const IndexPath& ip) { return ip.row >= numberOfRowsInSection(ip.section); });
    setNeedsLayout();
}

int TableView::numberOfRowsInSection(int section) const {
    if (section < 0 || size_t(section) >= rows_.size())
        return 0;
    // A section with n rows has n+1 tops.
    return int(rows_[size_t(section)].size()) - 1;
}

Rect TableView::rectForRowAtIndexPath(IndexPath ip) const {
    // Negative or out-of-range rows, and rows in missing sections, give the null rect.
    if (ip.row < 0 || ip.row >= numberOfRowsInSection(ip.section))
        return Rect::null();
    const auto& tops = rows_[size_t(ip.section)];
    return {0, tops[size_t(ip.row)], bounds().width(), tops[size_t(ip.row) + 1] - tops[size_t(ip.row)]};
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) const {
    for (size_t s = 0; s < rows_.size(); ++s) {
        const auto& tops = rows_[s];
        // Empty sections are skipped; a row spans from its top up to, but not including, the next
        // top.
        if (tops.size() < 2 || p.y < tops.front() || p.y >= tops.back())
            continue;
        // upper_bound finds the first top greater than y. With tops {50, 94, 138} and y 94, it
        // finds 138 at index 2, which gives row 1.
        auto it = std::upper_bound(tops.begin(), tops.end(), p.y);
        return IndexPath{int(s), int(it - tops.begin()) - 1};
    }
    return std::nullopt;
}

TableViewCell* TableView::cellForRowAtIndexPath(IndexPath ip) const {
    return cells_.cellAt(ip);
}

std::vector<TableViewCell*> TableView::visibleCells() const {
    return cells_.visibleCells();
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> out;
    for (auto& [ip, cell] : cells_.visible())
        out.push_back(ip);
    return out;
}

size_t TableView::cellCount() const {
    return cells_.cellCount();
}

void TableView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // Geometry is built here when layout comes before any reload; with zero sections, this happens
    // on every pass.
    if (rows_.empty() && dataSource_)
        rebuildGeometry();
    Rect visible = bounds();
    // Rows that scrolled away give their cells back first, so the new rows can reuse them.
    cells_.recycleIf([&](const IndexPath& ip) {
        Rect r = rectForRowAtIndexPath(ip);
        return r.isNull() || !r.intersects(visible);
    });
    for (size_t s = 0; s < rows_.size() && dataSource_; ++s) {
        const auto& tops = rows_[s];
        if (tops.size() < 2)
            continue;
        auto first = std::upper_bound(tops.begin(), tops.end(), visible.minY());
        // The starting row is the one containing visible.minY. The loop stops at the first row
        // whose top reaches visible.maxY.
        size_t r = first == tops.begin() ? 0 : size_t(first - tops.begin()) - 1;
        for (; r + 1 < tops.size() && tops[r] < visible.maxY(); ++r) {
            IndexPath ip{int(s), int(r)};
            Rect rect = rectForRowAtIndexPath(ip);
            // Zero-height rows do not intersect the visible rect and get no cell.
            if (!rect.intersects(visible))
                continue;
            TableViewCell* cell = cells_.cellAt(ip);
            if (!cell) {
                auto made = dataSource_->cellForRowAtIndexPath(*this, ip);
                // A null cell from the data source leaves the row empty; the next layout pass asks
                // again.
                if (!made)
                    continue;
                cell = cells_.show(ip, made);
                // Cells go to index 0 so that the header and the delete button stay above them.
                insertSubviewAtIndex(made, 0);
                // willDisplayCell is sent only when a cell is first shown for a row, not on every
                // pass.
                if (delegate_)
                    delegate_->willDisplayCell(*this, *cell, ip);
            }
            cell->setFrame(rect);
            // Selection and editing state are set again on every pass, so reused cells never keep
            // a previous row's state.
            cell->setSelected(selected_.count(ip) > 0, false);
            TableViewCellEditingStyle style = TableViewCellEditingStyle::None;
            if (editing_ && dataSource_->canEditRowAtIndexPath(*this, ip))
                style = delegate_ ? delegate_->editingStyleForRowAtIndexPath(*this, ip)
                                  : TableViewCellEditingStyle::Delete;
            // A delete control only marks the row so its confirmation button shows; insert commits
            // at once.
            cell->setEditingControl(style, [this, ip, style] {
                if (style == TableViewCellEditingStyle::Delete) {
                    deleteRow_ = ip;
                    setNeedsLayout();
                } else if (style == TableViewCellEditingStyle::Insert && dataSource_) {
                    dataSource_->commitEditingStyle(*this, TableViewCellEditingStyle::Insert, ip);
                }
            });
        }
    }
    // The delete button of a swiped row sits over the cell's right end. Changing subviews asks for
    // layout again, so a pass that finds everything in place must change nothing.
    if (deleteRow_ && rectForRowAtIndexPath(*deleteRow_).isNull())
        deleteRow_.reset();
    // The button is kept for reuse and only removed from the table.
    if (!deleteRow_ && deleteButton_ && deleteButton_->superview())
        deleteButton_->removeFromSuperview();
    if (deleteRow_) {
        Rect r = rectForRowAtIndexPath(*deleteRow_);
        if (!deleteButton_) {
            auto button = std::make_shared<Button>(Rect{}, ButtonType::Custom);
            button->setTitle(foundation::tr("Delete"));
            button->setBackgroundColor(Color{1, 0.23, 0.19, 1});
            button->setIdentifier("deleteConfirmation");
            button->addTarget(TouchUpInside, [this](Control&) {
                if (!deleteRow_ || !dataSource_)
                    return;
                // The row is copied and the mark cleared before the commit, so the data source
                // sees no pending deletion.
                IndexPath ip = *deleteRow_;
                deleteRow_.reset();
                dataSource_->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, ip);
                setNeedsLayout();
            });
            deleteButton_ = button;
        }
        // The button is 82 points wide at the row's right end and as tall as the row.
        deleteButton_->setFrame({r.maxX() - 82, r.origin.y, 82, r.height()});
        if (deleteButton_->superview() != this)
            addSubview(deleteButton_);
    }
}

void TableView::selectRowAtIndexPath(std::optional<IndexPath> ip, bool animated,
                                     TableViewScrollPosition position) {
    // Single selection replaces the old selection; a null path clears every selection, even with
    // multiple selection.
    if (!selectsMultiple() || !ip)
        selected_.clear();
    // Rows past the end are ignored. The table scrolls only when a position is given.
    if (ip && ip->row < numberOfRowsInSection(ip->section)) {
        selected_.insert(*ip);
        if (position != TableViewScrollPosition::None)
            scrollToRowAtIndexPath(*ip, position, animated);
    }
    // Only visible cells are updated here; the others get their state when layout shows them.
    for (auto& [vip, cell] : cells_.visible())
        cell->setSelected(selected_.count(vip) > 0, animated);
}

void TableView::deselectRowAtIndexPath(IndexPath ip, bool animated) {
    selected_.erase(ip);
    if (auto* cell = cellForRowAtIndexPath(ip))
        cell->setSelected(false, animated);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    if (selected_.empty())
        return std::nullopt;
    // Returns the first path in the set's order, which is not necessarily the most recently
    // selected one.
    return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const {
    return {selected_.begin(), selected_.end()};
}

void TableView::scrollToRowAtIndexPath(IndexPath ip, TableViewScrollPosition position, bool animated) {
    Rect r = rectForRowAtIndexPath(ip);
    if (r.isNull())
        return;
    double h = bounds().height();
    Point o = contentOffset();
    // Top, Middle and Bottom align the row and then clamp; None scrolls as little as needed.
    switch (position) {
    case TableViewScrollPosition::Top:
        o.y = r.minY();
        break;
    case TableViewScrollPosition::Middle:
        o.y = r.midY() - h / 2;
        break;
    case TableViewScrollPosition::Bottom:
        o.y = r.maxY() - h;
        break;
    case TableViewScrollPosition::None:
        scrollRectToVisible(r, animated);
        return;
    }
    setContentOffset(clampedOffset(o), animated);
}

// The data source must already reflect the deletion, since reloadData reads it. Example: with
// {0,5} selected, deleting {0,2} and {1,0} moves it to {0,4}; deleting {0,5} itself drops it.
void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, bool animated) {
    // Selections below a deleted row move up with their rows.
    std::set<IndexPath> moved;
    for (IndexPath ip : selected_) {
        bool deleted = false;
        int shift = 0;
        for (const IndexPath& d : indexPaths) {
            if (d == ip)
                deleted = true;
            else if (d.section == ip.section && d.row < ip.row)
                ++shift;
        }
        if (!deleted)
            moved.insert({ip.section, ip.row - shift});
    }
    selected_ = std::move(moved);
    reloadData();
}

// Each inserted path is compared with the selection's new row so far, so paths given in ascending
// order use the new numbering. Example: with {0,3} selected, inserting {0,0} and then {0,4} shifts
// it twice, to {0,5}.
void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, bool animated) {
    std::set<IndexPath> moved;
    for (IndexPath ip : selected_) {
        int shift = 0;
        for (const IndexPath& d : indexPaths)
            if (d.section == ip.section && d.row <= ip.row + shift)
                ++shift;
        moved.insert({ip.section, ip.row + shift});
    }
    selected_ = std::move(moved);
    reloadData();
}

std::vector<MenuAction> TableView::contextMenuActions(Point p) {
    // The view's own menu comes first; the row's Delete appears only when that menu is empty.
    if (auto own = ScrollView::contextMenuActions(p); !own.empty())
        return own;
    // A row that a swipe would offer to delete offers the same on a right-click.
    auto ip = indexPathForRowAtPoint(p);
    if (!ip || !dataSource_ || !dataSource_->canEditRowAtIndexPath(*this, *ip))
        return {};
    if (delegate_ &&
        delegate_->editingStyleForRowAtIndexPath(*this, *ip) != TableViewCellEditingStyle::Delete)
        return {};
    // The action holds only a weak pointer and checks again that the row exists, because the table
    // or its data may change before the item is chosen.
    auto weak = std::weak_ptr<View>(shared_from_this());
    return {{foundation::tr("Delete"), true, [weak, ip = *ip] {
                 auto self = std::static_pointer_cast<TableView>(weak.lock());
                 if (self && self->dataSource_ && ip.section < self->numberOfSections() &&
                     ip.row < self->numberOfRowsInSection(ip.section))
                     self->dataSource_->commitEditingStyle(*self, TableViewCellEditingStyle::Delete, ip);
             }}};
}

void TableView::touchesBegan(const Touches& touches, const Event& event) {
    // Recorded at touch start, so a touch that began while a delete button showed only dismisses
    // it when it ends.
    touchOnDeleteRow_ = deleteRow_.has_value();
}

void TableView::touchesEnded(const Touches& touches, const Event& event) {
    if (touches.empty())
        return;
    // A tap anywhere while a delete button shows only hides it.
    if (touchOnDeleteRow_) {
        deleteRow_.reset();
        setNeedsLayout();
        return;
    }
    auto ip = indexPathForRowAtPoint(touches.front()->locationInView(this));
    if (!ip)
        return;
    // Taking first responder lets later arrow keys reach keyDown.
    if (selectsByKeys_)
        becomeFirstResponder();
    userTapped(*ip);
}

bool TableView::keyDown(const KeyPress& press) {
    if (!selectsByKeys_ || press.modifiers != ModifierNone)
        return false;
    const std::optional<IndexPath> at = indexPathForSelectedRow();
    switch (press.key) {
    case Key::Up:
    case Key::Down: {
        // The row before or after the selected one, across sections; with none selected, the first.
        std::vector<IndexPath> all;
        for (int s = 0; s < numberOfSections(); ++s)
            for (int r = 0; r < numberOfRowsInSection(s); ++r)
                all.push_back({s, r});
        // With no rows at all, an arrow key is still consumed.
        if (all.empty())
            return true;
        // Up on the first row or Down on the last keeps the selection. With no selection, or a
        // selection not found, the first row is chosen.
        auto it = at ? std::find(all.begin(), all.end(), *at) : all.end();
        IndexPath to = all.front();
        if (it != all.end()) {
            if (press.key == Key::Up && it != all.begin())
                to = *std::prev(it);
            else if (press.key == Key::Down && std::next(it) != all.end())
                to = *std::next(it);
            else
                to = *it;
        }
        selectRowAtIndexPath(to, false, TableViewScrollPosition::None);
        scrollToRowAtIndexPath(to, TableViewScrollPosition::None, false);
        return true;
    }
    case Key::Return:
        // Return reports the selected row to the delegate without changing the selection.
        if (!at || !delegate_)
            return false;
        delegate_->didSelectRowAtIndexPath(*this, *at);
        return true;
    case Key::Delete:
    case Key::Backspace:
        // These are the same conditions the swipe and the context menu use.
        if (!at || !dataSource_ || !dataSource_->canEditRowAtIndexPath(*this, *at) ||
            (delegate_ &&
             delegate_->editingStyleForRowAtIndexPath(*this, *at) != TableViewCellEditingStyle::Delete))
            return false;
        dataSource_->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, *at);
        return true;
    default:
        return false;
    }
}

void TableView::userTapped(IndexPath ip) {
    // Taps are ignored while selection is off, or while editing unless multiple selection during
    // editing is allowed.
    if (!allowsSelection_ || (editing_ && !allowsMultipleDuringEditing_))
        return;
    // With multiple selection, tapping a selected row deselects it.
    if (selectsMultiple() && selected_.count(ip)) {
        deselectRowAtIndexPath(ip, false);
        if (delegate_)
            delegate_->didDeselectRowAtIndexPath(*this, ip);
        return;
    }
    // The old selection is read first, so that single selection can report its deselection after
    // the new row replaces it.
    auto previous = indexPathForSelectedRow();
    selectRowAtIndexPath(ip, false, TableViewScrollPosition::None);
    if (!selectsMultiple() && previous && *previous != ip && delegate_)
        delegate_->didDeselectRowAtIndexPath(*this, *previous);
    if (delegate_)
        delegate_->didSelectRowAtIndexPath(*this, ip);
}

} // namespace ui
