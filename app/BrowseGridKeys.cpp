// The Browse grid as a spreadsheet: a selected cell (or block of cells) that the arrows move, entering a
// cell with its whole text selected, Return, Tab and Escape while editing, and copying and pasting blocks
// of values as tab-separated text, by those keys or by a cell's right-click menu.
#include "app/BrowseCell.h"
#include "app/BrowseViewController.h"

#include "platform/foundation/DelimitedText.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"
#include "platform/ui/Pasteboard.h"

#include <algorithm>

using foundation::tr;
using ui::IndexPath;
using ui::Key;
using ui::KeyPress;

namespace {

const ui::Color kSelectedBlue{0, 0.48, 1, 1};

// A field's text as one cell of tab-separated text: quoted when it holds a tab, a line break or a quote.
std::string tsvField(const std::string& text) {
    if (!foundation::fieldNeedsQuotes(text, "\t"))
        return text;
    std::string quoted;
    foundation::appendQuotedField(quoted, text);
    return quoted;
}

std::string quotedList(const std::vector<std::string>& names) {
    std::string list;
    for (const auto& name : names)
        list += (list.empty() ? "\"" : ", \"") + name + "\"";
    return list;
}

} // namespace

// --- which cells there are

int BrowseViewController::dataRowCount() const {
    return int(gridRows_.rowCount());
}

bool BrowseViewController::isSelectableCell(IndexPath ip) const {
    if (ip.row < 1 || ip.section < 0)
        return false;
    if (ip.section == 0)
        return ip.row <= int(columns_.size());
    return ip.section <= dataRowCount() && ip.row <= int(columns_.size());
}

BrowseViewController::CellBlock BrowseViewController::selectedBlock() const {
    if (!anchor_)
        return {};
    const IndexPath other = extent_.value_or(*anchor_);
    return {std::min(anchor_->section, other.section), std::max(anchor_->section, other.section),
            std::min(anchor_->row, other.row), std::max(anchor_->row, other.row)};
}

bool BrowseViewController::CellBlock::contains(IndexPath ip) const {
    return !empty() && ip.section >= firstSection && ip.section <= lastSection && ip.row >= firstItem &&
           ip.row <= lastItem;
}

// --- the selection

void BrowseViewController::showSelection(ui::CollectionViewCell& cell, IndexPath ip) {
    const bool selected = selectedBlock().contains(ip);
    cell.layer().setBorderColor(selected ? kSelectedBlue : kBorderGrey);
}

void BrowseViewController::updateSelectionDisplay() {
    for (ui::CollectionViewCell* cell : collectionView_->visibleCells())
        if (auto ip = collectionView_->indexPathForCell(cell))
            showSelection(*cell, *ip);
    grid_->setTakesKeys(anchor_.has_value());
}

void BrowseViewController::selectCell(IndexPath ip, bool extend) {
    if (!isSelectableCell(ip))
        return;
    if (extend && anchor_)
        extent_ = ip;
    else {
        anchor_ = ip;
        extent_.reset();
    }
    revealItem(ip);
    updateSelectionDisplay();
    // The grid takes the keys unless a cell of it is being edited.
    if (!editingCell())
        grid_->becomeFirstResponder();
}

void BrowseViewController::clearSelection() {
    anchor_.reset();
    extent_.reset();
    if (isViewLoaded())
        updateSelectionDisplay();
}

void BrowseViewController::revealItem(IndexPath ip) {
    auto attributes = layout_->layoutAttributesForItemAtIndexPath(ip);
    if (!attributes)
        return;
    ui::CollectionView& grid = *collectionView_;
    const ui::Rect b = grid.bounds();
    const ui::Rect item = attributes->frame;
    // The names (top) and the row numbers (left) stay pinned over the part they cover.
    const double top = ip.section > 0 ? height(0, &grid) : 0;
    const double left = ip.row > 0 ? width(0, &grid) : 0;
    const double bottom = b.maxY() - grid.contentInset().bottom;
    ui::Point offset = b.origin;
    if (item.minX() < b.minX() + left)
        offset.x = item.minX() - left;
    else if (item.maxX() > b.maxX())
        offset.x = item.maxX() - b.width();
    if (item.minY() < b.minY() + top)
        offset.y = item.minY() - top;
    else if (item.maxY() > bottom)
        offset.y = item.maxY() - (b.height() - grid.contentInset().bottom);
    offset = grid.clampedOffset(offset);
    if (offset != b.origin)
        grid.setContentOffset(offset);
    grid.layoutIfNeeded();
}

// --- editing a cell

EditCell* BrowseViewController::editingCell() const {
    ui::Window* window = collectionView_ ? collectionView_->window() : nullptr;
    auto* field = window ? dynamic_cast<ui::TextField*>(window->firstResponder()) : nullptr;
    auto* cell = field ? ancestorOfView<EditCell>(*field) : nullptr;
    return cell && cell->isDescendantOfView(collectionView_.get()) ? cell : nullptr;
}

void BrowseViewController::beginEditingCell(IndexPath ip, const std::optional<std::string>& typed) {
    if (!isEditing() || !isSelectableCell(ip))
        return;
    selectCell(ip, false);
    auto* cell = dynamic_cast<EditCell*>(collectionView_->cellForItemAtIndexPath(ip));
    if (!cell || !cell->field().becomeFirstResponder())
        return;
    // Entering selects the whole text; a character typed on the selected cell replaces it.
    if (typed)
        cell->field().insertText(*typed);
}

void BrowseViewController::fieldDidBeginEditing(ui::TextField& field) {
    field.setSelectedRange({0, field.text().size()});
    if (auto* cell = ancestorOfView<EditCell>(field)) {
        anchor_ = cell->indexPath();
        extent_.reset();
        updateSelectionDisplay();
    }
}

void BrowseViewController::endEditingCell(bool revert) {
    EditCell* cell = editingCell();
    if (!cell)
        return;
    if (revert)
        cell->field().setText(storedText(cell->indexPath()));
    // The end of editing commits what the field holds (nothing new after a revert).
    cell->field().resignFirstResponder();
}

std::string BrowseViewController::storedText(IndexPath ip, const std::optional<GridRows::Block>& around) {
    if (ip.section == 0)
        return ip.row >= 1 && size_t(ip.row) <= columns_.size() ? columns_[size_t(ip.row - 1)]->name() : "";
    return isSelectableCell(ip) ? shownTextAt(size_t(ip.section - 1), size_t(ip.row - 1), around) : "";
}

// Where a move from `from` lands: along a row (Tab) it runs on into the next row's first cell, down a
// column (Return, arrows) it stops at the last row; the names' row is left only by the arrows.
std::optional<IndexPath> BrowseViewController::cellBeside(IndexPath from, int down, int across,
                                                          bool wrap) const {
    IndexPath to{from.section + down, from.row + across};
    if (isSelectableCell(to))
        return to;
    if (!wrap || across == 0)
        return std::nullopt;
    if (across > 0) {
        const IndexPath next{from.section + 1, 1};
        return isSelectableCell(next) ? std::optional(next) : std::nullopt;
    }
    const IndexPath previous{from.section - 1, int(columns_.size())};
    return isSelectableCell(previous) ? std::optional(previous) : std::nullopt;
}

bool BrowseViewController::gridKey(const KeyPress& press) {
    if (!isViewLoaded() || !anchor_)
        return false;
    EditCell* editing = editingCell();
    const IndexPath at = editing ? editing->indexPath() : (extent_.value_or(*anchor_));
    const bool shift = press.shift();
    const bool plain = (press.modifiers & ~unsigned(ui::ModifierShift)) == 0;
    auto moveTo = [&](std::optional<IndexPath> to, bool extend = false) {
        if (editing)
            endEditingCell(false);
        selectCell(to.value_or(editing ? at : *anchor_), extend);
        return true;
    };
    if (press.isControl("c"))
        return copySelection();
    if (press.isControl("v"))
        return pasteText(ui::Pasteboard::general().string());
    const int lastRow = dataRowCount(), lastColumn = int(columns_.size());
    // Ctrl+Home and Ctrl+End: the grid's first and last cells.
    if ((press.modifiers & ~unsigned(ui::ModifierShift)) == ui::ModifierControl &&
        (press.key == Key::Home || press.key == Key::End)) {
        const IndexPath to =
            press.key == Key::Home ? IndexPath{std::min(1, lastRow), 1} : IndexPath{lastRow, lastColumn};
        return moveTo(isSelectableCell(to) ? std::optional(to) : std::nullopt, shift && !editing);
    }
    if (!plain)
        return false;
    switch (press.key) {
    case Key::Tab:
        return moveTo(cellBeside(at, 0, shift ? -1 : 1, true));
    case Key::Return:
        if (!editing && isEditing() && !shift) {
            beginEditingCell(*anchor_, std::nullopt);
            return true;
        }
        // A new name leaves the selection on it: the next key belongs to the names' row.
        if (editing && at.section == 0)
            return moveTo(at);
        return moveTo(cellBeside(at, shift ? -1 : 1, 0, false));
    case Key::Escape:
        if (!editing)
            return false;
        endEditingCell(true);
        selectCell(at, false);
        return true;
    case Key::Up:
    case Key::Down:
        return moveTo(cellBeside(at, press.key == Key::Up ? -1 : 1, 0, false), shift && !editing);
    case Key::Left:
    case Key::Right:
        // While a cell is edited they move the caret (the field took them).
        return moveTo(cellBeside(at, 0, press.key == Key::Left ? -1 : 1, false), shift && !editing);
    case Key::PageUp:
    case Key::PageDown: {
        // A view's worth of rows up or down, as far as the grid goes.
        const ui::Rect b = collectionView_->bounds();
        const int page = std::max(
            1, int((b.height() - kNamesHeight - collectionView_->contentInset().bottom) / kRowHeight));
        const int section = std::clamp(at.section + (press.key == Key::PageUp ? -page : page), 0, lastRow);
        return moveTo(IndexPath{section, at.row}, shift && !editing);
    }
    case Key::Home:
    case Key::End:
        // The row's first and last cells (the field takes them while a cell is edited).
        return moveTo(IndexPath{at.section, press.key == Key::Home ? 1 : lastColumn}, shift && !editing);
    default:
        break;
    }
    if (!press.typesText() || editing)
        return false;
    // A character typed on the selected cell starts its edit with that character, as in a spreadsheet:
    // outside edit mode, edit mode comes first.
    if (!isEditing()) {
        if (busy_ || !editButton_->isEnabled())
            return false;
        setEditing(true, true);
        if (!isEditing())
            return false;
    }
    beginEditingCell(*anchor_, press.text);
    return true;
}

// --- copy and paste

std::optional<GridRows::Block> BrowseViewController::blockFrom(IndexPath ip, const CellBlock& block) const {
    if (ip.section < 1 || ip.row < 1 || block.lastItem < 1)
        return std::nullopt;
    // Rows from this one on, as many as make a few views' worth of cells, the block's columns wide.
    constexpr size_t kCells = 20000;
    const auto firstColumn = size_t(std::max(block.firstItem, 1) - 1),
               lastColumn = size_t(block.lastItem - 1);
    const size_t rows = std::max<size_t>(1, kCells / (lastColumn - firstColumn + 1));
    const auto row = size_t(ip.section - 1);
    return GridRows::Block{row, std::min(row + rows - 1, size_t(std::max(block.lastSection, 1) - 1)),
                           firstColumn, lastColumn};
}

bool BrowseViewController::copySelection() {
    const CellBlock block = selectedBlock();
    if (block.empty())
        return false;
    // What is being edited is copied as it reads now.
    EditCell* editing = editingCell();
    std::string text;
    for (int s = block.firstSection; s <= block.lastSection; ++s) {
        for (int c = block.firstItem; c <= block.lastItem; ++c) {
            if (c > block.firstItem)
                text += '\t';
            const IndexPath ip{s, c};
            text += tsvField(editing && editing->indexPath() == ip ? editing->field().text()
                                                                   : storedText(ip, blockFrom(ip, block)));
        }
        text += '\n';
    }
    ui::Pasteboard::general().setString(text);
    return true;
}

bool BrowseViewController::pasteText(const std::string& text) {
    if (!anchor_)
        return false;
    if (!isEditing()) {
        showPasteRefusal(tr("Values can be pasted in edit mode: choose Edit first."));
        return true;
    }
    const auto lines = foundation::readDelimitedText(text, '\t');
    if (lines.empty())
        return true;
    endEditingCell(false);
    const CellBlock block = selectedBlock();
    const IndexPath from{block.firstSection, block.firstItem};
    size_t widest = 0;
    for (const auto& line : lines)
        widest = std::max(widest, line.size());
    // The rows and columns the block needs past the grid's end are added first, when they can be.
    // Line i goes to the grid's row from.section + i: from the names' row, the first line names the
    // columns and the next ones fill the data rows from the first.
    const int lastSection = from.section + int(lines.size()) - 1;
    const int rowsNeeded = std::max(0, lastSection - dataRowCount());
    const int columnsNeeded = std::max(0, from.row + int(widest) - 1 - int(columns_.size()));
    if (rowsNeeded > 0 && !wheres_.empty()) {
        showPasteRefusal(foundation::formatText(
            tr("The pasted text has %d more rows than the filter shows below the selected "
               "cell. Remove the filter to paste past the last row."),
            {std::to_string(rowsNeeded)}));
        return true;
    }
    if (model_->countColumns() + uint64_t(columnsNeeded) > kVariableLimit) {
        showPasteRefusal(foundation::formatText(
            tr("The pasted text needs %d more variables than the limit of %d allows. Nothing "
               "was pasted."),
            {std::to_string(model_->countColumns() + uint64_t(columnsNeeded) - kVariableLimit),
             std::to_string(kVariableLimit)}));
        return true;
    }
    for (int i = 0; i < columnsNeeded; ++i)
        model_->addEmptyColumn();
    for (int i = 0; i < rowsNeeded; ++i)
        model_->addEmptyRow();
    if (rowsNeeded > 0 || columnsNeeded > 0) {
        model_->saveContext();
        refresh(false);
    }
    std::vector<std::string> refusedNames;
    // The values the variables' types cannot read: how many, and the first with its column.
    size_t unread = 0;
    std::string firstUnread;
    const Column* firstUnreadColumn = nullptr;
    for (size_t i = 0; i < lines.size(); ++i)
        for (size_t j = 0; j < lines[i].size(); ++j) {
            const IndexPath ip{from.section + int(i), from.row + int(j)};
            const std::string& value = lines[i][j];
            if (ip.section == 0) {
                if (!renameColumn(size_t(ip.row - 1), value))
                    refusedNames.push_back(value);
                continue;
            }
            if (!isSelectableCell(ip))
                continue;
            const CellBlock pasted{from.section, from.section + int(lines.size()) - 1, from.row,
                                   from.row + int(widest) - 1};
            auto stored = storedCell(size_t(ip.section - 1), size_t(ip.row - 1), blockFrom(ip, pasted));
            if (!stored || !noteEdit(*stored, value))
                continue;
            if (const Column* column = unreadingColumn(*stored, value); column && unread++ == 0) {
                firstUnread = value;
                firstUnreadColumn = column;
            }
        }
    saveEdits();
    collectionView_->reloadData();
    collectionView_->layoutIfNeeded();
    selectCell(from, false);
    extent_ = IndexPath{from.section + int(lines.size()) - 1, from.row + int(widest) - 1};
    updateSelectionDisplay();
    const std::string refusal =
        refusedNames.empty()
            ? std::string()
            : foundation::formatText(tr("A variable's name must be new and not empty. Not taken: %@"),
                                     {quotedList(refusedNames)});
    if (firstUnreadColumn)
        tellUnreadable(unread, firstUnread, *firstUnreadColumn, true, refusal);
    else if (!refusal.empty())
        showPasteRefusal(refusal);
    return true;
}

std::vector<ui::MenuAction> BrowseViewController::cellMenu(IndexPath ip) {
    if (!isSelectableCell(ip))
        return {};
    if (!selectedBlock().contains(ip)) {
        // As a move by a key would: the cell being edited commits first.
        endEditingCell(false);
        selectCell(ip, false);
    }
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    auto self = [weak] { return std::static_pointer_cast<BrowseViewController>(weak.lock()); };
    std::vector<ui::MenuAction> menu{{tr("Copy"), false, [self] {
                                          if (auto browse = self())
                                              browse->copySelection();
                                      }}};
    // Outside edit mode the cells are read-only; an empty pasteboard has nothing to give.
    if (isEditing() && !foundation::readDelimitedText(ui::Pasteboard::general().string(), '\t').empty())
        menu.push_back({tr("Paste"), false, [self] {
                            if (auto browse = self())
                                browse->pasteText(ui::Pasteboard::general().string());
                        }});
    return menu;
}

void BrowseViewController::showPasteRefusal(const std::string& message) {
    auto alert = std::make_shared<ui::AlertController>(tr("Paste"), message, ui::AlertControllerStyle::Alert);
    alert->addAction({tr("OK"), ui::AlertActionStyle::Default, {}});
    presentViewController(alert, true);
}

bool BrowseViewController::shouldChangeCharactersInRange(ui::TextField& field, ui::TextRange,
                                                         const std::string& replacement) {
    if (replacement.find_first_of("\t\r\n") == std::string::npos || !ancestorOfView<EditCell>(field))
        return true;
    // After the field's own turn: the paste ends its editing and lays the grid out again.
    dispatch::mainQueue().async([weak = weak_from_this(), replacement] {
        if (auto self = std::static_pointer_cast<BrowseViewController>(weak.lock()))
            self->pasteText(replacement);
    });
    return false;
}

void BrowseViewController::didSelectItemAtIndexPath(ui::CollectionView&, IndexPath ip) {
    if (isSelectableCell(ip))
        selectCell(ip, false);
}
