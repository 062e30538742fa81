// The frame's views, pop-overs, run and share flow.
#include "analysis/AnalysisDetailViewController.h"

#include "analysis/QVPDFWriter.h"
#include "analysis/ReportFiles.h"
#include "common/DesktopServices.h"
#include "common/FilterNavigationController.h"
#include "common/GlossaryViewController.h"
#include "common/Presentation.h"
#include "common/SaveFiles.h"
#include "common/ShareAlerts.h"
#include "common/WheresViewController.h"
#include "platform/foundation/FileWriting.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"
#include "platform/host/PrintSheetViewController.h"
#include "platform/ui/Environment.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using foundation::tr;
namespace fs = std::filesystem;

namespace {

// The flexible width lets the label stretch with the root's width while its left edge and height
// stay put.
std::shared_ptr<ui::Label> makeLabel(const char* identifier, ui::Rect frame, double size) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setIdentifier(identifier);
    label->setFont(gfx::Font::system(size));
    label->setAutoresizingMask(ui::FlexibleWidth);
    return label;
}

} // namespace

AnalysisDetailViewController::AnalysisDetailViewController() : model_(&Model::sharedModel()) {}

// The screen's root: a change of its size lays the chooser pair out again, while the screen is there
// (a report's writer may hold the view longer).
class AnalysisDetailViewController::RootView : public ui::View {
  public:
    // The 320 by 480 frame is only a starting size. loadView resizes the root to the page for a
    // report, and the host sizes it on screen.
    explicit RootView(AnalysisDetailViewController& owner) : View(ui::Rect{0, 0, 320, 480}), owner_(&owner) {}
    // layoutChooserPair reads the root's bounds, so each resize places the chooser pair again.
    void layoutSubviews() override {
        View::layoutSubviews();
        if (owner_)
            owner_->layoutChooserPair();
    }
    void forgetOwner() { owner_ = nullptr; }

  private:
    AnalysisDetailViewController* owner_;
};

AnalysisDetailViewController::~AnalysisDetailViewController() {
    // The owner is cleared only if the view was loaded and is still the RootView made in loadView.
    // A root that outlives this controller then stops calling into it.
    if (auto* root = isViewLoaded() ? dynamic_cast<RootView*>(&view()) : nullptr)
        root->forgetOwner();
}

// Unknown is returned when there is no analysis or no left variable. The same holds for rightType.
VariableType AnalysisDetailViewController::leftType() const {
    auto left = analysis() ? analysis()->left() : nullptr;
    return left ? left->variableType() : VariableType::Unknown;
}

VariableType AnalysisDetailViewController::rightType() const {
    auto right = analysis() ? analysis()->right() : nullptr;
    return right ? right->variableType() : VariableType::Unknown;
}

// --- Views and life cycle

void AnalysisDetailViewController::loadView() {
    // forOutput_ must be set before the view loads, as makeOutputController does. The page size
    // applied here then sets the width every label below is built from.
    setView(std::make_shared<RootView>(*this));
    auto& root = view();
    if (forOutput_)
        root.setFrame({0, 0, QVPDFWriter::kPageWidth, QVPDFWriter::kPageHeight});
    root.setBackgroundColor(ui::Color::white());
    // The width is read after any resize, so a report's labels span the page width instead of the
    // 320-point start.
    const double w = root.bounds().width();
    labelType_ = makeLabel("labelType", {20, 12, w - 40, 24}, 17);
    labelType_->setFont(gfx::Font::boldSystem(17));
    labelSingleTitle_ = makeLabel("labelSingleTitle", {20, 38, w - 40, 22}, 15);
    // On screen the filter line is a button that opens the editor and the filters beside it; the
    // report, which shows no controls, has the same line as one label with its prompt.
    buttonWhere_ = std::make_shared<ui::Button>(ui::Rect{12, 62, 80, 36});
    buttonWhere_->setIdentifier("buttonWhere");
    buttonWhere_->titleLabel().setTextAlignment(gfx::TextAlignment::Left);
    buttonWhere_->addTarget(ui::TouchUpInside, [this](ui::Control& sender) { setWhere(sender); });
    labelWhere_ = makeLabel("labelWhere", {92, 62, w - 112, 36}, 14);
    labelWhere_->setNumberOfLines(2);
    labelWhere_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    labelWhereWithPrompt_ = makeLabel("labelWhereWithPrompt", {20, 62, w - 40, 36}, 14);
    labelWhereWithPrompt_->setNumberOfLines(2);
    labelWhereWithPrompt_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    labelRightVar_ = makeLabel("labelRightVar", {20, 100, w - 40, 22}, 15);
    // On screen, the filter button and its label show. In a report, only the prompted label shows.
    buttonWhere_->setHidden(forOutput_);
    labelWhere_->setHidden(forOutput_);
    labelWhereWithPrompt_->setHidden(!forOutput_);
    for (const auto& label :
         {labelType_, labelSingleTitle_, labelWhere_, labelWhereWithPrompt_, labelRightVar_})
        root.addSubview(label);
    root.addSubview(buttonWhere_);
    // The content starts below the header: labelRightVar ends at 100 + 22 = 122, and a 4-point gap
    // gives 126.
    contentTop_ = 126;
}

void AnalysisDetailViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    shareItem_ = std::make_shared<ui::BarButtonItem>(ui::BarButtonItem::SystemItem::Action,
                                                     [this](ui::BarButtonItem& item) { share(item); });
    // Glossary is offered only when glossaryTerms returns terms. Share is always present.
    if (glossaryTerms()) {
        glossaryItem_ = std::make_shared<ui::BarButtonItem>(
            ui::BarButtonItem::SystemItem::Bookmarks, [this](ui::BarButtonItem& item) { glossary(item); });
        navigationItem().rightBarButtonItems = {shareItem_, glossaryItem_};
    } else {
        navigationItem().rightBarButtonItems = {shareItem_};
    }
    setTitle(tr("Analysis"));
    // These texts stand until a run or a subclass replaces them.
    labelType_->setText(tr("Type: Unknown"));
    buttonWhere_->setTitle(tr("Filters:"));
    // Passing nullptr as the object means any sender's column-removed notification reaches
    // columnRemoved. The token is kept in columnRemoved_.
    columnRemoved_ = foundation::NotificationCenter::defaultCenter().observe(
        Model::ColumnRemovedNotification, nullptr,
        [this](const foundation::Notification&) { columnRemoved(); });
}

void AnalysisDetailViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // showing_ decides whether a column removal runs the analysis at once.
    showing_ = true;
}

void AnalysisDetailViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    showing_ = false;
    // A print sheet still open when the screen leaves is closed with it.
    closePrintSheet(animated);
}

void AnalysisDetailViewController::displayInitial() {
    const std::string where =
        model_ && analysis_ ? model_->stringForWhereAnalysis(*analysis_) : std::string();
    if (labelWhere_)
        labelWhere_->setText(where);
    if (labelWhereWithPrompt_)
        labelWhereWithPrompt_->setText(foundation::formatText(tr("Filters: %@"), {where}));
}

bool AnalysisDetailViewController::isValid(AnalysisError&) const {
    // The base screen is always valid and never fills the error.
    return true;
}

void AnalysisDetailViewController::runAnalysis() {
    // The pair of variables stays in the context until the run's result is shown: their names and types,
    // asked for a score of times while the texts, titles and charts are laid out, come from the objects
    // the context holds (what a read would give) instead of a read of the workspace each.
    heldPair_ = {analysis_ ? analysis_->left() : nullptr, analysis_ ? analysis_->right() : nullptr};
    // Validation may correct the analysis, and the run reads what it saved; the worker starts before
    // the texts are shown, so it computes while they are laid out (its result hops here only after).
    AnalysisError error;
    const bool valid = isValid(error);
    // Sharing is allowed after a valid check, or when the kind shares anyway. running_ is true
    // only if computation actually started.
    shareable_ = valid || sharesWhenInvalid();
    running_ = (valid || computesWhenInvalid()) && startComputation(valid);
    if (!running_)
        runner_.invalidate(); // whatever an earlier run finds is no longer what the screen asks for
    // Until the run's result is shown the screen holds the last result under the new choices' labels.
    if (shareItem_ && !forOutput_)
        shareItem_->setEnabled(shareable_ && !running_);
    displayInitial();
    // An invalid analysis shows the error's message in place of the progress text.
    showMessage(valid ? tr("Calculating...") : error.message);
    if (!running_)
        heldPair_ = {};
}

void AnalysisDetailViewController::runShown() {
    // Once the result is shown the held pair is released. Sharing then follows the shareable_
    // worked out when the run began.
    heldPair_ = {};
    running_ = false;
    if (shareItem_ && !forOutput_)
        shareItem_->setEnabled(shareable_);
}

void AnalysisDetailViewController::showReadFailure(const StoreFailure& failure) {
    heldPair_ = {};
    running_ = false;
    // A read failure disables sharing even in a report copy.
    if (shareItem_)
        shareItem_->setEnabled(false);
    showMessage(failure.message());
}

void AnalysisDetailViewController::columnRemoved() {
    // A run begun before the removal may have read the column: it is dropped. A hidden screen runs
    // again when it appears.
    runner_.invalidate();
    // Only a visible, loaded screen runs again here.
    if (showing_ && isViewLoaded())
        runAnalysis();
}

// --- Pop-overs

void AnalysisDetailViewController::presentPopover(const std::shared_ptr<ui::ViewController>& content,
                                                  ui::View* sourceView, ui::BarButtonItem* item,
                                                  bool rerunsOnClose) {
    auto nav = std::make_shared<FilterNavigationController>(content);
    nav->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
    ui::Size size = content->preferredContentSize();
    // The popover is sized for the content plus the navigation bar. A 400 by 200 list, for
    // example, asks for 400 by 200 plus BarHeight, so the content keeps its own height below the
    // bar.
    nav->setPreferredContentSize({size.width, size.height + ui::NavigationController::BarHeight});
    nav->popoverPresentationController().sourceView = sourceView;
    nav->popoverPresentationController().barButtonItem = item;
    if (rerunsOnClose) {
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        // Closing the popover refreshes the screen as on appearance. The weak reference makes a
        // close after the screen is gone do nothing. Only the filter editor asks for this.
        nav->onClosed = [weak] {
            if (auto self = weak.lock())
                self->viewWillAppear(false);
        };
    }
    presentViewController(nav, true);
}

std::shared_ptr<ui::Button> AnalysisDetailViewController::addVariableChooser(const char* identifier,
                                                                             int position,
                                                                             const ui::Rect& frame) {
    // The frame may be empty, since layoutChooserPair sets it. The tag stores the picker position
    // that chooseVariable reads back from the sender.
    auto button = std::make_shared<ui::Button>(frame);
    button->setIdentifier(identifier);
    button->setTag(position);
    button->setTitle(tr("Choose Variable"));
    button->titleLabel().setLineBreakMode(gfx::LineBreakMode::TruncateMiddle);
    button->setHidden(isForOutput());
    button->addTarget(ui::TouchUpInside, [this](ui::Control& sender) { chooseVariable(sender); });
    view().addSubview(button);
    return button;
}

void AnalysisDetailViewController::addChooserPair(std::shared_ptr<ui::Button>& left,
                                                  std::shared_ptr<ui::Button>& right, double between) {
    // The buttons are kept as weak references, so layout stops once they are gone. between is the
    // width of labelRightVar, which sits between them. Its autoresizing is cleared because the
    // layout sets its frame outright.
    left = addVariableChooser("buttonLeft", PickerPositionLeft, {});
    right = addVariableChooser("buttonRight", PickerPositionRight, {});
    chooserLeft_ = left;
    chooserRight_ = right;
    chooserBetween_ = between;
    labelRightVar()->setAutoresizingMask(0);
    labelRightVar()->setTextAlignment(gfx::TextAlignment::Center);
    labelRightVar()->setHidden(isForOutput());
    layoutChooserPair();
}

void AnalysisDetailViewController::layoutChooserPair() {
    auto left = chooserLeft_.lock(), right = chooserRight_.lock();
    if (!left || !right)
        return;
    constexpr double margin = 20, top = 96, height = 28, gap = 4;
    // Room is never negative. At width 320 with between 40: 320 − 40 − 40 − 8 = 232.
    const double room = std::max(0.0, view().bounds().width() - 2 * margin - chooserBetween_ - 2 * gap);
    double wl = std::ceil(left->sizeThatFits({}).width), wr = std::ceil(right->sizeThatFits({}).width);
    // When both titles fit, they keep their widths. With 200 and 80 in 232 of room, half is 116.
    // The left is over half and the right is not, so the left gets 232 − 80 = 152. When both are
    // over half, each gets 116.
    if (wl + wr > room) {
        const double half = room / 2;
        if (wl <= half)
            wr = room - wl;
        else if (wr <= half)
            wl = room - wr;
        else
            wl = wr = half;
    }
    // The left sits at x 20, the label after a 4-point gap, and the right after the label and
    // another gap. With a left of 152 and between 40, the label is at 176 and the right at 220.
    left->setFrame({margin, top, wl, height});
    labelRightVar()->setFrame({margin + wl + gap, top, chooserBetween_, height});
    right->setFrame({margin + wl + gap + chooserBetween_ + gap, top, wr, height});
}

void AnalysisDetailViewController::titleChooserPair(ui::Button& left, ui::Button& right) {
    // Only a side that has a variable gets its name. An empty side keeps "Choose Variable". Layout
    // follows because the titles change the fitted widths.
    if (auto column = analysis_ ? analysis_->left() : nullptr)
        left.setTitle(column->name());
    if (auto column = analysis_ ? analysis_->right() : nullptr)
        right.setTitle(column->name());
    layoutChooserPair();
}

std::string AnalysisDetailViewController::leftName() const {
    auto left = analysis_ ? analysis_->left() : nullptr;
    return left ? left->name() : std::string();
}

std::string AnalysisDetailViewController::rightName() const {
    auto right = analysis_ ? analysis_->right() : nullptr;
    return right ? right->name() : std::string();
}

bool AnalysisDetailViewController::hasVariablePair(AnalysisError& error) const {
    if (analysis_ && analysis_->left() && analysis_->right())
        return true;
    // The error is written only on failure, so a caller's earlier error survives a pass.
    error = {errorDomain, -1, tr("Please choose two variables to analyze.")};
    return false;
}

void AnalysisDetailViewController::chooseVariable(ui::View& sender) {
    if (!model_ || !analysis_)
        return;
    const int64_t position = sender.tag();
    std::optional<std::vector<std::shared_ptr<Column>>> preselected;
    // Only the further-variables picker starts with the current choices ticked. Left and right
    // start with none ticked.
    if (position == PickerPositionFurther)
        preselected = analysis_->columns();
    auto picker = std::make_shared<ColumnPickerViewController>(
        ui::TableViewStyle::Plain, model_->columnsToAddToAnalysis(*analysis_, position), preselected,
        static_cast<uint64_t>(position));
    picker->setDelegate(this);
    picker->setPreferredContentSize(listPopoverSize(*picker, 400, 200));
    presentPopover(picker, &sender, nullptr, false);
}

void AnalysisDetailViewController::setWhere(ui::View& sender) {
    if (!model_ || !analysis_)
        return;
    auto wheres = std::make_shared<WheresViewController>(ui::TableViewStyle::Plain);
    wheres->setAnalysis(analysis_);
    wheres->setModel(model_);
    // Loading the view here means whatever the editor sets on load is in place when presentPopover
    // reads its preferred size.
    wheres->view();
    presentPopover(wheres, &sender, nullptr, true);
}

void AnalysisDetailViewController::glossary(ui::BarButtonItem& sender) {
    if (auto terms = glossaryTerms())
        GlossaryViewController::presentFromBarButtonItem(*this, sender, *terms);
}

void AnalysisDetailViewController::popoverPresentationControllerDidDismissPopover(ui::ViewController&) {
    // A popover dismissed from outside refreshes the screen as a closed one does.
    viewWillAppear(false);
}

void AnalysisDetailViewController::picker(ColumnPickerViewController&,
                                          const std::vector<std::shared_ptr<Column>>& pickedColumns,
                                          uint64_t position) {
    if (model_ && analysis_) {
        // For further variables the picked list replaces the old ones: all are removed, then the
        // picked are added. For left or right only the first pick counts, and an empty pick leaves
        // that side as it was.
        if (position == PickerPositionFurther) {
            for (const auto& column : analysis_->columns())
                analysis_->removeColumnsObject(*column);
            for (const auto& column : pickedColumns)
                model_->addColumn(*column, *analysis_, PickerPositionFurther);
        } else if (!pickedColumns.empty()) {
            model_->addColumn(*pickedColumns.front(), *analysis_, static_cast<int64_t>(position));
        }
        // The save happens even when nothing changed. The popover is dismissed and the screen
        // refreshed in every case.
        model_->saveContext();
    }
    dismissViewController(true);
    viewWillAppear(true);
}

// --- Output

std::shared_ptr<AnalysisDetailViewController> AnalysisDetailViewController::viewControllerForOutput() const {
    // The base returns a plain screen: a kind overrides this so its report shows its own results.
    return std::make_shared<AnalysisDetailViewController>();
}

std::string AnalysisDetailViewController::fileNameOutput() const {
    auto left = analysis_ ? analysis_->left() : nullptr;
    auto right = analysis_ ? analysis_->right() : nullptr;
    // A missing variable leaves its place in the title empty.
    return foundation::formatText(
        tr("Summary statistics of %@ by %@"),
        {left ? left->name() : std::string(), right ? right->name() : std::string()});
}

void AnalysisDetailViewController::writeCSVLines(CHCSVWriter& writer) {
    writer.writeLineOfFields({"Empty", "Template"});
}

void AnalysisDetailViewController::writeCSVHeading(CHCSVWriter& writer) const {
    using Field = CHCSVWriter::Field;
    // The heading is the title line, then the filters line with the bare filter text after its
    // prompt.
    writer.writeLineOfFields({Field(fileNameOutput())});
    writer.finishLine();
    writer.writeLineOfFields({Field(tr("Filters:")),
                              Field(model_ && analysis_ ? model_->stringForWhereAnalysis(*analysis_) : "")});
}

std::shared_ptr<AnalysisDetailViewController> AnalysisDetailViewController::makeOutputController() const {
    auto output = viewControllerForOutput();
    if (!output)
        return nullptr;
    // The order matters. forOutput must be set before view() so loadView sizes the page and hides
    // the controls. The results are passed on so the copy shows them without a run, and the traits
    // are set before loading. The view is then loaded and filled in full before it is returned.
    output->setForOutput(true);
    output->setModel(model_);
    output->setAnalysis(analysis_);
    passResultsTo(*output);
    // The report page is wide in every idiom.
    ui::TraitCollection traits = traitCollection();
    traits.horizontalSizeClass = ui::SizeClass::Regular;
    output->setOverrideTraitCollection(traits);
    output->view();
    output->displayInitial();
    output->displayFinal();
    return output;
}

bool AnalysisDetailViewController::writePDF(ui::View& view, const std::string& path, std::error_code& ec) {
    QVPDFWriter writer;
    return writer.pdfOfView(view, path, ec);
}

bool AnalysisDetailViewController::writePDFReport(const std::string& path, std::error_code& ec) {
    // No output controller gives false, with ec left untouched.
    auto output = makeOutputController();
    return output && writePDF(output->view(), path, ec);
}

bool AnalysisDetailViewController::writeCSVReport(const std::string& path, std::error_code& ec) {
    // The CSV body comes from writeCSVLines, which a kind overrides.
    return reportfiles::writeCSV(
        path, [this](CHCSVWriter& writer) { writeCSVLines(writer); }, ec);
}

std::optional<AnalysisDetailViewController::ExportedFiles> AnalysisDetailViewController::exportFiles() {
    std::error_code ec;
    // The error detail is dropped here: callers learn only whether files came back.
    return exportFiles(ec);
}
