// The print sheet's list, copies stepper and bar items.
#include "platform/host/PrintSheetViewController.h"

#include "platform/foundation/Tr.h"

#include <algorithm>

using foundation::tr;

namespace host {

namespace {
// The sheet's container (a navigation controller) is what was presented.
ui::ViewController* presenterOf(ui::ViewController& sheet) {
    // Walks up to the outermost parent, which is what was presented; this answers null when the
    // sheet is not being presented.
    ui::ViewController* container = &sheet;
    while (container->parentViewController())
        container = container->parentViewController();
    return container->presentingViewController();
}
} // namespace

PrintSheetViewController::PrintSheetViewController(std::vector<std::string> printers,
                                                   const std::optional<std::string>& defaultPrinter,
                                                   PrintAction onPrint, FileAction onPrintToFile)
    : printers_(std::move(printers)), onPrint_(std::move(onPrint)), onPrintToFile_(std::move(onPrintToFile)) {
    // std::rotate moves the default to the front and keeps the rest in order: {A, B, C} with
    // default C becomes {C, A, B}. A default that is not in the list leaves the order as it is.
    if (defaultPrinter) {
        auto it = std::find(printers_.begin(), printers_.end(), *defaultPrinter);
        if (it != printers_.end())
            std::rotate(printers_.begin(), it, it + 1);
    }
    // With printers, the first one is chosen. With none, the file is chosen only if there is a
    // file action; without one nothing is chosen and Print stays disabled.
    if (!printers_.empty())
        selected_ = printers_.front();
    else
        toFile_ = static_cast<bool>(onPrintToFile_);
    setPreferredContentSize({320, 300});
}

// One row per printer, plus one more for the file when there is a file action.
int PrintSheetViewController::rowCount() const {
    return static_cast<int>(printers_.size()) + (onPrintToFile_ ? 1 : 0);
}

// The file row is the index just past the last printer, for example row 2 with two printers.
bool PrintSheetViewController::isFileRow(int row) const {
    return onPrintToFile_ && row == static_cast<int>(printers_.size());
}

void PrintSheetViewController::loadView() {
    auto root = ui::View::make(ui::Rect{0, 0, 320, 256});
    root->setBackgroundColor(ui::Color::white());
    // With the 320×256 root the table takes the top 200 points. The copies row sits at y 206. The
    // buttons are 50 wide at x 204 and x 258, leaving a 4-point gap and a 12-point right margin.
    const double w = root->bounds().width(), h = root->bounds().height();
    // The copies line sits at the bottom; the printers fill the room above it.
    table_ = std::make_shared<ui::TableView>(ui::Rect{0, 0, w, h - 56});
    table_->setIdentifier("printerTable");
    table_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    table_->setRowHeight(44);
    table_->registerCellFactory("Printer", [](const std::string& id) {
        return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, id);
    });
    table_->setDataSource(this);
    table_->setTableDelegate(this);
    root->addSubview(table_);

    labelNoPrinter_ = std::make_shared<ui::Label>(ui::Rect{16, 16, w - 32, 44});
    labelNoPrinter_->setIdentifier("labelNoPrinter");
    labelNoPrinter_->setText(tr("No printer is set up."));
    labelNoPrinter_->setNumberOfLines(2);
    labelNoPrinter_->setTextColor(ui::Color::gray(0.4));
    labelNoPrinter_->setAutoresizingMask(ui::FlexibleWidth);
    root->addSubview(labelNoPrinter_);

    // A flexible top margin keeps the copies row pinned to the bottom when the sheet grows.
    const unsigned bottom = ui::FlexibleTopMargin;
    labelCopies_ = std::make_shared<ui::Label>(ui::Rect{16, h - 50, w - 140, 44});
    labelCopies_->setIdentifier("labelCopies");
    labelCopies_->setAutoresizingMask(bottom | ui::FlexibleWidth);
    root->addSubview(labelCopies_);
    buttonFewer_ = std::make_shared<ui::Button>(ui::Rect{w - 116, h - 50, 50, 44});
    buttonFewer_->setIdentifier("buttonFewerCopies");
    buttonFewer_->setTitle(std::string("\u2212"));
    buttonFewer_->setAutoresizingMask(bottom | ui::FlexibleLeftMargin);
    // The stepper buttons go through setCopies, which clamps the count.
    buttonFewer_->addTarget(ui::TouchUpInside, [this](ui::Control&) { setCopies(copies_ - 1); });
    root->addSubview(buttonFewer_);
    buttonMore_ = std::make_shared<ui::Button>(ui::Rect{w - 62, h - 50, 50, 44});
    buttonMore_->setIdentifier("buttonMoreCopies");
    buttonMore_->setTitle(std::string("+"));
    buttonMore_->setAutoresizingMask(bottom | ui::FlexibleLeftMargin);
    buttonMore_->addTarget(ui::TouchUpInside, [this](ui::Control&) { setCopies(copies_ + 1); });
    root->addSubview(buttonMore_);
    setView(root);
}

void PrintSheetViewController::viewDidLoad() {
    setTitle(tr("Print"));
    cancelItem_ = std::make_shared<ui::BarButtonItem>(tr("Cancel"), [this](ui::BarButtonItem&) { cancel(); });
    printItem_ = std::make_shared<ui::BarButtonItem>(tr("Print"), [this](ui::BarButtonItem&) { print(); });
    navigationItem().setLeftBarButtonItem(cancelItem_);
    navigationItem().setRightBarButtonItem(printItem_);
    // update() touches the views and the bar items, so it first runs here, once all of them exist.
    update();
}

void PrintSheetViewController::setCopies(int copies) {
    // Clamped to 1…99, so 0 becomes 1 and 150 becomes 99. Before the view loads only the value is
    // stored, and viewDidLoad shows it.
    copies_ = std::clamp(copies, 1, kMaxCopies);
    if (isViewLoaded())
        update();
}

void PrintSheetViewController::update() {
    const bool none = printers_.empty();
    // With no printer the note stands above the list, which then holds the file alone.
    const ui::Rect bounds = view().bounds();
    // With no printer the table starts below the 60-point note. At a height of 256 it spans 60 to
    // 200, and its height never goes below 0.
    const double top = none ? 60 : 0;
    table_->setFrame({0, top, bounds.width(), std::max(0.0, bounds.height() - 56 - top)});
    // The table is hidden only when it has no rows: no printers and no file action.
    table_->setHidden(rowCount() == 0);
    labelNoPrinter_->setHidden(!none);
    labelCopies_->setText(tr("Copies:") + " " + std::to_string(copies_));
    buttonFewer_->setEnabled(copies_ > 1);
    buttonMore_->setEnabled(copies_ < kMaxCopies);
    // A file is written once: copies are for paper.
    for (ui::View* v :
         {static_cast<ui::View*>(labelCopies_.get()), static_cast<ui::View*>(buttonFewer_.get()),
          static_cast<ui::View*>(buttonMore_.get())})
        v->setHidden(toFile_);
    printItem_->setTitle(toFile_ ? tr("Save\u2026") : tr("Print"));
    // Print is enabled for the file or for a chosen printer.
    printItem_->setEnabled(toFile_ || !selected_.empty());
    // Reloading refreshes the checkmarks after the choice changed.
    table_->reloadData();
}

void PrintSheetViewController::close(const std::function<void()>& then) {
    // keep lets the callbacks in then, which capture this, run safely even if dismissal dropped
    // the sheet's last owner; they run after the dismissal has started.
    auto keep = shared_from_this();
    if (ui::ViewController* presenter = presenterOf(*this))
        presenter->dismissViewController(true);
    if (then)
        then();
}

void PrintSheetViewController::cancel() {
    close({});
}

void PrintSheetViewController::print() {
    if (toFile_) {
        close([this] {
            if (onPrintToFile_)
                onPrintToFile_();
        });
        return;
    }
    // With no printer chosen and no file, Print does nothing and the sheet stays.
    if (selected_.empty())
        return;
    close([this] {
        if (onPrint_)
            onPrint_(selected_, copies_);
    });
}

int PrintSheetViewController::numberOfRowsInSection(ui::TableView&, int) {
    return rowCount();
}

std::shared_ptr<ui::TableViewCell> PrintSheetViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                   ui::IndexPath indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("Printer", indexPath);
    const auto row = static_cast<size_t>(indexPath.row);
    bool chosen = false;
    // The file row carries the check only when the file is chosen. A printer row carries it only
    // when it is the chosen printer and the file is not chosen. Rows past both are left blank.
    if (isFileRow(indexPath.row)) {
        cell->textLabel().setText(tr("PDF File"));
        chosen = toFile_;
    } else if (row < printers_.size()) {
        cell->textLabel().setText(printers_[row]);
        chosen = !toFile_ && printers_[row] == selected_;
    }
    cell->setAccessoryType(chosen ? ui::TableViewCellAccessory::Checkmark : ui::TableViewCellAccessory::None);
    return cell;
}

void PrintSheetViewController::didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    // Choosing the file keeps selected_, so selectedPrinter() still names the last printer;
    // choosing a printer turns the file off.
    if (isFileRow(indexPath.row)) {
        toFile_ = true;
    } else if (row < printers_.size()) {
        selected_ = printers_[row];
        toFile_ = false;
    }
    update();
}

} // namespace host
