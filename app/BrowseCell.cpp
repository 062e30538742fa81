// The row strips: construction, inner cells built once per reuse identifier and filled on every display,
// Return onto the next inner row, and what the end of editing commits in a row and in the header.
#include "app/BrowseCell.h"

#include "platform/ui/Environment.h"
#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

using ui::Color;
using ui::IndexPath;
using ui::Rect;

namespace {

// Quarter turns written exactly: the sine and cosine of pi/2 would leave 6e-17 in every frame.
const ui::AffineTransform kTurnLeft{0, -1, 1, 0, 0, 0};  // -pi/2
// The two transforms are inverses, so an element turned right inside the left-turned inner table
// reads upright.
const ui::AffineTransform kTurnRight{0, 1, -1, 0, 0, 0}; // +pi/2

// This is the 2-point grey outline shared by the edit fields, the row display boxes and the header
// labels.
void setBorder(ui::View& view) {
    view.layer().setBorderColor(kBorderGrey);
    view.layer().setBorderWidth(2);
}

// There are separate reuse identifiers for display, "+" and edit cells, so a dequeued cell already
// holds the element its kind needs.
const char* const kSubCell = "SubCell";
const char* const kAddSubCell = "AddSubCell";
const char* const kEditSubCell = "EditSubCell";

} // namespace

// --- the family

template <class Base, class Item> void BrowseStrip<Base, Item>::construct() {
    const double w = std::trunc(this->frame().width());
    const double h = externalRowHeight();
    // A strip narrower than the label leaves the inner table no width rather than a negative one.
    const double inner = std::max(0.0, w - kLabelWidth);
    // The table is created with its sides swapped (h wide, inner tall), turned left, and then
    // given its final frame. It therefore shows as a band right of the label whose rows run
    // sideways. For example, a 370-wide BrowseCell gives inner=320 and h=40, so the table occupies
    // x 50..370.
    horizontalTableView_ = std::make_shared<ui::TableView>(Rect{0, 0, h, inner}, ui::TableViewStyle::Plain);
    horizontalTableView_->setAutoresizingMask(ui::FlexibleWidth);
    horizontalTableView_->setTransform(kTurnLeft);
    horizontalTableView_->setFrame({kLabelWidth, 0, inner, h});
    // The strip is only the data source. The delegate is whatever the owner sets, and
    // stripDelegate casts it.
    horizontalTableView_->setDataSource(this);
    horizontalTableView_->setTag(kInnerTableTag);
    horizontalTableView_->setIdentifier("horizontalTableView");
    horizontalTableView_->setShowsVerticalScrollIndicator(false);
    horizontalTableView_->setShowsHorizontalScrollIndicator(false);
    horizontalTableView_->setAllowsSelection(false);
    this->addSubview(horizontalTableView_);

    labelRow_ = std::make_shared<ui::Label>(Rect{0, 0, kLabelWidth, h});
    labelRow_->setIdentifier("labelRow");
    labelRow_->setBackgroundColor(Color{0.9, 0.9, 0.9, 1});
    // Helvetica is used when it can be found; otherwise the system font at the same size.
    labelRow_->setFont(gfx::Font::named("Helvetica", 14).value_or(gfx::Font::system(14)));
    labelRow_->setTextAlignment(gfx::TextAlignment::Right);
    this->addSubview(labelRow_);
}

// The cast gives null when no delegate is set or when it is not a BrowseCellDelegate, so every
// caller checks the result.
template <class Base, class Item> BrowseCellDelegate* BrowseStrip<Base, Item>::stripDelegate() const {
    return horizontalTableView_ ? dynamic_cast<BrowseCellDelegate*>(horizontalTableView_->tableDelegate())
                                : nullptr;
}

// cellForRowAtIndexPath uses this both to tell whether a dequeued cell was built yet and to reach
// its field, whose tag changes.
template <class Base, class Item> ui::View* BrowseStrip<Base, Item>::firstElement(ui::TableViewCell& cell) {
    // The content view may also hold the cell's own (unused) text labels.
    for (const auto& sub : cell.contentView().subviews())
        if (!cell.isOwnLabel(sub.get()))
            return sub.get();
    return nullptr;
}

// The first frame gives the element W-by-H bounds. After the right turn its outline is H wide and
// W tall, and the second frame puts that outline at the cell's origin.
template <class Base, class Item>
void BrowseStrip<Base, Item>::placeTurned(ui::View& element, double W, double H) {
    element.setFrame({0, 0, W, H});
    element.setTransform(kTurnRight);
    element.setFrame({0, 0, H, W});
}

// In edit mode one extra inner row at the end holds the "+" button. For example, 5 entries give 6
// rows while editing and 5 otherwise.
template <class Base, class Item> int BrowseStrip<Base, Item>::numberOfRowsInSection(ui::TableView&, int) {
    return int(contentArray_.size()) + (modeEdit_ ? 1 : 0);
}

template <class Base, class Item>
void BrowseStrip<Base, Item>::buildEditField(ui::TableViewCell& cell, double W, double H) {
    auto field = std::make_shared<ui::TextField>();
    field->setIdentifier("field");
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    field->setReturnKeyType(ui::ReturnKeyType::Next);
    field->setKeyboardType(keyboardForFields());
    field->setAutocorrectionType(ui::TextAutocorrectionType::No);
    field->setBorderStyle(ui::TextBorderStyle::Bezel);
    field->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
    field->setDelegate(this);
    field->addTarget(ui::EditingDidEnd,
                     [this](ui::Control& c) { editingEnded(static_cast<ui::TextField&>(c)); });
    field->setFont(fontForCells());
    setBorder(*field);
    field->setTag(kFieldTag);
    placeTurned(*field, W, H);
    cell.contentView().addSubview(field);
}

template <class Base, class Item>
void BrowseStrip<Base, Item>::buildAddButton(ui::TableViewCell& cell, double W, double H) {
    auto button = std::make_shared<ui::Button>(Rect{}, ui::ButtonType::System);
    button->setIdentifier("addColumn");
    button->setTitle("+");
    button->setHidden(true);
    button->setTag(kAddButtonTag);
    button->addTarget(ui::TouchUpInside, [this](ui::Control&) {
        if (auto* d = stripDelegate())
            d->addEmptyColumn();
    });
    placeTurned(*button, W, H);
    cell.contentView().addSubview(button);
}

template <class Base, class Item>
std::shared_ptr<ui::TableViewCell> BrowseStrip<Base, Item>::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                  IndexPath ip) {
    const int i = ip.row;
    const bool last = i == int(contentArray_.size());
    // Only in edit mode can i reach the entry count, so "last" picks the "+" cell only then.
    const char* id = !modeEdit_ ? kSubCell : last ? kAddSubCell : kEditSubCell;
    auto cell = tableView.dequeueReusableCellWithIdentifier(id, ip);
    // Built once per cell; a reused one keeps its elements.
    if (!firstElement(*cell)) {
        // W is the inner row height, which becomes the column width once turned. H is the strip's
        // own height.
        const double W = std::trunc(tableView.rowHeight());
        const double H = externalRowHeight();
        if (!modeEdit_)
            buildDisplay(*cell, W, H);
        else if (last)
            buildAddButton(*cell, W, H);
        else
            buildEditField(*cell, W, H);
    }
    // Visibility of the "+" is set again on every display from hideButton: a BrowseCell keeps it
    // hidden, while the header shows it.
    if (modeEdit_ && last) {
        if (auto* button = cell->contentView().viewWithTag(kAddButtonTag))
            button->setHidden(hideButton());
    } else if (modeEdit_) {
        // The field is found with firstElement rather than by tag, because the next line
        // overwrites kFieldTag with the row index.
        if (auto* field = dynamic_cast<ui::TextField*>(firstElement(*cell))) {
            // The row index stored as the tag is how editingEnded and Return find the field's
            // entry later.
            field->setTag(i);
            field->setText(textForIndexPath(ip));
        }
    } else {
        // Display cells are refilled on every call, so a reused cell never shows the previous
        // row's value.
        fillDisplay(*cell, i);
    }
    return cell;
}

template <class Base, class Item> bool BrowseStrip<Base, Item>::textFieldShouldReturn(ui::TextField& field) {
    // The next row is the field's tag plus one. On the last row, or with a tag outside the table,
    // Return just ends without moving.
    const IndexPath next{0, field.tag() + 1};
    ui::TableView& table = *horizontalTableView_;
    if (next.row < 0 || next.row >= table.numberOfRowsInSection(0))
        return true;
    // The value is committed before the scroll can take the field's cell away.
    field.resignFirstResponder();
    // The scroll and the forced layout bring the next inner cell into the table before it is asked
    // for. If the table still returns no cell, nothing takes focus.
    table.scrollToRowAtIndexPath(next, ui::TableViewScrollPosition::None, true);
    table.layoutIfNeeded();
    if (auto* cell = table.cellForRowAtIndexPath(next))
        if (auto* element = firstElement(*cell))
            element->becomeFirstResponder();
    return true;
}

// The template's members are defined in this file, so the two combinations in use are instantiated
// here for other files to link against.
template class BrowseStrip<ui::TableViewCell, Cell>;
template class BrowseStrip<ui::View, Column>;

// --- a row

BrowseCell::BrowseCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : BrowseStrip(style, std::move(reuseIdentifier)) {
    // construct is called here rather than in BrowseStrip's constructor, so that its call to
    // externalRowHeight reaches this class's override.
    construct();
}

// Rows beyond the entries, such as the "+" row, read as an empty string.
std::string BrowseCell::textForIndexPath(IndexPath ip) const {
    const Cell* cell = entryAt(ip.row);
    return cell ? cell->data() : std::string();
}

void BrowseCell::updateValue(const std::string& text, size_t index) {
    if (Cell* cell = entryAt(int(index)))
        cell->setData(text);
}

void BrowseCell::editingEnded(ui::TextField& field) {
    field.resignFirstResponder();
    Cell* cell = entryAt(field.tag());
    // A tag beyond the entries or unchanged text returns before anything is stored or marked.
    if (!cell || field.text() == cell->data())
        return;
    updateValue(field.text(), size_t(field.tag()));
    // Only cells that have a colNum mark their column. The set holds each column once, however
    // many of its cells change.
    if (auto* d = stripDelegate())
        if (auto colNum = cell->colNum())
            d->changedColumns().insert(*colNum);
}

// A white, bordered box holds a read-only, non-scrolling text view, and the two are turned as one.
void BrowseCell::buildDisplay(ui::TableViewCell& cell, double W, double H) {
    auto box = std::make_shared<ui::View>(Rect{0, 0, W, H});
    box->setBackgroundColor(Color::white());
    setBorder(*box);
    auto text = std::make_shared<ui::TextView>(Rect{0, 0, W, H});
    text->setEditable(false);
    text->setScrollEnabled(false);
    text->setFont(fontForCells());
    text->setTextAlignment(alignmentForCells());
    text->setTag(kDisplayTag);
    box->addSubview(text);
    placeTurned(*box, W, H);
    cell.contentView().addSubview(box);
}

void BrowseCell::fillDisplay(ui::TableViewCell& cell, int i) {
    if (auto* text = dynamic_cast<ui::TextView*>(cell.contentView().viewWithTag(kDisplayTag)))
        text->setText(textForIndexPath({0, i}));
}

// --- the header

BrowseHeader::BrowseHeader(const Rect& frame) : BrowseStrip(frame) {
    construct();
}

std::string BrowseHeader::textForIndexPath(IndexPath ip) const {
    const Column* column = entryAt(ip.row);
    return column ? column->name() : std::string();
}

void BrowseHeader::updateValue(const std::string& text, size_t index) {
    if (Column* column = entryAt(int(index)))
        column->setName(text);
}

void BrowseHeader::editingEnded(ui::TextField& field) {
    field.resignFirstResponder();
    Column* column = entryAt(field.tag());
    // A tag beyond the columns, such as a stale one, leaves the field untouched.
    if (!column)
        return;
    const size_t index = size_t(field.tag());
    const std::string text = field.text();
    bool accepted = !text.empty();
    // The name is compared with every other column, skipping null entries and the field's own
    // index. Renaming column 2 to column 0's name puts column 2's old name back in the field.
    for (size_t k = 0; accepted && k < contentArray().size(); ++k)
        if (k != index && contentArray()[k] && contentArray()[k]->name() == text)
            accepted = false;
    if (accepted)
        updateValue(text, index);
    else
        field.setText(column->name());
}

void BrowseHeader::popWhere(ui::Button& button) {
    // The tag read here is the inner row that the last fillDisplay stored on this button.
    Column* column = entryAt(button.tag());
    auto* d = stripDelegate();
    if (column && d)
        d->popWhereForColumn(*column, button);
}

Color BrowseHeader::colorForIndexPath(IndexPath ip) const {
    const Column* column = entryAt(ip.row);
    const auto* d = stripDelegate();
    // The colour is green when the Browse filter has an entry for the column's num. It is orange
    // with no filter, no delegate or no column.
    return column && d && d->wheres().count(column->num()) ? kFilteredGreen : kHeaderOrange;
}

void BrowseHeader::buildDisplay(ui::TableViewCell& cell, double W, double H) {
    auto label = std::make_shared<ui::Label>();
    label->setIdentifier("label");
    label->setBackgroundColor(kHeaderOrange);
    label->setFont(fontForCells());
    label->setTextAlignment(alignmentForCells());
    setBorder(*label);
    label->setTag(kDisplayTag);
    placeTurned(*label, W, H);
    cell.contentView().addSubview(label);

    auto button = std::make_shared<ui::Button>(Rect{}, ui::ButtonType::Custom);
    button->setIdentifier("button");
    auto image = ui::imageNamed("filter_icon");
    button->setImage(image);
    // With no image, iw is 0 and the button has no size.
    const double iw = image ? image->size().width : 0;
    // A square frame is unchanged by a quarter turn, so it can be set before the turn: 7 points in
    // from one side and 1 point from the far end of the W-long side.
    button->setFrame({7, W - iw - 1, iw, iw});
    button->setTransform(kTurnRight);
    button->setTag(kFilterButtonTag);
    // The tap reads the button's tag then, which each display sets to its inner row.
    button->addTarget(ui::TouchUpInside, [this](ui::Control& c) { popWhere(static_cast<ui::Button&>(c)); });
    cell.contentView().addSubview(button);
}

void BrowseHeader::fillDisplay(ui::TableViewCell& cell, int i) {
    if (auto* label = dynamic_cast<ui::Label*>(cell.contentView().viewWithTag(kDisplayTag))) {
        label->setText(textForIndexPath({0, i}) + " ");
        // The colour is set on every display, so a filter added or removed shows once the strip
        // reloads.
        label->setBackgroundColor(colorForIndexPath({0, i}));
    }
    // The button is found by its exact type, not by tag, because its tag is replaced with the row
    // index below. The display label is not a Button and is skipped.
    for (const auto& sub : cell.contentView().subviews())
        if (typeid(*sub) == typeid(ui::Button)) {
            sub->setTag(i);
            break;
        }
}
