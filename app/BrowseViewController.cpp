// The Browse screen: its layout, the refresh, the grid's data source and editing, edit mode with the
// background recomputation of edited columns, rows and columns added, the filter, the help tip, the
// keyboard room, the export, and the hidden row table with its header strip.
#include "app/BrowseViewController.h"
#include "app/BrowseCell.h"

#include "app/BrowseExport.h"
#include "app/HelpTip.h"
#include "app/StatusLine.h"
#include "common/PointerWording.h"
#include "common/SaveFiles.h"
#include "common/ShareAlerts.h"
#include "common/WhereColumnViewController.h"
#include "import/CHCSVWriter.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileWriting.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"
#include "platform/ui/Environment.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <utility>

using foundation::tr;
using ui::Color;
using ui::IndexPath;
using ui::Rect;

namespace {

constexpr const char* kBrowseHelpKey = "browse";
constexpr double kLabelHeight = 22;

// A background Model of its own on the shared coordinator, for one task on one worker.
struct TaskModel {
    Model model;
    explicit TaskModel(const std::shared_ptr<store::Coordinator>& coordinator) {
        model.setPersistentStoreCoordinator(coordinator);
        model.setManagedObjectContext(std::make_shared<store::Context>(coordinator));
    }
};

} // namespace

BrowseViewController::BrowseViewController(host::Launcher& launcher, host::MailService& mail)
    : launcher_(launcher), mail_(mail) {
    registerWhereScreens();
    registerSegue("where", [] {
        auto root = ui::ControllerRegistry::shared().instantiateViewControllerWithIdentifier("WhereColumn");
        // Without a registered "WhereColumn" screen the factory gives an empty pointer, so no
        // popover is made.
        if (!root)
            return ui::ViewController::Ptr();
        auto nav = std::make_shared<ui::NavigationController>(root);
        nav->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
        return std::static_pointer_cast<ui::ViewController>(nav);
    });
}

// The help tip, when one is up, may sit outside this controller's view, so it is taken out of
// whatever view holds it.
BrowseViewController::~BrowseViewController() {
    if (ptv_)
        ptv_->removeFromSuperview();
}

// --- Layout and loading

void BrowseViewController::loadView() {
    // Everything is built in code: two status labels, the grid with its two scroll bars, and the
    // hidden row table with its header strip.
    ui::ViewController::loadView();
    auto& root = view();
    const double w = root.bounds().width(), h = root.bounds().height();
    auto makeLabel = [w](const char* identifier, double y) {
        auto label = std::make_shared<ui::Label>(Rect{10, y, w - 20, kLabelHeight});
        label->setIdentifier(identifier);
        label->setFont(gfx::Font::system(13));
        label->setTextColor(Color::gray(0.35));
        label->setTextAlignment(gfx::TextAlignment::Center);
        label->setAutoresizingMask(ui::FlexibleWidth);
        return label;
    };
    // The file label sits at y 0 and the filter label at y 22, so with a label height of 22 the
    // grid starts at 2 × 22 + 2 = 46.
    labelFileInfo_ = makeLabel("labelFileInfo", 0);
    labelFilter_ = makeLabel("labelFilter", kLabelHeight);
    const double top = 2 * kLabelHeight + 2;

    layout_ = std::make_shared<SpreadsheetLayout>();
    layout_->setDelegate(this);
    // Scroll bars at the right and the bottom, beside the grid rather than over its last column and row.
    const double bar = ui::ScrollBar::kThickness;
    // The grid is one scroll-bar thickness narrower and shorter than the room left below the
    // labels, which leaves the strips the bars take up.
    grid_ = std::make_shared<BrowseGrid>(Rect{0, top, w - bar, h - top - bar}, layout_);
    // Key presses in the grid go to gridKey; the context menu is the menu of the item under the
    // point, or empty where no item is.
    grid_->onKey = [this](const ui::KeyPress& press) { return gridKey(press); };
    grid_->setContextMenuProvider([this](ui::Point p) {
        const auto ip = grid_->indexPathForItemAtPoint(p);
        return ip ? cellMenu(*ip) : std::vector<ui::MenuAction>{};
    });
    collectionView_ = grid_;
    collectionView_->setIdentifier("collectionView");
    collectionView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    collectionView_->setBackgroundColor(Color::white());
    auto rowHeader = [](const std::string& id) { return std::make_shared<RowHeaderCell>(id); };
    // Data cells outside edit mode use the same label cell as the row numbers; only edit mode
    // gives them a text field.
    collectionView_->registerCellFactory("RowHeader", rowHeader);
    collectionView_->registerCellFactory("Data", rowHeader);
    collectionView_->registerCellFactory("ColHeader", [this](const std::string& id) {
        auto cell = std::make_shared<ColHeaderCell>(id);
        // The tap reads the button's tag then, which each display sets to the column's index.
        cell->button().addTarget(ui::TouchUpInside, [this](ui::Control& c) {
            auto& button = static_cast<ui::Button&>(c);
            // The tag is checked against the current column count, so a header that still carries
            // a tag from before a column was removed opens nothing.
            if (button.tag() >= 0 && size_t(button.tag()) < columns_.size())
                popWhereForColumn(*columns_[size_t(button.tag())], button);
        });
        return cell;
    });
    collectionView_->registerCellFactory("EditColumn", [this](const std::string& id) {
        auto cell = std::make_shared<EditColumnCell>(id);
        // The controller is the field's delegate so that Return goes to textFieldShouldReturn,
        // which moves on to the next field.
        cell->field().setDelegate(this);
        cell->field().setReturnKeyType(ui::ReturnKeyType::Next);
        cell->field().addTarget(ui::EditingDidEnd,
                                [this](ui::Control& c) { editColumn(static_cast<ui::TextField&>(c)); });
        cell->field().addTarget(ui::EditingDidBegin, [this](ui::Control& c) {
            fieldDidBeginEditing(static_cast<ui::TextField&>(c));
        });
        return cell;
    });
    collectionView_->registerCellFactory("EditData", [this](const std::string& id) {
        auto cell = std::make_shared<EditDataCell>(id);
        cell->field().setDelegate(this);
        cell->field().setReturnKeyType(ui::ReturnKeyType::Next);
        // Values can be numbers, dates or text, so the keyboard offers digits and punctuation
        // first.
        cell->field().setKeyboardType(ui::KeyboardType::NumbersAndPunctuation);
        cell->field().addTarget(ui::EditingDidEnd,
                                [this](ui::Control& c) { editData(static_cast<ui::TextField&>(c)); });
        cell->field().addTarget(ui::EditingDidBegin, [this](ui::Control& c) {
            fieldDidBeginEditing(static_cast<ui::TextField&>(c));
        });
        return cell;
    });
    collectionView_->registerCellFactory("AddRow", [this](const std::string& id) {
        auto cell = std::make_shared<AddCell>(id);
        cell->button().addTarget(ui::TouchUpInside, [this](ui::Control&) { addRow(); });
        return cell;
    });
    collectionView_->registerCellFactory("AddColumn", [this](const std::string& id) {
        auto cell = std::make_shared<AddCell>(id);
        cell->button().addTarget(ui::TouchUpInside, [this](ui::Control&) { addColumn(); });
        return cell;
    });

    // The second presentation, kept hidden: the grid is what the user sees.
    header_ = std::make_shared<BrowseHeader>(Rect{0, top, w, 50});
    header_->setIdentifier("header");
    header_->setAutoresizingMask(ui::FlexibleWidth);
    header_->setHidden(true);
    tableView_ = std::make_shared<ui::TableView>(Rect{0, top + 50, w, h - top - 50});
    tableView_->setIdentifier("tableView");
    tableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    tableView_->setAllowsSelection(false);
    tableView_->setHidden(true);

    // Each bar follows the grid's scrolling and is updated by refresh and scrollViewDidScroll.
    verticalBar_ = std::make_shared<ui::ScrollBar>(ui::ScrollBar::Axis::Vertical, collectionView_,
                                                   Rect{w - bar, top, bar, h - top - bar});
    verticalBar_->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleHeight);
    horizontalBar_ = std::make_shared<ui::ScrollBar>(ui::ScrollBar::Axis::Horizontal, collectionView_,
                                                     Rect{0, h - bar, w - bar, bar});
    horizontalBar_->setAutoresizingMask(ui::FlexibleTopMargin | ui::FlexibleWidth);

    // The header strip is added last, so it lies over the top of the row table below it.
    root.addSubview(labelFileInfo_);
    root.addSubview(labelFilter_);
    root.addSubview(collectionView_);
    root.addSubview(verticalBar_);
    root.addSubview(horizontalBar_);
    root.addSubview(tableView_);
    root.addSubview(header_);
}

// These sizes serve only the row table and its strips: a row is 40 high, and a strip's turned rows
// are 150 wide.
void BrowseViewController::setConstants() {
    widthCell_ = 150;
    heightCell_ = 40;
}

void BrowseViewController::viewDidLoad() {
    // The screen works on the one shared Model; background work makes a Model of its own instead.
    model_ = &Model::sharedModel();
    setConstants();
    setTitle(tr("Browse"));
    editButton_ = std::make_shared<ui::BarButtonItem>(
        ui::BarButtonItem::SystemItem::Edit, [this](ui::BarButtonItem&) { setEditing(!isEditing(), true); });
    shareButton_ = std::make_shared<ui::BarButtonItem>(ui::BarButtonItem::SystemItem::Action,
                                                       [this](ui::BarButtonItem&) { share(); });
    navigationItem().rightBarButtonItems = {editButton_, shareButton_};
    // The columns are read before the header strip is given them.
    columns_ = model_->columns();

    ui::TableView& strip = header_->horizontalTableView();
    strip.setBackgroundColor(kHeaderOrange);
    header_->setBackgroundColor(Color{0, 1, 0, 1});
    header_->setContentArray(columns_);
    // One delegate serves the header strip, the row table and every row's inner table, and the tag
    // tells them apart in each callback.
    strip.setTag(kHeaderTableTag);
    strip.setTableDelegate(this);
    // The strip's tables are turned sideways, so their row height is the width of a column.
    strip.setRowHeight(double(widthCell_));
    tableView_->setTag(kRowTableTag);
    tableView_->setDataSource(this);
    tableView_->setTableDelegate(this);
    view().setBackgroundColor(Color::clear());
    // A new view starts with no filter.
    wheres_.clear();

    collectionView_->setDataSource(this);
    collectionView_->setCollectionDelegate(this);
    // A filter never outlives its column (the Variables screen can remove one).
    columnRemovedObserver_ = foundation::NotificationCenter::defaultCenter().observe(
        Model::ColumnRemovedNotification, nullptr, [this](const foundation::Notification& n) {
            // The removed column's number comes in the notification; only when a filter was
            // actually dropped does the grid go back to its first row.
            if (const auto* num = n.userInfo.find("num"))
                if (wheres_.erase(num->toInt64()))
                    toFirstRow_ = true;
            // The refresh happens whether or not a filter went, because the column list has
            // changed either way.
            refresh(false);
        });
    // Another workspace starts at its first row and column with nothing selected, whatever the one
    // before showed.
    storeChangedObserver_ = foundation::NotificationCenter::defaultCenter().observe(
        Model::StoreChangedNotification, model_, [this](const foundation::Notification&) {
            // The flag is only set here; the next refresh reads it and clears it.
            toFirstCell_ = true;
            clearSelection();
        });
}

// --- Refresh

void BrowseViewController::viewWillAppear(bool animated) {
    // Each appearance reloads columns and rows, since other screens may have changed the workspace
    // meanwhile.
    refresh(animated);
}

void BrowseViewController::refresh(bool animated) {
    auto& center = foundation::NotificationCenter::defaultCenter();
    // The keyboard observers are set up again on each refresh, and both the show and the hide go
    // through the same inset update.
    keyboardShowObserver_ = center.observe(ui::KeyboardWillShowNotification, nullptr, [this](const auto& n) {
        updateBottomConstraintWithNotification(n);
    });
    keyboardHideObserver_ = center.observe(ui::KeyboardWillHideNotification, nullptr, [this](const auto& n) {
        updateBottomConstraintWithNotification(n);
    });

    labelFileInfo_->setText(statusLine::text(*model_));
    labelFilter_->setText(filterDescription());
    const bool open = model_->currentStore().has_value();
    // Editing needs an open workspace and no background work running.
    editButton_->setEnabled(open && !busy_);
    // Exporting while editing would write the stored data, not what is on the screen.
    shareButton_->setEnabled(open && !busy_ && !isEditing());

    // order_ holds the positions in columns_ sorted by column number, kept stable for equal
    // numbers: numbers {3, 1, 2} give {1, 2, 0}.
    columns_ = model_->columns();
    std::vector<size_t> byNum(columns_.size());
    for (size_t k = 0; k < byNum.size(); ++k)
        byNum[k] = k;
    std::stable_sort(byNum.begin(), byNum.end(),
                     [this](size_t a, size_t b) { return columns_[a]->num() < columns_[b]->num(); });
    order_ = std::move(byNum);

    // Rows must be loaded before the reload, because the grid's section and item counts come from
    // gridRows_.
    loadRows();
    reloadPresentations();
    // toFirstCell_ resets both axes; toFirstRow_ keeps the horizontal offset and only scrolls back
    // to the top.
    if (toFirstCell_ || toFirstRow_) {
        clearSelection();
        const ui::EdgeInsets inset = collectionView_->contentInset();
        const ui::Point offset = collectionView_->contentOffset();
        // A negative inset as the offset puts the content's start right at the view's top-left
        // corner.
        collectionView_->setContentOffset({toFirstCell_ ? -inset.left : offset.x, -inset.top});
        toFirstCell_ = toFirstRow_ = false;
    }
    // The cells now in view are fetched at once, rather than waiting for the first scroll.
    holdCellsInView();
    verticalBar_->update();
    horizontalBar_->update();
    header_->setContentArray(columns_);
    header_->horizontalTableView().reloadData();
    if (auto* nav = navigationController())
        nav->updateBar();
}

void BrowseViewController::loadRows() {
    // Clearing the flag lets this load try the store again after an earlier failed read.
    readFailed_ = false;
    std::vector<int64_t> rows;
    if (model_->currentStore()) {
        if (!wheres_.empty()) {
            // A filter that cannot be evaluated gives no rows rather than every row.
            rows = model_->rowsWhere(wheres_).value_or(std::vector<int64_t>{});
        } else {
            // Every Row's num is fetched, ascending, as plain values rather than objects.
            store::FetchRequest request{Row::entityName, "", {}, {{"num", true}}, 0};
            std::vector<store::Value> nums;
            const uint64_t failedBefore = model_->failedReads();
            if (auto error = model_->managedObjectContext()->fetchValues(request, "num", false, nums))
                readFailed(*error, model_->failedReads() == failedBefore);
            for (const auto& num : nums)
                if (auto n = store::asInt(num))
                    rows.push_back(*n);
        }
        // Whichever way the rows were found, they end up ascending and without duplicates, so each
        // row number appears once.
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    }
    // Column numbers go in the order of columns_, the same order the grid shows the columns in.
    std::vector<int64_t> nums;
    nums.reserve(columns_.size());
    for (const auto& column : columns_)
        nums.push_back(column->num());
    // The rows are in order: the widest number is the first (a negative one) or the last.
    rowNumbersWidth_ = kRowNumbersWidth;
    // For rows −3 to 120, the width fits both "-3" and "120", and is never below kRowNumbersWidth.
    if (!rows.empty())
        rowNumbersWidth_ =
            std::max({kRowNumbersWidth, RowHeaderCell::widthToShow(std::to_string(rows.front())),
                      RowHeaderCell::widthToShow(std::to_string(rows.back()))});
    // The table's rows are copied first, because the grid's rows are then made by moving the same
    // vectors.
    tableRows_.setRows(rows, nums);
    gridRows_.setRows(std::move(rows), std::move(nums));
}

// A rectangle in content coordinates becomes the range of row and column indexes it touches; with
// no rows or no columns there is no block.
std::optional<GridRows::Block> BrowseViewController::blockIn(const Rect& rect) const {
    if (gridRows_.rowCount() == 0 || columns_.empty())
        return std::nullopt;
    // Under the pinned names and row numbers lie rows and columns too: the layout places them there.
    auto span = [](double low, double high, double start, double extent, size_t count) {
        // The first index is floor((low − start) / extent): a top at start + 2.5 rows gives row 2,
        // and a top above start gives a negative value, which clamps to 0.
        const double first = std::floor((low - start) / extent), last = std::floor((high - start) / extent);
        // The clamp keeps both ends within 0 to count − 1; the early return guarantees that count
        // is at least 1.
        const auto clamp = [count](double v) { return size_t(std::clamp(v, 0.0, double(count - 1))); };
        return std::make_pair(clamp(first), clamp(last));
    };
    // Row positions are counted from below the names row, and column positions from the right of
    // the row-number column.
    const auto [firstRow, lastRow] =
        span(rect.minY(), rect.maxY(), kNamesHeight, kRowHeight, gridRows_.rowCount());
    const auto [firstColumn, lastColumn] =
        span(rect.minX(), rect.maxX(), rowNumbersWidth_, kColumnWidth, columns_.size());
    return GridRows::Block{firstRow, lastRow, firstColumn, lastColumn};
}

namespace {

// A block with as many rows and columns again on each side (cut at the grid's start).
GridRows::Block widened(const GridRows::Block& b) {
    // Rows 10–19 (10 rows) widen to 0–29, while rows 3–12 widen to 0–22, because the start can go
    // back at most to 0; only the start is cut.
    const size_t rows = b.lastRow - b.firstRow + 1, columns = b.lastColumn - b.firstColumn + 1;
    return {b.firstRow - std::min(b.firstRow, rows), b.lastRow + rows,
            b.firstColumn - std::min(b.firstColumn, columns), b.lastColumn + columns};
}

} // namespace

void BrowseViewController::holdCellsInView() {
    // After a failed read nothing more is fetched, so a failing store is not asked again on every
    // scroll.
    if (readFailed_ || !isViewLoaded())
        return;
    const auto inView = blockIn(collectionView_->bounds());
    if (!inView)
        return;
    const auto& held = gridRows_.held();
    // When the held block already covers both corners of the view, the view needs nothing new.
    if (held && held->contains(inView->firstRow, inView->firstColumn) &&
        held->contains(inView->lastRow, inView->lastColumn))
        return;
    // Three views' worth on each axis is fetched, so short scrolls in any direction find their
    // cells already held.
    fetchBlock(gridRows_, widened(*inView));
}

// Returns whether the cell is held once this is done, fetching a block around it when needed.
bool BrowseViewController::holdCell(size_t row, size_t column, const std::optional<GridRows::Block>& around) {
    if (gridRows_.holds(row, column))
        return true;
    // An index outside the current rows or columns is never fetched.
    if (readFailed_ || row >= gridRows_.rowCount() || column >= columns_.size())
        return false;
    GridRows::Block block;
    // A caller's block is used only when it contains the cell.
    if (around && around->contains(row, column)) {
        block = *around;
    } else if (auto inView = blockIn(collectionView_->bounds()); inView && inView->contains(row, column)) {
        block = widened(*inView);
    } else {
        // A view's worth on every side of it.
        const GridRows::Block size = inView.value_or(GridRows::Block{});
        block = widened({row, row + (size.lastRow - size.firstRow), column,
                         column + (size.lastColumn - size.firstColumn)});
    }
    return fetchBlock(gridRows_, block);
}

std::shared_ptr<Cell> BrowseViewController::storedCell(size_t row, size_t column,
                                                       const std::optional<GridRows::Block>& around) {
    // The pointer is null when the cell could not be held.
    return holdCell(row, column, around) ? gridRows_.cellAt(row, column) : nullptr;
}

std::string BrowseViewController::shownTextAt(size_t row, size_t column,
                                              const std::optional<GridRows::Block>& around) {
    if (!holdCell(row, column, around))
        return {};
    // Text typed but not yet saved is shown instead of the stored text, so an edit the file
    // refused stays on screen.
    if (const std::string* typed = unsavedText(columns_[column]->num(), gridRows_.rowNum(row)))
        return *typed;
    return gridRows_.textAt(row, column);
}

bool BrowseViewController::fetchBlock(GridRows& rows, const GridRows::Block& block) {
    // No workspace open is an empty grid, not a failure.
    if (!model_->currentStore())
        return false;
    const uint64_t failedBefore = model_->failedReads();
    // The controller is passed to the fetch only when it fills the grid's rows; the table's rows
    // get nullptr.
    auto error = rows.fetch(model_->managedObjectContext(), block, &rows == &gridRows_ ? this : nullptr);
    if (!error)
        return true;
    // A read that fails has been reported by the Model as it failed; any other failure is reported here.
    readFailed(*error, model_->failedReads() == failedBefore);
    return false;
}

void BrowseViewController::readFailed(const store::Error& error, bool report) {
    // Only the first failure of a load acts; loadRows clears the flag for the next one.
    if (readFailed_)
        return;
    readFailed_ = true;
    if (report)
        model_->reportStoreError(error);
    // The rows go once the grid's layout (which may have asked for the cell) is over.
    dispatch::mainQueue().async([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<BrowseViewController>(weak.lock());
        // When a later loadRows cleared the flag before this ran, the newly loaded rows are kept.
        if (!self || !self->readFailed_)
            return;
        self->gridRows_.setRows({}, {});
        self->tableRows_.setRows({}, {});
        self->reloadPresentations();
    });
}

void BrowseViewController::reloadPresentations() {
    // A selection the new data no longer has goes.
    if (anchor_ && !isSelectableCell(*anchor_))
        clearSelection();
    if (extent_ && !isSelectableCell(*extent_))
        extent_.reset();
    // Both presentations are reloaded, even though only one of them is shown.
    tableView_->reloadData();
    collectionView_->reloadData();
}

// --- The grid

int BrowseViewController::numberOfSectionsInCollectionView(ui::CollectionView&) {
    // Section 0 is the names; each data row has its own section after it, and edit mode adds a
    // last section for adding a row. With 5 rows while editing, that is 7 sections.
    return dataRowCount() + (isEditing() ? 2 : 1);
}

int BrowseViewController::numberOfItemsInSection(ui::CollectionView&, int section) {
    // The names row has the corner item, one item per column, and in edit mode an add-column item.
    if (section == 0)
        return int(columns_.size()) + (isEditing() ? 2 : 1);
    // Every row has a place for each column's value.
    if (section <= dataRowCount())
        return int(columns_.size()) + 1;
    return 1; // the add-row section of edit mode
}

std::shared_ptr<ui::CollectionViewCell> BrowseViewController::cellForItemAtIndexPath(ui::CollectionView& view,
                                                                                     IndexPath ip) {
    // Section s and item c map to data row s − 1 and column c − 1, because section 0 and item 0
    // are the names and the row numbers.
    const int s = ip.section, c = ip.row;
    const int n = dataRowCount();
    const int k = int(columns_.size());
    const bool editing = isEditing();
    std::shared_ptr<ui::CollectionViewCell> cell;
    auto dequeue = [&](const char* id) { return view.dequeueReusableCellWithReuseIdentifier(id, ip); };
    auto textAt = [&]() { return shownTextAt(size_t(s - 1), size_t(c - 1)); };
    // A section past the last data row exists only in edit mode: it is the add-row section.
    if (c == 0 && s > n) {
        cell = dequeue("AddRow");
    } else if (c == 0) {
        auto row = std::static_pointer_cast<RowHeaderCell>(dequeue("RowHeader"));
        // The corner item above the row numbers stays blank.
        row->label().setText(s == 0 ? "" : std::to_string(gridRows_.rowNum(size_t(s - 1))));
        cell = row;
    } else if (s == 0 && editing && c == k + 1) {
        cell = dequeue("AddColumn");
    } else if (s == 0 && !editing) {
        auto head = std::static_pointer_cast<ColHeaderCell>(dequeue("ColHeader"));
        head->label().setText(c <= k ? columns_[size_t(c - 1)]->name() : "");
        // The tag is the column's index, which the header button's tap reads.
        head->button().setTag(c - 1);
        // The name shows its column's filter state as the header strip does: green with a filter.
        const bool filtered = c <= k && wheres_.count(columns_[size_t(c - 1)]->num());
        head->setBackgroundColor(filtered ? kFilteredGreen : kHeaderOrange);
        cell = head;
    } else if (s == 0) {
        auto head = std::static_pointer_cast<EditColumnCell>(dequeue("EditColumn"));
        head->field().setText(c <= k ? columns_[size_t(c - 1)]->name() : "");
        // editColumn finds the column to rename through the index stored on the cell.
        head->setColumnIndex(uint64_t(c - 1));
        head->setIndexPath(ip);
        cell = head;
    } else if (!editing) {
        auto data = std::static_pointer_cast<RowHeaderCell>(dequeue("Data"));
        data->label().setText(textAt());
        cell = data;
    } else {
        auto data = std::static_pointer_cast<EditDataCell>(dequeue("EditData"));
        // The cell's object is made as it is shown: an edit of it is saved only over the text it showed,
        // never over what another window saved since.
        auto stored = storedCell(size_t(s - 1), size_t(c - 1));
        // An edit that has not been saved yet is shown as it was typed, even in a cell that was
        // reused.
        data->field().setText(stored ? shownText(*stored) : "");
        // The data index is the row and column in gridRows_, which editData uses to find the
        // stored cell again.
        data->setDataIndex({s - 1, c - 1});
        data->setIndexPath(ip);
        cell = data;
    }
    cell->layer().setBorderWidth(2);
    // The selection is drawn on every cell as it is handed out, so reused cells never keep another
    // cell's highlight.
    showSelection(*cell, ip);
    return cell;
}

// Item 0 is the row-number column, whose width follows the widest row number.
double BrowseViewController::width(uint64_t column, ui::CollectionView*) {
    return column == 0 ? rowNumbersWidth_ : kColumnWidth;
}

double BrowseViewController::height(uint64_t row, ui::CollectionView*) {
    return row == 0 ? kNamesHeight : kRowHeight;
}

// --- Edit mode

double BrowseViewController::editingHeightChange() const {
    // Entering and leaving edit mode must use the same value, because the table shrinks by it and
    // then grows back by it.
    return traitCollection().idiom == ui::UserInterfaceIdiom::Pad ? 215 : 167;
}

void BrowseViewController::setBusy(bool busy) {
    busy_ = busy;
    // While busy the grid takes no touches and the other tabs cannot be chosen.
    collectionView_->setUserInteractionEnabled(!busy);
    setTabsEnabled(!busy);
    const bool open = !busy && model_->currentStore().has_value();
    editButton_->setEnabled(open);
    // Exporting while editing would write the stored data, not what is on the screen.
    shareButton_->setEnabled(open && !isEditing());
}

void BrowseViewController::setTabsEnabled(bool enabled) {
    auto* tabs = tabBarController();
    if (!tabs)
        return;
    // Disabling leaves the tab at index 1 as it is, while enabling enables every tab.
    const auto& controllers = tabs->viewControllers();
    for (size_t i = 0; i < controllers.size(); ++i)
        if (i != 1 || enabled)
            controllers[i]->tabBarItem().enabled = enabled;
    tabs->updateTabBar();
}

void BrowseViewController::setEditing(bool editing, bool animated) {
    // Asking for the mode already in force, or asking before the view is loaded, does nothing.
    if (editing == isEditing() || !isViewLoaded())
        return;
    ui::ViewController::setEditing(editing, animated);
    editButton_->setTitle(editing ? tr("Done") : tr("Edit"));
    // Leaving edit mode saves and recomputes; finishEditing does the rest.
    if (!editing) {
        finishEditing(animated);
        return;
    }
    setTitle(tr("Edit"));
    setTabsEnabled(false);
    shareButton_->setEnabled(false);
    // Unsaved changes are dropped; the objects the results held go with them, so they are fetched again.
    model_->managedObjectContext()->reset();
    columns_ = model_->columns();
    header_->setContentArray(columns_);
    // changedColumns_ gathers the columns whose values are edited in this session; finishEditing
    // recomputes their statistics.
    changedColumns_.clear();
    loadRows();
    reloadPresentations();
    holdCellsInView();
    tableView_->setEditing(true, animated);
    header_->setModeEdit(true);
    header_->horizontalTableView().reloadData();
    Rect frame = tableView_->frame();
    // The row table gives up room at its bottom for the keyboard while editing.
    frame.size.height -= editingHeightChange();
    tableView_->setFrame(frame);
    // The first field of the row table takes the keyboard, when that presentation is the one shown.
    if (!tableView_->isHidden())
        for (ui::TableViewCell* row : tableView_->visibleCells())
            if (auto* strip = dynamic_cast<BrowseCell*>(row))
                if (auto cells = strip->horizontalTableView().visibleCells(); !cells.empty()) {
                    // The first visible row is scrolled into view, and its first text field takes
                    // the keyboard.
                    if (auto ip = tableView_->indexPathForRowAtPoint(row->center()))
                        tableView_->scrollToRowAtIndexPath(*ip, ui::TableViewScrollPosition::None, animated);
                    for (const auto& sub : cells.front()->contentView().subviews())
                        if (dynamic_cast<ui::TextField*>(sub.get())) {
                            sub->becomeFirstResponder();
                            break;
                        }
                    break;
                }
    if (auto* nav = navigationController())
        nav->updateBar();
}

void BrowseViewController::finishEditing(bool animated) {
    // The open field commits through its end-of-editing action.
    view().endEditing(true);
    Rect frame = tableView_->frame();
    frame.size.height += editingHeightChange();
    tableView_->setFrame(frame);
    const bool pad = traitCollection().idiom == ui::UserInterfaceIdiom::Pad;
    const double overlayWidth = pad ? 368 : 300;
    // The overlay's label is 328 wide on a pad and 260 otherwise, inside an overlay of 368 or 300.
    showOverlay(tr("Processing Changed Variables"), {20, 50, overlayWidth - 40, 40}, 2);
    // Edits are written before the context is saved, and both happen before the background task,
    // whose own context reads the saved store.
    saveEdits();
    model_->saveContext();
    recomputeChangedColumns(animated);
}

void BrowseViewController::recomputeChangedColumns(bool animated) {
    // The screen stays busy until the task's last step on the main queue clears it.
    setBusy(true);
    // The numbers are copied, so the task never reads changedColumns_ while the main thread may
    // change it.
    const std::vector<int64_t> nums(changedColumns_.begin(), changedColumns_.end());
    auto coordinator = model_->persistentStoreCoordinator();
    // A raw pointer to the shared Model: every use of it inside the task runs on the main queue.
    Model* shared = model_;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    dispatch::globalQueue(dispatch::Priority::high).async([nums, coordinator, shared, weak, animated] {
        TaskModel task(coordinator);
        Model& background = task.model;
        for (int64_t num : nums) {
            // A negative number, or one with no column in the background Model (a removed column),
            // is skipped.
            auto column = num >= 0 ? background.columnNumber(uint64_t(num)) : nullptr;
            if (!column)
                continue;
            // Only the object ID crosses to the main thread, because the column object belongs to
            // the task's own context.
            const store::ObjectId id = column->objectID();
            const std::string name = column->name();
            const uint64_t failedBefore = background.failedReads();
            const BasicStats stats = background.dictBasicStatsForColumn(*column);
            // Statistics of part of a column (a read failed, which the background Model has reported)
            // are not kept: the column's stay cleared, to be computed at their next use.
            const bool whole = background.failedReads() == failedBefore;
            // A synchronous hop: the lambda uses the task's locals by reference, so they must
            // still exist when it runs.
            dispatch::mainQueue().sync([&] {
                if (auto self = std::static_pointer_cast<BrowseViewController>(weak.lock()))
                    self->setOverlayText(name);
                // The statistics are the workspace's, whether or not the screen is still there.
                if (!whole)
                    return;
                // A column removed meanwhile has no object in the main context and is left alone.
                if (auto stored = shared->managedObjectContext()->existingObject<Column>(id)) {
                    Model::applyBasicStats(stats, *stored);
                    // The type is guessed after the new statistics are applied, so the guess reads
                    // them.
                    stored->setVariableType(Model::guessTypeOfColumn(*stored));
                }
            });
        }
        // The save happens even when the screen is gone, so the statistics already applied are
        // kept.
        dispatch::mainQueue().sync([&] {
            shared->saveContext();
            auto self = std::static_pointer_cast<BrowseViewController>(weak.lock());
            if (!self)
                return;
            self->removeOverlay();
            self->reloadPresentations();
            // The table and the header strip leave edit mode only now, once every column has been
            // recomputed.
            self->tableView_->setEditing(false, animated);
            self->header_->setModeEdit(false);
            self->header_->horizontalTableView().reloadData();
            self->setTitle(tr("Browse"));
            self->setBusy(false);
            if (auto* nav = self->navigationController())
                nav->updateBar();
        });
    });
}

void BrowseViewController::prepareForTermination() {
    // Outside edit mode, or before the view is loaded, there is nothing to save.
    if (!isEditing() || !isViewLoaded())
        return;
    // The open field commits, which saves it with the statistics of its column cleared, as every edit
    // is saved: no long recomputation at the end, their next use computes them again.
    view().endEditing(true);
    // Edits that could not be saved are tried once more (a lock elsewhere is waited for a few seconds).
    if (!unsavedEdits_.empty())
        saveEdits();
    // The context is saved only when every edit is written, so a save cannot carry part of the
    // edits.
    if (unsavedEdits_.empty())
        model_->saveContext();
}

// --- Editing values and names

void BrowseViewController::editData(ui::TextField& field) {
    // The field's cell is found by walking up from the field; a field outside an EditDataCell is
    // ignored.
    auto* cell = ancestorOfView<EditDataCell>(field);
    if (!cell)
        return;
    const IndexPath at = cell->dataIndex();
    // A negative index means the cell was never given a data row.
    if (at.section < 0 || at.row < 0)
        return;
    auto stored = storedCell(size_t(at.section), size_t(at.row));
    // Each edit is saved as it is made: a crash loses at most the field being typed in, and the file is
    // never held locked while the user types.
    if (!stored || !noteEdit(*stored, field.text()))
        return;
    saveEdits();
    // The warning comes after the save, because the value is kept as typed in either case.
    if (const Column* column = unreadingColumn(*stored, field.text()))
        tellUnreadable(1, field.text(), *column, false);
}

bool BrowseViewController::noteEdit(const Cell& stored, const std::string& text) {
    // Text equal to what the cell already shows is no edit.
    if (text == shownText(stored))
        return false;
    const auto colNum = stored.colNum(), rowNum = stored.rowNum();
    if (!colNum || !rowNum)
        return false;
    // Only the first edit of a place records the text read, so two edits before a save are both
    // compared against the stored text, not against the first edit.
    auto [edit, added] = unsavedEdits_.try_emplace({*colNum, *rowNum});
    if (added)
        edit->second.read = stored.data();
    edit->second.typed = text;
    // Every edited column is marked for recomputation at the end of edit mode.
    changedColumns_.insert(*colNum);
    return true;
}

// The pointer points into the map and is good only until the map next changes.
const std::string* BrowseViewController::unsavedText(int64_t colNum, int64_t rowNum) const {
    if (unsavedEdits_.empty())
        return nullptr;
    auto it = unsavedEdits_.find({colNum, rowNum});
    return it != unsavedEdits_.end() ? &it->second.typed : nullptr;
}

// The returned reference points at either the unsaved text or the cell's own data.
const std::string& BrowseViewController::shownText(const Cell& cell) const {
    if (auto colNum = cell.colNum(), rowNum = cell.rowNum(); colNum && rowNum)
        if (const std::string* typed = unsavedText(*colNum, *rowNum))
            return *typed;
    return cell.data();
}

void BrowseViewController::saveEdits() {
    std::vector<std::pair<int64_t, int64_t>> refused;
    std::optional<store::Error> refusal, failure;
    for (auto it = unsavedEdits_.begin(); it != unsavedEdits_.end();) {
        const auto [colNum, rowNum] = it->first;
        // The text first read goes with each save, so the Model can tell whether the stored value
        // changed in the meantime.
        auto result = model_->saveCellText(colNum, rowNum, it->second.read, it->second.typed);
        // The file takes nothing more now: this edit and the ones after it wait, as typed.
        if (result.outcome == Model::CellSave::failed) {
            failure = result.error;
            break;
        }
        // A refused edit is noted and then dropped like a saved one; the other window's text takes
        // its place.
        if (result.outcome == Model::CellSave::changedElsewhere) {
            refused.push_back(it->first);
            refusal = result.error;
        }
        it = unsavedEdits_.erase(it);
    }
    if (!failure && !refusal)
        return;
    // The other window's texts replace what was typed over them.
    if (refusal)
        collectionView_->reloadData();
    // One alert says every edit that was not saved, and why.
    std::string detail;
    // After a failure the places still waiting are named, together with any refused ones; without
    // a failure only the refused places are named.
    if (failure) {
        std::vector<std::pair<int64_t, int64_t>> waiting;
        for (const auto& [place, edit] : unsavedEdits_)
            waiting.push_back(place);
        detail = foundation::formatText(tr("Still shown as typed, not saved: %@."), {describeCells(waiting)});
        if (refusal)
            detail += "\n" + foundation::formatText(tr("Not saved, changed in another window first: %@."),
                                                    {describeCells(refused)});
    } else {
        detail = foundation::formatText(tr("Not saved: %@."), {describeCells(refused)});
    }
    // A failure is reported in preference to a refusal when both happened.
    model_->reportStoreError(failure ? *failure : *refusal, StoreFailure::When::saving, detail);
}

std::string BrowseViewController::describeCells(const std::vector<std::pair<int64_t, int64_t>>& cells) const {
    // A long list would hide the message: the first few, and how many more.
    constexpr size_t kNamed = 5;
    std::string out;
    for (size_t i = 0; i < cells.size() && i < kNamed; ++i) {
        const auto [colNum, rowNum] = cells[i];
        // A column number is shown from 1, so number 4 reads "column 5", unless a column with that
        // number supplies its name in quotes.
        std::string column = foundation::formatText(tr("column %d"), {std::to_string(colNum + 1)});
        for (const auto& c : columns_)
            if (c->num() == colNum)
                column = "\u201c" + c->name() + "\u201d";
        if (!out.empty())
            out += ", ";
        out += foundation::formatText(tr("%@ in row %d"), {column, std::to_string(rowNum)});
    }
    // Seven cells give five named places followed by "and 2 more".
    if (cells.size() > kNamed)
        out += " " + foundation::formatText(tr("and %d more"), {std::to_string(cells.size() - kNamed)});
    return out;
}

void BrowseViewController::editColumn(ui::TextField& field) {
    auto* cell = ancestorOfView<EditColumnCell>(field);
    if (!cell || cell->columnIndex() >= columns_.size())
        return;
    // Empty, or any column's name (its own included), is refused without a word.
    if (!renameColumn(cell->columnIndex(), field.text()))
        field.setText(columns_[cell->columnIndex()]->name());
}

bool BrowseViewController::renameColumn(size_t index, const std::string& name) {
    if (index >= columns_.size() || name.empty())
        return false;
    // A name already taken by any column is refused, the column's own name included, so a rename
    // to the same name changes nothing.
    for (const auto& other : columns_)
        if (other->name() == name)
            return false;
    columns_[index]->setName(name);
    // A rename is saved at once rather than waiting for the end of edit mode.
    model_->saveContext();
    return true;
}

bool BrowseViewController::textFieldShouldReturn(ui::TextField& field) {
    auto* cell = ancestorOfView<EditCell>(field);
    if (!cell)
        return true;
    const IndexPath at = cell->indexPath();
    field.resignFirstResponder();
    const int c = at.row, s = at.section;
    ui::CollectionView& grid = *collectionView_;
    // The item count of the field's own section decides where the next field lies.
    const int m = numberOfItemsInSection(grid, s);
    // The add-column item is never entered; the add-row section ends the editing.
    if (s == 0 && c + 1 < m - 1) {
        scrollAndEditIndexPath({0, c + 1});
        return false;
    }
    // A data section has k + 1 items, so each value moves to the one on its right until the row's
    // last value.
    if (s >= 1 && c + 1 < m) {
        scrollAndEditIndexPath({s, c + 1});
        return false;
    }
    // Return on the last field ends editing when no further section exists, or when that section
    // is the one-item add-row section.
    if (s + 1 >= numberOfSectionsInCollectionView(grid) || numberOfItemsInSection(grid, s + 1) < 2)
        return true;
    // Otherwise the next field is the first value of the next row; from the names row that is row
    // 1, column 1.
    scrollAndEditIndexPath({s + 1, 1});
    return false;
}

void BrowseViewController::scrollAndEditIndexPath(IndexPath ip) {
    auto attributes = layout_->layoutAttributesForItemAtIndexPath(ip);
    // An index with no layout attributes is not scrolled to.
    if (!attributes)
        return;
    ui::CollectionView& grid = *collectionView_;
    const Rect b = grid.bounds();
    const Rect item = attributes->frame;
    // The item at the right edge; its row brought into sight below the pinned names.
    ui::Point offset{item.maxX() - b.width(), b.minY()};
    // Only data rows can lie under the pinned names row, so only they move vertically.
    if (ip.section > 0) {
        const double top = b.minY() + height(0, &grid);
        const double bottom = b.maxY() - grid.contentInset().bottom;
        // An item hidden under the names row scrolls up to sit just below them; one under the
        // keyboard's inset scrolls down to sit just above it.
        if (item.minY() < top)
            offset.y = item.minY() - height(0, &grid);
        else if (item.maxY() > bottom)
            offset.y = item.maxY() - (b.height() - grid.contentInset().bottom);
    }
    // The offset is clamped to the content, so the last column or row cannot overscroll.
    offset = grid.clampedOffset(offset);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    ui::View::animate(
        0.3,
        [&grid, offset] {
            grid.setBounds({offset, grid.bounds().size});
            grid.setNeedsLayout();
        },
        [weak, ip](bool) {
            auto self = std::static_pointer_cast<BrowseViewController>(weak.lock());
            if (!self)
                return;
            // The layout runs first, so the target cell exists before it takes the keyboard;
            // without it there is nothing to focus.
            self->collectionView_->layoutIfNeeded();
            if (auto* target = dynamic_cast<EditCell*>(self->collectionView_->cellForItemAtIndexPath(ip)))
                target->field().becomeFirstResponder();
        });
}

// --- Rows and columns

void BrowseViewController::addRow() {
    // The row is saved at once, and refresh shows it.
    model_->addEmptyRow();
    model_->saveContext();
    refresh(false);
}

void BrowseViewController::addColumn() {
    addEmptyColumn();
}

void BrowseViewController::addEmptyColumn() {
    // Below the limit a column is added and saved; at the limit only the alert is shown.
    if (model_->countColumns() < kVariableLimit) {
        model_->addEmptyColumn();
        model_->saveContext();
        refresh(false);
        return;
    }
    auto alert = std::make_shared<ui::AlertController>(
        foundation::formatText(tr("%d Variable Limit Reached"), {std::to_string(kVariableLimit)}),
        tr("To make room for a new variable please delete an existing one."),
        ui::AlertControllerStyle::Alert);
    alert->addAction({tr("OK"), ui::AlertActionStyle::Cancel, {}});
    presentViewController(alert, true);
}

// --- Keyboard

void BrowseViewController::updateBottomConstraintWithNotification(
    const foundation::Notification& notification) {
    if (!isViewLoaded())
        return;
    const auto info = ui::KeyboardNotificationInfo::from(notification.userInfo);
    ui::View& root = view();
    // The keyboard's end frame comes in window coordinates and is converted into the root view's.
    const Rect keyboard = root.convertRectFromView(info.frameEnd, nullptr);
    // With a root bottom of 800 and a keyboard top of 500 the inset is 300; a keyboard lying below
    // the view gives 0.
    const double bottom = std::max(0.0, root.bounds().maxY() - keyboard.minY());
    // No constraint solver: the room becomes the grid's bottom inset.
    ui::View::animate(info.duration, 0, (info.curve << 16) | ui::AnimationOptionBeginFromCurrentState,
                      [this, bottom] {
                          ui::EdgeInsets inset = collectionView_->contentInset();
                          inset.bottom = bottom;
                          collectionView_->setContentInset(inset);
                          view().layoutIfNeeded();
                      });
}

// --- Filter

void BrowseViewController::popWhereForColumn(Column& column, ui::Button& button) {
    // The column and the button are kept only while the segue runs, because prepareForSegue reads
    // them during that call.
    segueColumn_ = std::static_pointer_cast<Column>(column.shared_from_this());
    segueButton_ = &button;
    performSegueWithIdentifier("where");
    // They are cleared afterwards, so a later segue does not pick up this column.
    segueColumn_.reset();
    segueButton_ = nullptr;
}

void BrowseViewController::prepareForSegue(const std::string& identifier, ui::ViewController& destination) {
    if (identifier != "where" || !segueColumn_)
        return;
    // The popover points at the header button that was tapped.
    destination.popoverPresentationController().sourceView = segueButton_;
    auto* nav = dynamic_cast<ui::NavigationController*>(&destination);
    auto* editor = nav && !nav->viewControllers().empty()
                       ? dynamic_cast<WhereColumnViewController*>(nav->viewControllers().front().get())
                       : nullptr;
    // Without a WhereColumnViewController at the root of the navigation stack, the editor is not
    // set up.
    if (!editor)
        return;
    editor->setColumn(segueColumn_);
    editor->setModel(model_);
    editor->setDelegate(this);
    auto clause = wheres_.find(segueColumn_->num());
    if (clause == wheres_.end()) {
        // Without a clause the editor starts from the operator code 0, as the screen always has.
        editor->setOpType(uint64_t(0));
    } else {
        editor->setOpType(clause->second.op);
        editor->setMatches(clause->second.constant);
        // The levels of an IN clause too, so that the editor shows the live filter it is changing.
        editor->setMatchMultiple({clause->second.levels.begin(), clause->second.levels.end()});
    }
    // The popover holds the editor under its bar.
    editor->view();
    const ui::Size size = editor->preferredContentSize();
    // The popover grows by the navigation bar's height above the editor's own size.
    if (size.width > 0 && size.height > 0)
        nav->setPreferredContentSize({size.width, size.height + ui::NavigationController::BarHeight});
}

void BrowseViewController::where(const WhereClauseObj& w) {
    // The editor's delegate calls this with the clause for one column; each column has at most one
    // clause.
    auto old = wheres_.find(w.colNum);
    const bool hasOld = old != wheres_.end();
    bool empty = false, same = false;
    // IN clauses compare their levels regardless of order, so {b, a} matches {a, b}.
    if (w.op == FilterIn) {
        empty = w.levels.empty();
        if (hasOld) {
            auto a = old->second.levels, b = w.levels;
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            same = a == b;
        }
    } else {
        // Any other operator needs a non-empty constant to be a filter.
        empty = !w.constant || w.constant->empty();
        same = hasOld && old->second.constant == w.constant;
    }
    // An empty clause removes the column's filter, if it had one.
    if (empty) {
        if (hasOld)
            wheres_.erase(old);
    } else if (same && old->second.op == w.op) {
        return;
    } else {
        // A new or changed clause replaces the column's filter.
        wheres_[w.colNum] = w;
    }
    // The rows the new filter leaves start at the top, whatever the grid showed before.
    toFirstRow_ = true;
    refresh(true);
}

std::string BrowseViewController::filterDescription() {
    if (wheres_.empty())
        return pointerWording(*this, "No filter. Click filter icons in column headers",
                              "No filter. Tap filter icons in column headers");
    std::vector<WhereClauseObj> clauses;
    // The clauses go in the order of the map, that is by column number.
    for (const auto& [num, clause] : wheres_)
        clauses.push_back(clause);
    return tr("Filters: ") + model_->stringForWhereSet(std::move(clauses));
}

// --- Help tip and appearance

void BrowseViewController::viewDidAppear(bool animated) {
    // A one-time request to open straight into edit mode is used up here.
    if (isInitialEdit_) {
        isInitialEdit_ = false;
        setEditing(true, animated);
    }
    // The tip is shown only while the edit button is enabled and at most twice in all.
    if (!editButton_->isEnabled() || timesSeenHelpKey(kBrowseHelpKey) > 1)
        return;
    // A navigation stack shown for the first time tells its root before its bar is in the window: the
    // tip then waits for the next turn, when the edit button has a place to point at.
    presentTipWhenShown(*this, [animated](ui::ViewController& self) {
        return static_cast<BrowseViewController&>(self).presentTip(animated);
    });
}

bool BrowseViewController::presentTip(bool animated) {
    // The tip points at the edit button and records its viewing under kBrowseHelpKey.
    return presentButtonTip(ptv_, *this, *editButton_->view(), editButton_->isEnabled(), kBrowseHelpKey,
                            "Click to edit or enter data", "Tap to edit or enter data", animated);
}

void BrowseViewController::dismissTip(bool animated) {
    if (!ptv_)
        return;
    // After dismissal the pointer is dropped, so a later tip starts afresh.
    ptv_->dismissAnimated(animated);
    ptv_.reset();
}

void BrowseViewController::viewWillDisappear(bool animated) {
    dismissTip(animated);
}

void BrowseViewController::viewWillTransitionToSize(ui::Size) {
    // The tip goes without animation as soon as the size starts to change.
    dismissTip(false);
    // Once the new size is in place, the rows are built again for it.
    dispatch::mainQueue().async([weak = weak_from_this()] {
        if (auto self = weak.lock())
            if (self->isViewLoaded())
                static_cast<BrowseViewController&>(*self).tableView_->reloadData();
    });
}

// --- Long work

void BrowseViewController::showOverlay(const std::string& text, Rect labelFrame, int lines) {
    // Only one overlay exists at a time: a new one replaces the old.
    removeOverlay();
    const bool pad = traitCollection().idiom == ui::UserInterfaceIdiom::Pad;
    // The overlay has fixed frames, one for pads and one for everything else.
    overlay_ = std::make_shared<ui::View>(pad ? Rect{200, 400, 368, 200} : Rect{10, 100, 300, 200});
    overlay_->setBackgroundColor(Color::white());
    overlay_->setTag(kOverlayTag);
    overlay_->setIdentifier("overlay");
    overlay_->layer().setBorderColor(Color{0, 0, 1, 1});
    overlay_->layer().setBorderWidth(2);
    auto label = std::make_shared<ui::Label>(labelFrame);
    label->setNumberOfLines(lines);
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setTag(kOverlayLabelTag);
    label->setIdentifier("overlayLabel");
    overlay_->addSubview(label);
    view().addSubview(overlay_);
    // It is brought to the front so that it shows above the grid and the hidden table.
    view().bringSubviewToFront(overlay_.get());
    setOverlayText(text);
}

void BrowseViewController::setOverlayText(const std::string& text) {
    if (!overlay_)
        return;
    if (auto* label = dynamic_cast<ui::Label*>(overlay_->viewWithTag(kOverlayLabelTag)))
        label->setText(text);
    // The progress hook receives every text the overlay shows.
    if (progressHook_)
        progressHook_(text);
}

void BrowseViewController::removeOverlay() {
    if (!overlay_)
        return;
    overlay_->removeFromSuperview();
    overlay_.reset();
}

// --- Export

namespace {

std::shared_ptr<ui::AlertController> exportFailedAlert(const std::string& message) {
    auto alert =
        std::make_shared<ui::AlertController>(tr("Export Failed"), message, ui::AlertControllerStyle::Alert);
    alert->addAction({tr("OK"), ui::AlertActionStyle::Default, {}});
    return alert;
}

} // namespace

std::string BrowseViewController::workspaceBaseName() const {
    auto store = model_->currentStore();
    // "/data/Survey.db" gives "Survey"; with no workspace open the name is empty.
    return store ? std::filesystem::path(*store).stem().string() : std::string();
}

void BrowseViewController::share() {
    // Export needs an open workspace and no background work running, and is off while editing.
    if (!model_->currentStore() || busy_ || isEditing())
        return;
    auto sheet = std::make_shared<ui::AlertController>(tr("Export dataset as text file."), "",
                                                       ui::AlertControllerStyle::ActionSheet);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The helper holds the sheet by reference, which is valid because it is used only in this
    // function; the actions themselves keep only a weak pointer to the screen.
    auto action = [&sheet, weak](const char* title, ExportMode mode, bool filtered) {
        sheet->addAction(
            {tr(title), ui::AlertActionStyle::Default, [weak, mode, filtered](const ui::AlertAction&) {
                 if (auto self = weak.lock())
                     static_cast<BrowseViewController&>(*self).exportDataWithMode(mode, filtered);
             }});
    };
    sheet->addAction({tr("Cancel"), ui::AlertActionStyle::Cancel, {}});
    action("Email full data", ExportMail, false);
    // The filtered choices appear only while a filter is set.
    if (!wheres_.empty())
        action("Email filtered data", ExportMail, true);
    action("Open full data in...", ExportOpenIn, false);
    if (!wheres_.empty())
        action("Open filtered data in...", ExportOpenIn, true);
    action("Save full data\u2026", ExportSave, false);
    if (!wheres_.empty())
        action("Save filtered data\u2026", ExportSave, true);
    sheet->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
    // The sheet's popover points at the share button.
    sheet->popoverPresentationController().barButtonItem = shareButton_.get();
    presentViewController(sheet, true);
}

void BrowseViewController::exportDataWithMode(ExportMode mode, bool filtered) {
    if (!model_->currentStore() || busy_)
        return;
    if (mode == ExportSave) {
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        savefiles::chooseSaveLocation(
            *this, workspaceBaseName(), {"csv"}, tr("CSV file"),
            [weak, filtered](const std::vector<std::string>& paths) {
                auto self = std::static_pointer_cast<BrowseViewController>(weak.lock());
                // The state is checked again after the chooser closes, since the workspace or the
                // work may have changed while it was open.
                if (!self || paths.empty() || self->busy_ || !self->model_->currentStore())
                    return;
                self->startExport(ExportSave, filtered, paths[0]);
            });
        return;
    }
    const std::string name = workspaceBaseName() + ".csv";
    if (mode == ExportMail) {
        // A mail's file goes in the temporary folder, readable by its owner only.
        const std::string folder = ui::Environment::shared().temporaryFolder;
        if (folder.empty()) {
            presentViewController(exportFailedAlert(tr("There is no temporary folder to write the file in.")),
                                  true);
            return;
        }
        startExport(mode, filtered, (std::filesystem::path(folder) / name).string(), 0600);
        return;
    }
    // Each file opened in another program in a folder of its own: a program still reading an earlier one
    // never sees it replaced.
    const std::string folder = ui::Environment::shared().handOverFolder;
    std::error_code ec;
    // mkdtemp turns the trailing XXXXXX of the buffer into a folder name of its own, in place.
    std::string own = (std::filesystem::path(folder) / "open-XXXXXX").string();
    if (!foundation::files::makePrivateFolder(folder, ec) || !::mkdtemp(own.data())) {
        // A failure of mkdtemp leaves its reason in errno, which is used when the folder step set
        // none.
        if (!ec)
            ec = {errno, std::generic_category()};
        presentViewController(exportFailedAlert(exportFailure(mode, folder, ec)), true);
        return;
    }
    startExport(mode, filtered, (std::filesystem::path(own) / name).string(), 0600);
}

std::string BrowseViewController::exportFailure(ExportMode mode, const std::string& path,
                                                const std::error_code& ec) {
    // A save failure is worded by the save code; other failures name the folder and the reason.
    if (mode == ExportSave)
        return savefiles::failureMessage(path, ec);
    return foundation::formatText(tr("The data could not be written in %@: %@."),
                                  {"\u201c" + std::filesystem::path(path).parent_path().string() + "\u201d",
                                   foundation::files::reasonOf(ec)});
}

void BrowseViewController::startExport(ExportMode mode, bool filtered, const std::string& path,
                                       std::optional<mode_t> fileMode) {
    // Unnamed until whole: a kill while it is written leaves nothing, a failure nothing either.
    auto file = std::make_shared<foundation::files::NewFile>(path, fileMode);
    if (!file->isOpen()) {
        // A file that cannot be opened goes straight to finishExport with its reason, and nothing
        // is started.
        finishExport(mode, file, exportFailure(mode, path, file->error()));
        return;
    }
    setBusy(true);
    showOverlay(tr("Exporting dataset..."), {17, 50, 200, 40}, 2);

    // What the task needs, taken here: the filter's copy; the rows it keeps are found by the task.
    std::optional<std::map<int64_t, WhereClauseObj>> filter;
    // The filter is copied only for a filtered export; otherwise the task exports every row.
    if (filtered && !wheres_.empty())
        filter = wheres_;
    // The task opens its own context on the same coordinator and never touches the screen's
    // objects.
    auto coordinator = model_->persistentStoreCoordinator();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    dispatch::globalQueue(dispatch::Priority::high).async([coordinator, filter, file, mode, weak] {
        TaskModel task(coordinator);
        // A workspace that cannot be read whole is told of by the export's own alert.
        task.model.setRaisesStoreErrors(false);
        std::optional<std::vector<int64_t>> rows;
        std::optional<WorkspaceCSVFailure> error;
        if (filter) {
            rows = task.model.rowsWhere(*filter);
            // Rows found from part of the workspace are not the filter's rows.
            if (auto failed = task.model.readFailureSince(0))
                error = WorkspaceCSVFailure{std::move(failed), std::nullopt};
        }
        if (!error)
            error = writeWorkspaceCSV(
                task.model, file->writePath(), std::move(rows), [&weak](int64_t lines, int64_t total) {
                    dispatch::mainQueue().sync([&] {
                        if (auto self = std::static_pointer_cast<BrowseViewController>(weak.lock()))
                            self->setOverlayText(
                                foundation::formatText(tr("Exporting dataset...\nLine %d of %d"),
                                                       {std::to_string(lines), std::to_string(total)}));
                    });
                });
        std::optional<std::string> failure;
        // A read failure carries its own message, while a write failure is logged and then worded
        // from the writer's errno.
        if (error && error->reading) {
            // The damaged or unreadable workspace is named by its failure's own sentence.
            failure = error->message();
        } else if (error) {
            foundation::log("Export failed: " + error->message());
            // An errno of 0 gives an empty error code.
            const int number = CHCSVWriter::errorNumberOf(*error->writing);
            failure =
                exportFailure(mode, file->path(),
                              number ? std::error_code(number, std::generic_category()) : std::error_code());
        }
        // The result is handed to the screen only if it still exists; otherwise the file is never
        // committed.
        dispatch::mainQueue().sync([&] {
            if (auto self = std::static_pointer_cast<BrowseViewController>(weak.lock()))
                self->finishExport(mode, file, failure);
        });
    });
}

void BrowseViewController::finishExport(ExportMode mode,
                                        const std::shared_ptr<foundation::files::NewFile>& file,
                                        const std::optional<std::string>& failure) {
    removeOverlay();
    setBusy(false);
    // A file cut short is never handed on as if it were complete, nor put where the user looks; a save
    // leaves the file already there as it was. A mail's file is put in place with its message.
    std::error_code ec;
    // Saves and opened files are committed here, a mail's file only when the message is sent; a
    // commit that fails is shown like a write failure.
    if (failure || (mode != ExportMail && !file->commit(true, ec))) {
        presentViewController(exportFailedAlert(failure ? *failure : exportFailure(mode, file->path(), ec)),
                              true);
        // The folder made for a file to open in another program goes with it (it goes only when empty).
        if (mode == ExportOpenIn)
            std::filesystem::remove(std::filesystem::path(file->path()).parent_path(), ec);
        return;
    }
    // Only a complete, committed file is mailed or opened.
    if (mode == ExportMail)
        mailOutput(file);
    else if (mode == ExportOpenIn)
        openIn(file->path());
}

void BrowseViewController::mailOutput(const std::shared_ptr<foundation::files::NewFile>& file) {
    const std::string path = file->path();
    host::MailMessage message;
    // The subject carries the workspace's name.
    message.subject = foundation::formatText(tr("Ovrida: %@"), {workspaceBaseName()});
    message.attachments = {path};
    // The file goes in place with the message, so that the disk's flushes serve both. Where the message
    // is when no mail program took it (with the data's own file to save), why it could not be written,
    // or why the file could not be put in place (nothing was sent then).
    mail_.sendWith(message, {file.get()},
                   mailResultPresenter(*this, saveCopyOf(*this, path),
                                       [path](ui::ViewController& presenter, const std::error_code& ec) {
                                           presenter.presentViewController(
                                               exportFailedAlert(exportFailure(ExportMail, path, ec)), true);
                                       }));
}

void BrowseViewController::openIn(const std::string& path) {
    // The launcher opens the file in another program, and its result is shown by the presenter.
    launcher_.open(path, launchResultPresenter(*this, path));
}

// --- The row table and the strips' inner tables

std::vector<std::shared_ptr<Cell>> BrowseViewController::cellsInDisplayOrder(size_t row) {
    // The vector always has one slot per column; slots stay null when the row is out of range or
    // its block could not be fetched.
    std::vector<std::shared_ptr<Cell>> out(columns_.size());
    if (columns_.empty() || row >= tableRows_.rowCount())
        return out;
    // A row is held whole or not at all, so checking its first column is enough.
    if (!tableRows_.holds(row, 0)) {
        // The rows the table shows, and as many again after them.
        const auto shown = size_t(std::ceil(tableView_->bounds().height() / double(heightCell_))) + 1;
        if (!fetchBlock(tableRows_, {row - std::min(row, shown), row + 2 * shown, 0, columns_.size() - 1}))
            return out;
    }
    for (size_t k = 0; k < columns_.size(); ++k)
        out[k] = tableRows_.cellAt(row, k);
    return out;
}

int BrowseViewController::numberOfRowsInSection(ui::TableView& table, int) {
    // Hidden, the table reads nothing: the grid is what the user sees.
    if (table.tag() != kRowTableTag || table.isHidden())
        return 0;
    // Edit mode adds one insertion row at the end.
    return int(tableRows_.rowCount()) + (isEditing() ? 1 : 0);
}

std::shared_ptr<ui::TableViewCell> BrowseViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                               IndexPath indexPath) {
    return rowCell(table, indexPath);
}

std::shared_ptr<ui::TableViewCell> BrowseViewController::rowCell(ui::TableView& table, IndexPath indexPath) {
    // The reuse identifier joins the file label, the orientation and the edit state, so a cell is
    // reused only within the same workspace, orientation and mode.
    std::string identifier =
        labelFileInfo_->text() + "-" + std::to_string(long(traitCollection().orientation));
    if (isEditing())
        identifier += "edit";
    table.registerCellFactory(identifier, [this](const std::string& id) {
        auto cell = std::make_shared<BrowseCell>(ui::TableViewCellStyle::Default, id);
        cell->horizontalTableView().setTableDelegate(this);
        return cell;
    });
    auto cell =
        std::static_pointer_cast<BrowseCell>(table.dequeueReusableCellWithIdentifier(identifier, indexPath));
    // A row index past the data rows is the insertion row.
    if (size_t(indexPath.row) >= tableRows_.rowCount()) {
        // The insertion row of edit mode.
        cell->labelRow().setText("");
        cell->horizontalTableView().setHidden(true);
        return cell;
    }
    cell->setContentArray(cellsInDisplayOrder(size_t(indexPath.row)));
    cell->labelRow().setText(std::to_string(tableRows_.rowNum(size_t(indexPath.row))));
    cell->setModeEdit(isEditing());
    ui::TableView& inner = cell->horizontalTableView();
    inner.setHidden(false);
    inner.setRowHeight(double(widthCell_));
    inner.reloadData();
    // The new row's inner table takes the header strip's horizontal position.
    syncScrollView(inner, header_->horizontalTableView());
    return cell;
}

double BrowseViewController::heightForRowAtIndexPath(ui::TableView& table, IndexPath) {
    // The row table's rows are a row high; the strips' turned rows are a column wide.
    return table.tag() == kRowTableTag ? double(heightCell_) : double(widthCell_);
}

bool BrowseViewController::canEditRowAtIndexPath(ui::TableView& table, IndexPath) {
    return table.tag() == kRowTableTag;
}

ui::TableViewCellEditingStyle BrowseViewController::editingStyleForRowAtIndexPath(ui::TableView& table,
                                                                                  IndexPath indexPath) {
    if (table.tag() != kRowTableTag || !isEditing())
        return ui::TableViewCellEditingStyle::None;
    // Only the last row, the insertion row of edit mode, offers Insert.
    const bool last = indexPath.row + 1 == table.numberOfRowsInSection(indexPath.section);
    return last ? ui::TableViewCellEditingStyle::Insert : ui::TableViewCellEditingStyle::None;
}

void BrowseViewController::commitEditingStyle(ui::TableView& table, ui::TableViewCellEditingStyle style,
                                              IndexPath) {
    if (table.tag() == kRowTableTag && style == ui::TableViewCellEditingStyle::Insert)
        addRow();
}

void BrowseViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // The cells coming into view are fetched before the grid lays them out.
    if (&scrollView == collectionView_.get()) {
        holdCellsInView();
        verticalBar_->update();
        horizontalBar_->update();
        return;
    }
    const int tag = scrollView.tag();
    // Only a strip's inner table or the header strip is synchronised; other scroll views stop
    // here.
    if (tag != BrowseCell::kInnerTableTag && tag != kHeaderTableTag)
        return;
    ui::TableView& strip = header_->horizontalTableView();
    // The header strip follows the table that scrolled, and then each visible row follows the
    // header strip.
    syncScrollView(strip, scrollView);
    for (ui::TableViewCell* row : tableView_->visibleCells())
        if (auto* cell = dynamic_cast<BrowseCell*>(row))
            syncScrollView(cell->horizontalTableView(), strip);
}

void BrowseViewController::syncScrollView(ui::ScrollView& target, ui::ScrollView& source) {
    // A strip is never synchronised with itself.
    if (&target == &source)
        return;
    Rect b = target.bounds();
    // The inner tables are turned: their y runs sideways.
    if (b.origin.y == source.contentOffset().y)
        return;
    b.origin.y = source.contentOffset().y;
    target.setBounds(b);
    target.setNeedsLayout();
}

void BrowseViewController::controllerDidChangeContent(store::FetchedResultsController&) {
    // A change in the fetched results reloads only the row table.
    tableView_->reloadData();
}
