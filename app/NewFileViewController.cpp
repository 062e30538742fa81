// The create-workspace sheet: its layout (pad and phone from one builder), its texts by request, the
// background inspection of a workbook's sheets, the option chooser, the name check and the confirmation.
#include "app/NewFileViewController.h"

#include "app/FilesViewController.h"
#include "common/LayoutView.h"
#include "common/TextFormat.h"
#include "import/DelimiterGuess.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/Tr.h"
#include "platform/ui/Environment.h"
#include "platform/ui/TableViewController.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace fs = std::filesystem;
using foundation::tr;
using ui::Rect;

namespace {

// The longest file name the file system takes, in bytes, the extension every workspace gets, and the
// longest companion the store writes beside it: a name whose journal cannot be named cannot be saved.
constexpr std::size_t kMaxFileName = 255;
// `createFile()` appends this extension to the chosen name.
constexpr const char* kWorkspaceExtension = ".ov";
constexpr const char* kLongestCompanion = "-journal";

// A `lines` value other than 1 (0 included) gives a multi-line label that wraps at words.
std::shared_ptr<ui::Label> makeSheetLabel(const char* identifier, gfx::Font font, int lines = 1) {
    auto label = std::make_shared<ui::Label>();
    label->setIdentifier(identifier);
    label->setFont(std::move(font));
    label->setNumberOfLines(lines);
    if (lines != 1)
        label->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    return label;
}

// Reports the inspection to the sheet on the main thread, unless the sheet has gone or was closed.
class InspectionHop final : public FileImporterDelegate {
  public:
    // The sheet is held weakly, so a slow inspection never keeps a closed sheet alive. The text
    // proposal is worked out before the inspection and travels with the report.
    InspectionHop(std::weak_ptr<ui::ViewController> sheet, std::optional<std::size_t> delimiter,
                  bool decimalComma)
        : sheet_(std::move(sheet)), delimiter_(delimiter), decimalComma_(decimalComma) {}
    void importerDidInspectURL(FileImporter&, const std::string&,
                               const std::optional<std::vector<WorkbookSheet>>& sheets) override {
        // The call is synchronous, so the background thread waits while the sheet reads `sheets`.
        // The by-reference capture stays valid because of this.
        dispatch::mainQueue().sync([this, &sheets] {
            // Locked on the main thread only, so that the sheet is never freed on this one.
            if (auto sheet = std::static_pointer_cast<NewFileViewController>(sheet_.lock()))
                sheet->didInspectURL(sheets, delimiter_, decimalComma_);
        });
    }

  private:
    std::weak_ptr<ui::ViewController> sheet_;
    std::optional<std::size_t> delimiter_;
    bool decimalComma_;
};

// What the first lines of a text file propose: a delimiter index, the extension's own tried first, and
// whether their numbers have decimal commas.
std::pair<std::optional<std::size_t>, bool> proposedTextOptions(const std::string& path,
                                                                std::size_t extensionsOwn) {
    // The extension's own index comes first, then the rest in index order. For `extensionsOwn` 1
    // that gives 1, 0, 2, 3.
    std::vector<std::size_t> order{extensionsOwn};
    for (std::size_t index = 0; index < NewFileViewController::delimiterCount; ++index)
        if (index != extensionsOwn)
            order.push_back(index);
    std::vector<char32_t> candidates;
    candidates.reserve(order.size());
    for (const std::size_t index : order)
        candidates.push_back(NewFileViewController::delimiterForIndex(index));
    const TextProposal proposal = proposeTextOptions(path, candidates);
    // The proposed character is mapped back to its index through the same order.
    for (const std::size_t index : order)
        if (proposal.delimiter && NewFileViewController::delimiterForIndex(index) == *proposal.delimiter)
            return {index, proposal.decimalComma};
    // Where no delimiter is proposed, the decimal-comma answer still counts.
    return {std::nullopt, proposal.decimalComma};
}

} // namespace

// The indices follow `delims_`: 0 comma, 1 tab, 2 space, 3 semicolon. Every other index, 1
// included, falls to tab.
std::uint16_t NewFileViewController::delimiterForIndex(std::size_t index) {
    switch (index) {
    case 0:
        return ',';
    case 2:
        return ' ';
    case 3:
        return ';';
    default:
        return '\t';
    }
}

std::optional<std::string> NewFileViewController::nameProblem(const std::string& name) {
    // The size check works out as 255 − 3 (".ov") − 8 ("-journal") = 244, so a name of 245 bytes
    // or more is refused, as the message says.
    const bool bad = name.empty() || name.front() == '.' || name.find('/') != std::string::npos ||
                     name.find('\0') != std::string::npos ||
                     name.size() + std::string_view(kWorkspaceExtension).size() +
                             std::string_view(kLongestCompanion).size() >
                         kMaxFileName;
    if (!bad)
        return std::nullopt;
    return tr("A name cannot be empty, start with a period, contain a slash or be longer than 244 bytes.");
}

bool NewFileViewController::isWorkbook() const {
    const std::string ext = extensionOf(url_);
    return ext == "xls" || ext == "xlsx";
}

// --- the view

void NewFileViewController::loadView() {
    // The root view's initial size is replaced through its autoresizing mask. `onLayout` runs
    // `layoutScreen()` on each layout pass, and the frames are set only there.
    auto root = std::make_shared<LayoutView>(Rect{0, 0, 540, 620});
    root->setBackgroundColor(ui::Color::white());
    root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    root->onLayout = [this] { layoutScreen(); };

    const bool pad = traitCollection().idiom == ui::UserInterfaceIdiom::Pad;
    const double text = pad ? 17 : 15, small = pad ? 14 : 12;
    labelDescribeSource_ = makeSheetLabel("labelDescribeSource", gfx::Font::boldSystem(text), 0);
    labelInput_ = makeSheetLabel("labelInput", gfx::Font::system(text), 0);
    labelInput_->setTextColor(ui::Color::gray(0.3));
    labelPromptName_ = makeSheetLabel("labelPromptName", gfx::Font::system(text));
    fieldOutput_ = std::make_shared<ui::TextField>();
    fieldOutput_->setIdentifier("fieldOutput");
    fieldOutput_->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    fieldOutput_->setFont(gfx::Font::system(text));
    fieldOutput_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    fieldOutput_->setAutocorrectionType(ui::TextAutocorrectionType::No);
    // Checking on every edit keeps Create enabled only while the name passes `nameProblem()`.
    fieldOutput_->addTarget(ui::EditingChanged, [this](ui::Control&) { updateName(); });
    labelNameProblem_ = makeSheetLabel("labelNameProblem", gfx::Font::system(small), 0);
    labelNameProblem_->setTextColor(ui::Color{0.8, 0.1, 0.1, 1});

    buttonCreate_ = std::make_shared<ui::Button>();
    buttonCreate_->setIdentifier("buttonCreate");
    buttonCreate_->titleLabel().setFont(gfx::Font::boldSystem(text + 1));
    buttonCreate_->addTarget(ui::TouchUpInside, [this](ui::Control&) { createFile(); });

    horizontalRule_ = std::make_shared<ui::View>();
    horizontalRule_->setIdentifier("horizontalRule");
    horizontalRule_->setBackgroundColor(ui::Color::gray(0.8));
    labelOptions_ = makeSheetLabel("labelOptions", gfx::Font::boldSystem(text));
    labelHeader_ = makeSheetLabel("labelHeader", gfx::Font::system(text));
    switchHeader_ = std::make_shared<ui::Switch>();
    switchHeader_->setIdentifier("switchHeader");
    switchHeader_->addTarget(ui::ValueChanged, [this](ui::Control&) { toggleHeader(); });
    buttonAdvanced_ = std::make_shared<ui::Button>();
    buttonAdvanced_->setIdentifier("buttonAdvanced");
    buttonAdvanced_->titleLabel().setFont(gfx::Font::system(text));
    buttonAdvanced_->titleLabel().setTextAlignment(gfx::TextAlignment::Left);
    buttonAdvanced_->addTarget(ui::TouchUpInside, [this](ui::Control&) { chooseAdvanced(); });
    buttonAdvOptions_ = std::make_shared<ui::Button>();
    buttonAdvOptions_->setIdentifier("buttonAdvOptions");
    buttonAdvOptions_->titleLabel().setFont(gfx::Font::system(text));
    buttonAdvOptions_->titleLabel().setTextAlignment(gfx::TextAlignment::Left);
    buttonAdvOptions_->addTarget(ui::TouchUpInside, [this](ui::Control&) { showAdvOptions(); });
    labelDecimal_ = makeSheetLabel("labelDecimal", gfx::Font::system(text));
    segmentDecimal_ = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{".", ","});
    segmentDecimal_->setIdentifier("segmentDecimal");
    segmentDecimal_->addTarget(ui::ValueChanged, [this](ui::Control&) { changeDecimal(); });
    labelDecimalExplain_ = makeSheetLabel("labelDecimalExplain", gfx::Font::system(small), 0);
    labelDecimalExplain_->setTextColor(ui::Color::gray(0.35));

    // Every part is added once here. `viewDidLoad()` and later actions hide or show them, and
    // layout skips the hidden ones.
    for (const auto& v : std::initializer_list<ui::View::Ptr>{
             labelDescribeSource_, labelInput_, labelPromptName_, fieldOutput_, labelNameProblem_,
             buttonCreate_, horizontalRule_, labelOptions_, labelHeader_, switchHeader_, buttonAdvanced_,
             buttonAdvOptions_, labelDecimal_, segmentDecimal_, labelDecimalExplain_})
        root->addSubview(v);
    setView(root);
}

void NewFileViewController::layoutScreen() {
    const Rect b = view().bounds();
    const bool pad = traitCollection().idiom == ui::UserInterfaceIdiom::Pad;
    const double margin = pad ? 40 : 16, gap = pad ? 12 : 8, line = pad ? 24 : 20;
    // The column is at most 520 points wide and centred. A 375-point phone gives width 343 at x
    // 16; a 1024-point pad gives width 520 at x 252.
    const double width = std::max(0.0, std::min(b.width() - 2 * margin, 520.0));
    const double x = (b.width() - width) / 2;
    double y = pad ? 30 : 14;
    // Hidden parts take no room: what is shown closes up.
    auto place = [&](ui::View& v, double height, double after) {
        if (v.isHidden())
            return;
        v.setFrame({x, y, width, height});
        y += height + after;
    };
    // A label is never shorter than one line, even when empty.
    auto fitted = [&](ui::Label& label) { return std::max(line, label.sizeThatFits({width, 0}).height); };

    place(*labelDescribeSource_, fitted(*labelDescribeSource_), 2);
    // The input label is hidden when it has no text, as for a blank or example workspace, so it
    // takes no room.
    labelInput_->setHidden(labelInput_->text().empty());
    place(*labelInput_, fitted(*labelInput_), gap);
    place(*labelPromptName_, line, 4);
    place(*fieldOutput_, pad ? 36 : 32, 4);
    place(*labelNameProblem_, fitted(*labelNameProblem_), 0);
    y += gap;
    // Create is as wide as its title plus 24 points, at least 120, and at most the column.
    const double createWidth =
        std::min(width, std::max(120.0, buttonCreate_->sizeThatFits({0, 0}).width + 24));
    if (!buttonCreate_->isHidden()) {
        buttonCreate_->setFrame({x, y, createWidth, 40});
        y += 40 + gap;
    }
    place(*horizontalRule_, 1, gap);
    place(*labelOptions_, line, gap);
    // The header label and its switch share one row. The label is its text's width plus 8, cut so
    // that the 51-point switch and the 8-point gap still fit.
    if (!labelHeader_->isHidden()) {
        const double switchWidth = 51, switchHeight = 31;
        const double headerWidth = gfx::measureText(labelHeader_->text(), {labelHeader_->font()}).width + 8;
        labelHeader_->setFrame({x, y, std::min(width - switchWidth - 8, headerWidth), switchHeight});
        switchHeader_->setFrame({x + labelHeader_->frame().width() + 8, y, switchWidth, switchHeight});
        y += switchHeight + gap;
    }
    place(*buttonAdvanced_, 36, 2);
    place(*buttonAdvOptions_, 36, gap);
    // The decimal label and its 120-point segmented control share a row in the same way.
    if (!labelDecimal_->isHidden()) {
        const double segmentWidth = 120, segmentHeight = 30;
        const double decimalWidth =
            gfx::measureText(labelDecimal_->text(), {labelDecimal_->font()}).width + 8;
        labelDecimal_->setFrame({x, y, std::min(width - segmentWidth - 8, decimalWidth), segmentHeight});
        segmentDecimal_->setFrame({x + labelDecimal_->frame().width() + 8, y, segmentWidth, segmentHeight});
        y += segmentHeight + 6;
    }
    place(*labelDecimalExplain_, fitted(*labelDecimalExplain_), gap);
}

void NewFileViewController::viewDidLoad() {
    setTitle(tr("Create New Workspace"));
    navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(
        ui::BarButtonItem::SystemItem::Cancel, [this](ui::BarButtonItem&) { cancel(); }));
    // The order of these names matches `delimiterForIndex()`, so a row picked in the chooser is
    // the index passed on.
    delims_ = {tr("comma"), tr("tab"), tr("space"), tr("semicolon")};
    labelPromptName_->setText(tr("Name your new workspace:"));
    buttonCreate_->setTitle(tr("Create"));
    buttonAdvOptions_->setTitle(tr("Advanced options"));
    labelHeader_->setText(tr("Header:"));
    labelOptions_->setText(tr("Import options:"));
    labelDecimal_->setText(tr("Decimal point:"));
    labelDecimalExplain_->setText(tr(
        "Set decimal point for this dataset. Ovrida defaults to the region format of your system settings."));

    const foundation::NumberFormatter formatter(foundation::NumberFormatter::Style::Decimal,
                                                foundation::currentLocale());
    // A locale with a decimal comma starts on the comma; every other separator becomes a point.
    decimalSeparator_ = formatter.decimalSeparator() == "," ? "," : ".";
    // The decimal controls stay hidden until `showAdvOptions()` reveals them.
    for (ui::View* v :
         {static_cast<ui::View*>(labelDecimal_.get()), static_cast<ui::View*>(labelDecimalExplain_.get()),
          static_cast<ui::View*>(segmentDecimal_.get())})
        v->setHidden(true);

    // A blank or example workspace has no source file, so the import options are hidden.
    if (isBlank_ || isExample_) {
        labelDescribeSource_->setText(isBlank_ ? tr("Create a new empty workspace.")
                                               : tr("Create a new workspace based on example."));
        labelInput_->setText("");
        fieldOutput_->setText(isBlank_ ? tr("Untitled") : tr("example"));
        for (ui::View* v : std::initializer_list<ui::View*>{labelOptions_.get(), labelHeader_.get(),
                                                            buttonAdvanced_.get(), switchHeader_.get(),
                                                            horizontalRule_.get(), buttonAdvOptions_.get()})
            v->setHidden(true);
    } else {
        labelDescribeSource_->setText(tr("Create a workspace with data from:"));
        labelInput_->setText(fs::path(url_).filename().string());
        fieldOutput_->setText(fs::path(url_).stem().string());
    }

    hasHeader_ = true;
    indexSheet_ = 0;
    // The chooser stays disabled until `didInspectURL()` has the sheets or the delimiter proposal.
    buttonAdvanced_->setEnabled(false);
    if (isWorkbook()) {
        buttonAdvanced_->setTitle(tr("Choose Sheet"));
        // The decimal point is the workbook's own.
        buttonAdvOptions_->setHidden(true);
    } else {
        buttonAdvanced_->setTitle(tr("Choose Delimiter"));
        // Until the file's first lines propose one.
        indexDelim_ = extensionOf(url_) == "csv" ? 0 : 1;
    }
    startInspection();
    updateName();
}

void NewFileViewController::startInspection() {
    // Only a text file with a source gets a proposal. Workbooks, blank and example workspaces get
    // no delimiter and no decimal comma.
    const bool text = !isWorkbook() && !isBlank_ && !isExample_;
    dispatch::globalQueue(dispatch::Priority::high)
        .async([weak = weak_from_this(), url = url_, text, own = indexDelim_] {
            const auto [delimiter, decimalComma] =
                text ? proposedTextOptions(url, own) : std::pair<std::optional<std::size_t>, bool>{};
            InspectionHop hop(weak, delimiter, decimalComma);
            FileImporter importer;
            importer.setDelegate(&hop);
            importer.inspectURL(url);
        });
}

void NewFileViewController::didInspectURL(const std::optional<std::vector<WorkbookSheet>>& sheets,
                                          std::optional<std::size_t> delimiter, bool decimalComma) {
    // `finish()` and `cancel()` set `closed_`, so a result arriving after the sheet has closed
    // changes nothing.
    if (closed_)
        return;
    sheets_ = sheets;
    // Where no delimiter was proposed, the starting guess from the extension stays.
    if (delimiter)
        indexDelim_ = *delimiter;
    // The proposal is shown where it can be changed.
    if (decimalComma && !decimalChosen_) {
        decimalSeparator_ = ",";
        labelDecimalExplain_->setText(
            tr("Set decimal point for this dataset. The numbers of this file are written with a decimal "
               "comma."));
        showAdvOptions();
    }
    inspected_ = true;
    buttonAdvanced_->setEnabled(true);
    updateLabelAdvanced();
}

void NewFileViewController::viewWillAppear(bool) {
    updateHeader();
    updateLabelAdvanced();
}

void NewFileViewController::updateHeader() {
    switchHeader_->setOn(hasHeader_);
}

// The indices are cut to the lists. For 3 sheets and `indexSheet_` 5, the title names the third
// sheet. The empty list is handled first, so `size() - 1` cannot wrap.
void NewFileViewController::updateLabelAdvanced() {
    std::string title;
    if (isWorkbook()) {
        if (!inspected_)
            title = tr("Finding sheets...");
        else if (!sheets_ || sheets_->empty())
            // An unreadable workbook lists no sheet; its import then reports why.
            title = tr("No sheets found");
        else
            title =
                formatText(tr("Sheet: %@"), {(*sheets_)[std::min(indexSheet_, sheets_->size() - 1)].name});
    } else {
        title = formatText(tr("Delimiter: %@"), {delims_[std::min(indexDelim_, delims_.size() - 1)]});
    }
    buttonAdvanced_->setTitle(title);
    // Segment 1 is the comma and segment 0 the point, as set in `loadView()`.
    segmentDecimal_->setSelectedSegmentIndex(decimalSeparator_ == "," ? 1 : 0);
    view().setNeedsLayout();
}

void NewFileViewController::updateName() {
    const auto problem = nameProblem(fieldOutput_->text());
    buttonCreate_->setEnabled(!problem);
    labelNameProblem_->setText(problem.value_or(""));
    // A hidden problem label takes no room in layout, so the fields below close up.
    labelNameProblem_->setHidden(!problem);
    view().setNeedsLayout();
}

// --- actions

void NewFileViewController::toggleHeader() {
    // The switch's value is read back into `hasHeader_`, which `returnToFilesView()` passes on.
    hasHeader_ = switchHeader_->isOn();
    updateHeader();
}

void NewFileViewController::changeDecimal() {
    decimalChosen_ = true;
    // The same index mapping as `updateLabelAdvanced()`: segment 1 is the comma.
    decimalSeparator_ = segmentDecimal_->selectedSegmentIndex() == 1 ? "," : ".";
    updateLabelAdvanced();
}

void NewFileViewController::showAdvOptions() {
    labelDecimal_->setHidden(false);
    labelDecimalExplain_->setHidden(false);
    segmentDecimal_->setHidden(false);
    // Revealing the options is one-way: the button that showed them hides itself.
    buttonAdvOptions_->setHidden(true);
    view().setNeedsLayout();
}

void NewFileViewController::chooseAdvanced() {
    auto chooser = std::make_shared<ui::TableViewController>(ui::TableViewStyle::Plain);
    chooser->setTitle(buttonAdvanced_->currentTitle());
    ui::TableView& table = chooser->tableView();
    // One controller serves both lists as data source and delegate; the table's tag tells which
    // list is shown.
    table.setTag(isWorkbook() ? tagSheets : tagDelimiters);
    table.setDataSource(this);
    table.setTableDelegate(this);
    if (auto* nav = navigationController())
        nav->pushViewController(chooser, true);
}

int NewFileViewController::numberOfRowsInSection(ui::TableView& tableView, int) {
    if (tableView.tag() == tagSheets)
        return sheets_ ? static_cast<int>(sheets_->size()) : 0;
    return static_cast<int>(delims_.size());
}

std::shared_ptr<ui::TableViewCell> NewFileViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                ui::IndexPath ip) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("Cell", ip);
    // A negative row is treated as row 0.
    const auto row = static_cast<std::size_t>(std::max(0, ip.row));
    if (tableView.tag() == tagSheets)
        cell->textLabel().setText(sheets_ && row < sheets_->size() ? (*sheets_)[row].name : "");
    else
        cell->textLabel().setText(row < delims_.size() ? delims_[row] : "");
    return cell;
}

void NewFileViewController::didSelectRowAtIndexPath(ui::TableView& tableView, ui::IndexPath ip) {
    // The picked row is stored as the index, then the title is updated and the chooser closes.
    const auto row = static_cast<std::size_t>(std::max(0, ip.row));
    if (tableView.tag() == tagSheets)
        indexSheet_ = row;
    else
        indexDelim_ = row;
    updateLabelAdvanced();
    if (auto* nav = navigationController())
        nav->popViewControllerAnimated(true);
}

void NewFileViewController::createFile() {
    const std::string name = fieldOutput_->text();
    // The name is checked again, because Create can be reached only while it was valid, but the
    // text may have changed.
    if (nameProblem(name))
        return;
    const std::string folder = filesViewController_ ? filesViewController_->applicationDocumentsDirectory()
                                                    : ui::Environment::shared().documentsFolder;
    urlOut_ = (fs::path(folder) / (name + kWorkspaceExtension)).string();
    std::error_code ec;
    // `symlink_status` treats a link at that name, even one pointing nowhere, as an existing file,
    // so replacing it asks first.
    if (!fs::exists(fs::symlink_status(urlOut_, ec))) {
        finish();
        return;
    }
    auto alert = std::make_shared<ui::AlertController>(
        tr("Confirm Replace"), tr("Really replace existing workspace?"), ui::AlertControllerStyle::Alert);
    // Cancel only closes the alert; the sheet stays open with its name.
    alert->addAction({tr("Cancel"), ui::AlertActionStyle::Cancel, {}});
    alert->addAction(
        {tr("Replace"), ui::AlertActionStyle::Destructive, [this](const ui::AlertAction&) { finish(); }});
    presentViewController(alert, true);
}

void NewFileViewController::finish() {
    // `closed_` is set before the sheet goes, so a late inspection result is ignored.
    closed_ = true;
    // The request goes only once the sheet has gone: a request may present the status screen.
    auto self = std::static_pointer_cast<NewFileViewController>(shared_from_this());
    // Inside a navigation controller, that controller is dismissed, which takes the sheet with it.
    ui::ViewController* shown =
        navigationController() ? static_cast<ui::ViewController*>(navigationController()) : this;
    shown->dismissViewController(true, [self] { self->returnToFilesView(); });
}

void NewFileViewController::cancel() {
    closed_ = true;
    // A file handed over for this sheet was copied for it alone.
    if (filesViewController_ && !isBlank_ && !isExample_)
        filesViewController_->discardHandOver(url_);
    ui::ViewController* shown =
        navigationController() ? static_cast<ui::ViewController*>(navigationController()) : this;
    shown->dismissViewController(true);
}

void NewFileViewController::returnToFilesView() {
    if (!filesViewController_)
        return;
    if (isBlank_) {
        filesViewController_->createEmptyWorkspace(urlOut_);
    } else if (isExample_) {
        filesViewController_->copyExampleWorkspace(urlOut_);
    } else {
        // The delimiter index is turned into its character here, at the last step.
        filesViewController_->createWorkspace(urlOut_, url_, hasHeader_, indexSheet_,
                                              delimiterForIndex(indexDelim_), decimalSeparator_);
    }
}
