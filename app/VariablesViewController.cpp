// The Variables screen: its rows with their placeholders, cached figures and background figures, the
// search, deletion, the Add button with its limit and tip, and the pager's pages.
#include "app/VariablesViewController.h"

#include "app/BrowseCell.h"
#include "app/EditVariableViewController.h"
#include "app/HelpTip.h"
#include "app/StatusLine.h"
#include "app/VariableTokens.h"
#include "common/VariableTypeText.h"
#include "model/CellReading.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/IcuText.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"
#include "platform/ui/Window.h"

using foundation::tr;

namespace {

// The border colour of the nine grid labels, set in configure. It only shows where configure also
// gives the labels a border width of 1, that is, for grouped types.
const ui::Color kGridBorder = ui::Color::gray(0.8);
// The key under which the Add tip's showings are counted. viewDidAppear stops offering the tip
// once this count exceeds one.
constexpr const char* kNewVariableHelpKey = "newVariable";

// Sets only the identifier and font; every other label property keeps its default.
std::shared_ptr<ui::Label> makeRowLabel(const char* identifier, gfx::Font font) {
    auto label = std::make_shared<ui::Label>();
    label->setIdentifier(identifier);
    label->setFont(std::move(font));
    return label;
}

ui::Color colourOfType(VariableType type) {
    const int64_t code = storedCode(type);
    // A negative stored code is passed as 0, the same way labelForColumn treats it.
    return colorForVariableType(code < 0 ? 0 : static_cast<uint64_t>(code));
}

std::string figure(const std::optional<double>& value, const std::function<std::string(double)>& format) {
    // A missing value gives an empty string, so a label reads, for example, "Min: " with nothing
    // after it.
    return value ? format(*value) : std::string();
}

// What a row shows once its figures are known, computed on a background Model: the statistics are
// computed and cached first when incomplete, and the figures come from this computation, not from
// whatever another context holds for the column.
VariableCell::Figures figuresOf(Model& model, Column& column, VariableType type) {
    VariableCell::Figures f;
    const BasicStatsSummary s = model.retrieveBasicStatsForColumn(column);
    using G = VariableCell::Grid;
    // Categorical and Binary rows show their two most frequent levels with counts and shares.
    // Every other type shows min, max, median and mean.
    if (type == VariableType::Categorical || type == VariableType::Binary) {
        f.obs = foundation::formatText(tr("Observations: %@"), {std::to_string(s.obs)});
        f.levels = foundation::formatText(tr("Unique Values: %@"), {std::to_string(s.levels)});
        const TopFrequencies top = model.frequenciesOfColumn(column, 3);
        foundation::NumberFormatter percent(foundation::NumberFormatter::Style::Percent,
                                            foundation::currentLocale());
        // These arrays place entry k in grid column k+1. Levels go in the top row, counts in the
        // middle row and shares in the bottom row. Column 0 holds the headers that configure
        // writes.
        const G levelLabels[] = {G::Med, G::Max}, countLabels[] = {G::R3C2, G::R3C3},
                percentLabels[] = {G::R4C2, G::R4C3};
        for (size_t k = 0; k < 2; ++k) {
            // The first entry needs a level, the second two; a missing entry leaves its labels empty.
            const bool present = s.levels >= static_cast<int64_t>(k + 1) && k < top.levels.size();
            f.grid[levelLabels[k]] = present ? foundation::formatText(" %@", {top.levels[k]}) : "";
            f.grid[countLabels[k]] =
                present ? foundation::formatText("%@ ", {std::to_string(top.counts[k])}) : "";
            // A share is given only when there are observations, which keeps the division off
            // zero. A count of 30 out of 120 observations gives 0.25, written in the locale's
            // percent style.
            f.grid[percentLabels[k]] =
                present && s.obs > 0
                    ? foundation::formatText("%@ ", {percent.format(static_cast<double>(top.counts[k]) /
                                                                    static_cast<double>(s.obs))})
                    : "";
        }
        return f;
    }
    // By default numbers use plain formatting with the numeric observation count. Dates switch
    // both the formatting and the count to their date forms.
    std::function<std::string(double)> format = [](double v) { return Model::stringFromNumber(v); };
    // A missing count shows as 0.
    int64_t obs = s.obsNumeric.value_or(0);
    if (type == VariableType::Date) {
        format = [](double v) { return Model::stringFromNumberOfType(v, unsigned(VariableType::Date)); };
        obs = s.obsDate.value_or(0);
    }
    f.obs = foundation::formatText(tr("Observations: %@"), {std::to_string(obs)});
    f.levels = foundation::formatText(tr("Unique Values: %@"), {std::to_string(s.levels)});
    f.grid[G::Min] = foundation::formatText(tr("Min: %@"), {figure(s.min, format)});
    f.grid[G::Max] = foundation::formatText(tr("Max: %@"), {figure(s.max, format)});
    f.grid[G::Med] = foundation::formatText(tr("Median: %@"), {figure(s.pc50, format)});
    f.grid[G::R3C2] = foundation::formatText(tr("Mean: %@"), {figure(s.mean, format)});
    return f;
}

} // namespace

// --- VariableCell

VariableCell::VariableCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
    // The 10-point strip at the row's left edge, which configure colours by variable type.
    viewLeftShaded_ = std::make_shared<ui::View>();
    viewLeftShaded_->setIdentifier("viewLeftShaded");
    labelName_ = makeRowLabel("labelName", gfx::Font::boldSystem(17));
    labelType_ = makeRowLabel("labelType", gfx::Font::system(14));
    labelObs_ = makeRowLabel("labelObs", gfx::Font::system(14));
    labelLevels_ = makeRowLabel("labelLevels", gfx::Font::system(14));
    static const char* const gridNames[] = {"labelMin", "labelMed", "labelMax", "label3_1", "label3_2",
                                            "label3_3", "label4_1", "label4_2", "label4_3"};
    // The nine names follow the grid's index order, three per row, top to bottom. layoutSubviews
    // relies on that order when it takes i / 3 as the row and i % 3 as the column.
    for (size_t i = 0; i < grid_.size(); ++i) {
        grid_[i] = makeRowLabel(gridNames[i], gfx::Font::system(13));
        // Counts and percentages line up on the right under their level; the rest reads from the left.
        const bool right = i == R3C3 || i == R4C2 || i == R4C3;
        grid_[i]->setTextAlignment(right ? gfx::TextAlignment::Right : gfx::TextAlignment::Left);
    }
    auto& content = contentView();
    // The strip is added first, so the labels draw above it.
    content.addSubview(viewLeftShaded_);
    for (const auto& label : {labelName_, labelType_, labelObs_, labelLevels_})
        content.addSubview(label);
    for (const auto& label : grid_)
        content.addSubview(label);
}

// Clearing shownColumn_ makes any figures still on their way for the previous column fail the
// match in startFigures. The borders and backgrounds that configure gives grouped rows are cleared
// here as well.
void VariableCell::prepareForReuse() {
    for (auto* label : {labelName_.get(), labelType_.get(), labelObs_.get(), labelLevels_.get()})
        label->setText("");
    for (const auto& label : grid_) {
        label->setText("");
        label->setBackgroundColor(ui::Color::clear());
        label->layer().setBorderWidth(0);
    }
    viewLeftShaded_->setBackgroundColor(std::nullopt);
    shownColumn_.reset();
}

// Only the fields that are set are written. Unset fields keep the placeholder or cached text that
// configure put there, such as the grouped headers.
void VariableCell::apply(const Figures& figures) {
    if (figures.obs)
        labelObs_->setText(*figures.obs);
    if (figures.levels)
        labelLevels_->setText(*figures.levels);
    for (size_t i = 0; i < grid_.size(); ++i)
        if (figures.grid[i])
            grid_[i]->setText(*figures.grid[i]);
}

void VariableCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const ui::Rect b = contentView().bounds();
    const double w = b.width(), h = b.height();
    viewLeftShaded_->setFrame({0, 0, 10, h});
    // Tall rows (narrow screens) put the grid under the name; short ones beside it.
    const bool stacked = h >= 150;
    const double textWidth = stacked ? w - 30 : std::min(300.0, w * 0.35);
    labelName_->setFrame({20, 6, textWidth, 24});
    labelType_->setFrame({20, 32, textWidth, 20});
    labelObs_->setFrame({20, 52, textWidth, 20});
    labelLevels_->setFrame({20, 72, textWidth, 20});
    // Stacked (height 200, width 400): text is 370 wide, and the grid starts at (20, 100) with
    // cells 123.3 × 30, ending at y = 190. Side by side (height 100, width 1000): text is min(300,
    // 350) = 300 wide, and the grid starts at (330, 8) with cells 220 × 28, ending at y = 92.
    const double x0 = stacked ? 20 : 20 + textWidth + 10, y0 = stacked ? 100 : 8;
    const double cellWidth = (w - 10 - x0) / 3, cellHeight = stacked ? 30 : 28;
    for (size_t i = 0; i < grid_.size(); ++i) {
        const size_t row = i / 3, column = i % 3;
        grid_[i]->setFrame({x0 + cellWidth * static_cast<double>(column),
                            y0 + cellHeight * static_cast<double>(row), cellWidth, cellHeight});
    }
}

// --- VariablesViewController

VariablesViewController::VariablesViewController() {
    // The "edit" page gets the model in prepareForSegue. The "detail" pager is filled with pages
    // from pageAt.
    registerSegue("edit", [] { return std::make_shared<EditVariableViewController>(); });
    registerSegue("detail", [] { return std::make_shared<ui::PageViewController>(); });
}

VariablesViewController::~VariablesViewController() {
    // ptv_ holds the tip that presentTip shows. If it is still held when the controller goes, it
    // is taken out of its superview.
    if (ptv_)
        ptv_->removeFromSuperview();
}

void VariablesViewController::loadView() {
    ui::ViewController::loadView();
    auto& root = view();
    const double w = root.bounds().width(), h = root.bounds().height();
    labelFileInfo_ = makeRowLabel("labelFileInfo", gfx::Font::system(13));
    labelFileInfo_->setTextColor(ui::Color::gray(0.35));
    labelFileInfo_->setTextAlignment(gfx::TextAlignment::Center);
    // The status line is a 24-point strip across the top, and the table fills the rest. Both
    // follow the root view's size.
    labelFileInfo_->setFrame({10, 0, w - 20, 24});
    labelFileInfo_->setAutoresizingMask(ui::FlexibleWidth);
    tableView_ = std::make_shared<ui::TableView>(ui::Rect{0, 24, w, h - 24});
    tableView_->setIdentifier("tableView");
    tableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    tableView_->setDataSource(this);
    tableView_->setTableDelegate(this);
    tableView_->setSelectsByKeys(true);
    tableView_->registerCellFactory("VariableCell",
                                    [](const std::string& id) { return std::make_shared<VariableCell>(id); });
    root.addSubview(labelFileInfo_);
    root.addSubview(tableView_);
}

void VariablesViewController::viewDidLoad() {
    // model_ must be set here, before viewWillAppear, which reads it for the status line and the
    // columns.
    model_ = &Model::sharedModel();
    setTitle(tr("Variables"));
    addButton_ = std::make_shared<ui::BarButtonItem>(tr("Add Variable"), [this](ui::BarButtonItem&) {
        // At the limit the button stays enabled and explains instead of acting.
        if (atLimit_)
            warnManyVariables();
        else
            addAnalysis();
    });
    navigationItem().setRightBarButtonItem(addButton_);
    editButton_ = std::make_shared<ui::BarButtonItem>(
        ui::BarButtonItem::SystemItem::Edit, [this](ui::BarButtonItem&) { setEditing(!isEditing(), true); });
    navigationItem().setLeftBarButtonItem(editButton_);

    search_ = std::make_unique<ui::SearchController>();
    // Results appear in the same table, so the list stays usable while the search bar is active.
    search_->obscuresBackgroundDuringPresentation = false;
    search_->setSearchResultsUpdater(this);
    search_->searchBar().setPlaceholder(tr("Search variables"));
    tableView_->setTableHeaderView(search_->searchBarPtr());

    // Compact width gets 200-point rows, which layoutSubviews stacks because they are at least 150
    // high. Other widths get 100-point rows with the grid beside the name. The height is set once,
    // at load.
    rowHeight_ = traitCollection().horizontalSizeClass == ui::SizeClass::Compact ? 200 : 100;
    tableView_->setRowHeight(rowHeight_);
}

void VariablesViewController::viewWillAppear(bool animated) {
    labelFileInfo_->setText(statusLine::text(*model_));
    // The columns are reloaded and the current search is applied again on every appearance, so
    // variables added or changed on another screen show up in the list.
    columns_ = model_->columns();
    filterColumnsForString(search_->searchBar().text());
    tableView_->reloadData();
    // Add is enabled only while a store is open. updateAddButton then records whether the limit is
    // reached, but it does not disable the button.
    addButton_->setEnabled(model_->currentStore().has_value());
    updateAddButton();
    if (auto* nav = navigationController())
        nav->updateBar();
}

void VariablesViewController::viewDidAppear(bool animated) {
    // Back from a variable's page, the list takes the keys again at the variable it showed.
    if (tableView_->indexPathForSelectedRow() && view().window())
        tableView_->becomeFirstResponder();
    // The tip is offered only while Add is enabled and only while its showing count is 0 or 1.
    if (!addButton_->isEnabled() || timesSeenHelpKey(kNewVariableHelpKey) > 1)
        return;
    // A navigation stack shown for the first time tells its root before its bar is in the window: the
    // tip then waits for the next turn, when the Add button has a place to point at.
    presentTipWhenShown(*this, [animated](ui::ViewController& self) {
        return static_cast<VariablesViewController&>(self).presentTip(animated);
    });
}

bool VariablesViewController::presentTip(bool animated) {
    // Returns what presentButtonTip returns. The closure in viewDidAppear hands that value to
    // presentTipWhenShown.
    return presentButtonTip(ptv_, *this, *addButton_->view(), addButton_->isEnabled(), kNewVariableHelpKey,
                            "Click to create a new variable", "Tap to create a new variable", animated);
}

void VariablesViewController::viewWillDisappear(bool animated) {
    // The navigation bar is unhidden each time this screen leaves.
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
    if (ptv_) {
        // The tip points at this screen's Add button, so it is dismissed and released on leaving.
        // A later appearance may then show a new one.
        ptv_->dismissAnimated(animated);
        ptv_.reset();
    }
}

void VariablesViewController::viewWillTransitionToSize(ui::Size) {
    // A size change can move the Add button, so the tip is dropped at once, without animation.
    if (ptv_) {
        ptv_->dismissAnimated(false);
        ptv_.reset();
    }
}

void VariablesViewController::setEditing(bool editing, bool animated) {
    ui::ViewController::setEditing(editing, animated);
    tableView_->setEditing(editing, animated);
    editButton_->setTitle(editing ? tr("Done") : tr("Edit"));
    // The bar is refreshed so that it shows the new Edit/Done title.
    if (auto* nav = navigationController())
        nav->updateBar();
}

void VariablesViewController::updateAddButton() {
    // This is recomputed after the list loads and after each deletion. Once the count reaches
    // kVariableLimit, tapping Add shows the warning.
    atLimit_ = model_->countColumns() >= kVariableLimit;
}

void VariablesViewController::addAnalysis() {
    performSegueWithIdentifier("edit");
}

void VariablesViewController::warnManyVariables() {
    auto alert = std::make_shared<ui::AlertController>(
        foundation::formatText(tr("%d Variable Limit Reached"), {std::to_string(kVariableLimit)}),
        tr("To make room for a new variable please delete an existing one."),
        ui::AlertControllerStyle::Alert);
    alert->addAction({tr("OK"), ui::AlertActionStyle::Cancel, {}});
    presentViewController(alert, true);
}

void VariablesViewController::filterColumnsForString(const std::string& text) {
    if (text.empty()) {
        // An empty search lists every column in the model's order. searchColumns_ is what rows and
        // pages index into, so it must be rebuilt whenever columns_ changes.
        searchColumns_ = columns_;
        return;
    }
    // "name contains[cd]": without case or accents.
    const std::string folded = foundation::foldForSearch(text);
    // The match is a substring match on the folded strings: "ag" matches "Age" and "Average", and
    // "cafe" matches "Café".
    searchColumns_.clear();
    for (const auto& column : columns_)
        if (foundation::foldForSearch(column->name()).find(folded) != std::string::npos)
            searchColumns_.push_back(column);
}

void VariablesViewController::searchBarCancelButtonClicked() {
    // Restores the full list. The bar's text is left to the search controller.
    searchColumns_ = columns_;
    tableView_->reloadData();
}

void VariablesViewController::updateSearchResultsForSearchController(ui::SearchController& controller) {
    // The controller ends its search when the bar's Cancel is tapped.
    if (!controller.isActive()) {
        searchBarCancelButtonClicked();
        return;
    }
    filterColumnsForString(controller.searchBar().text());
    tableView_->reloadData();
}

int VariablesViewController::numberOfRowsInSection(ui::TableView&, int) {
    // There is one section, with one row per listed column.
    return static_cast<int>(searchColumns_.size());
}

std::shared_ptr<ui::TableViewCell> VariablesViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                  ui::IndexPath indexPath) {
    // The cast relies on the VariableCell factory registered under this identifier in loadView.
    auto cell = std::static_pointer_cast<VariableCell>(
        tableView.dequeueReusableCellWithIdentifier("VariableCell", indexPath));
    // A row past the list gets the cell back without configuring it.
    if (static_cast<size_t>(indexPath.row) < searchColumns_.size())
        configure(*cell, *searchColumns_[static_cast<size_t>(indexPath.row)]);
    return cell;
}

void VariablesViewController::configure(VariableCell& cell, Column& c) {
    using G = VariableCell::Grid;
    const VariableType type = c.variableType();
    // The column is set first, so figures still arriving for a column the cell showed earlier are
    // rejected.
    cell.setShownColumn(c.num());
    for (size_t i = 0; i < 9; ++i)
        cell.grid(static_cast<G>(i)).layer().setBorderColor(kGridBorder);
    cell.labelName().setText(c.name());
    cell.viewLeftShaded().setBackgroundColor(colourOfType(type));
    const auto typeText = variableTypeText(type);
    // A type without text leaves the row with its name and colour only. Everything else stays as
    // prepareForReuse left it.
    if (!typeText)
        return;

    // The placeholders; "Calculating..." stands where a figure will come.
    const std::string calculating = tr("Calculating...");
    const bool grouped = type == VariableType::Categorical || type == VariableType::Binary,
               numeric = type == VariableType::Numeric || type == VariableType::Date;
    const bool unknown = type == VariableType::Unknown;
    cell.labelType().setText(*typeText);
    cell.labelObs().setText(unknown ? "" : foundation::formatText(tr("Observations: %@"), {calculating}));
    cell.labelLevels().setText(unknown ? "" : foundation::formatText(tr("Unique Values: %@"), {calculating}));
    std::array<std::string, 9> texts;
    if (grouped) {
        // Grouped layout: the header and the two levels fill the top row, "Observations" and the
        // two counts the middle row, and "%" and the two shares the bottom row.
        texts[G::Min] = type == VariableType::Categorical ? tr(" Frequent Values") : tr(" Values");
        texts[G::Med] = texts[G::Max] = calculating;
        texts[G::R3C1] = tr("Observations");
        texts[G::R4C1] = "%";
    } else if (numeric) {
        texts[G::Min] = tr("Min: ...");
        texts[G::Med] = tr("Median: ...");
        texts[G::Max] = tr("Max: ...");
        texts[G::R3C2] = tr("Mean: ...");
    }
    for (size_t i = 0; i < 9; ++i) {
        ui::Label& label = cell.grid(static_cast<G>(i));
        label.setText(texts[i]);
        // Borders, and the orange header backgrounds, are used only for grouped types. All other
        // rows have a borderless grid.
        label.layer().setBorderWidth(grouped ? 1 : 0);
        const bool header = i == G::Min || i == G::R3C1 || i == G::R4C1;
        label.setBackgroundColor(grouped && header ? kHeaderOrange : ui::Color::clear());
    }
    // This cell holds a right-aligned count in grouped rows and the left-aligned Mean in numeric
    // ones.
    cell.label3_2().setTextAlignment(grouped ? gfx::TextAlignment::Right : gfx::TextAlignment::Left);
    // Unknown types show no figures and start no background work.
    if (unknown)
        return;

    // Cached figures where the cache is complete.
    if (!Model::needCalcBasicStatsForColulmn(c)) {
        if (type == VariableType::Date) {
            // The span of the column's dates is passed as the time scale for formatting. A missing
            // end counts as 0.
            const double scale = c.maxDate().value_or(0) - c.minDate().value_or(0);
            auto date = [scale](const std::optional<double>& v) {
                return figure(v, [scale](double x) {
                    return Model::stringFromNumberOfTypeTimeScale(x, unsigned(VariableType::Date), scale);
                });
            };
            cell.labelObs().setText(
                foundation::formatText(tr("Observations: %@"), {std::to_string(c.obsDate().value_or(0))}));
            cell.labelLevels().setText(foundation::formatText(tr("Unique Values: %@"),
                                                              {std::to_string(c.levelsDate().value_or(0))}));
            cell.labelMin().setText(foundation::formatText(tr("Min: %@"), {date(c.minDate())}));
            cell.labelMax().setText(foundation::formatText(tr("Max: %@"), {date(c.maxDate())}));
            cell.labelMed().setText(foundation::formatText(tr("Median: %@"), {date(c.pc50Date())}));
            cell.label3_2().setText(foundation::formatText(tr("Mean: %@"), {date(c.meanDate())}));
            // A complete cache is enough for Date and Numeric rows, so no background work is
            // started for them.
            return;
        }
        if (type == VariableType::Numeric) {
            auto number = [](const std::optional<double>& v) {
                return figure(v, [](double x) {
                    return Model::stringFromNumberOfType(x, unsigned(VariableType::Numeric));
                });
            };
            cell.labelObs().setText(
                foundation::formatText(tr("Observations: %@"), {std::to_string(c.obsNumeric().value_or(0))}));
            cell.labelLevels().setText(
                foundation::formatText(tr("Unique Values: %@"), {std::to_string(c.levels().value_or(0))}));
            cell.labelMin().setText(
                foundation::formatText(tr("Min: %@"), {number(cellreading::storedNumber(c.min()))}));
            cell.labelMax().setText(
                foundation::formatText(tr("Max: %@"), {number(cellreading::storedNumber(c.max()))}));
            cell.labelMed().setText(foundation::formatText(tr("Median: %@"), {number(c.pc50())}));
            cell.label3_2().setText(foundation::formatText(tr("Mean: %@"), {number(c.mean())}));
            return;
        }
        // For Categorical and Binary, the cache gives only the counts. The top levels always come
        // from startFigures.
        cell.labelObs().setText(
            foundation::formatText(tr("Observations: %@"), {std::to_string(c.obs().value_or(0))}));
        cell.labelLevels().setText(
            foundation::formatText(tr("Unique Values: %@"), {std::to_string(c.levels().value_or(0))}));
    }
    startFigures(cell, c);
}

void VariablesViewController::startFigures(VariableCell& cell, const Column& column) {
    const store::ObjectId id = column.objectID();
    const int64_t num = column.num();
    const VariableType type = column.variableType();
    // The cell is held weakly, so a cell freed in the meantime is skipped. shared_from_this
    // requires the cell to be owned by a shared_ptr, which the table's factory gives.
    std::weak_ptr<VariableCell> weakCell = std::static_pointer_cast<VariableCell>(cell.shared_from_this());
    auto coordinator = model_->persistentStoreCoordinator();
    // The task works from captured copies (id, num, type, coordinator, hook) and its own Model and
    // context over the same coordinator, never from model_. The hook is called with false before
    // delivery and true after it, both on the background queue.
    auto hook = figuresHook_;
    dispatch::globalQueue(dispatch::Priority::high).async([=] {
        Model background;
        background.setPersistentStoreCoordinator(coordinator);
        background.setManagedObjectContext(std::make_shared<store::Context>(coordinator));
        auto fetched = background.managedObjectContext()->existingObject<Column>(id);
        // If the column was deleted in the meantime, nothing is shown and the hook is never
        // called.
        if (!fetched)
            return;
        // The figures travel back as values, with the num of the column they belong to. Figures of part
        // of the column (a read failed, which the background Model has reported) are not shown: the row
        // keeps what the column's cache says.
        const uint64_t failedBefore = background.failedReads();
        const VariableCell::Figures figures = figuresOf(background, *fetched, type);
        const bool whole = background.failedReads() == failedBefore;
        if (hook)
            hook(num, false);
        if (whole)
            dispatch::mainQueue().sync([weakCell, num, figures] {
                auto shown = weakCell.lock();
                // A cell that was reused for another column drops these figures.
                if (shown && shown->shownColumn() == num)
                    shown->apply(figures);
            });
        if (hook)
            hook(num, true);
    });
}

void VariablesViewController::commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle style,
                                                 ui::IndexPath indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    // Only Delete on a row still in the list goes on. The removal itself waits for the alert's
    // confirmation.
    if (style != ui::TableViewCellEditingStyle::Delete || row >= searchColumns_.size())
        return;
    askToDelete(searchColumns_[row]);
}

void VariablesViewController::askToDelete(const std::shared_ptr<Column>& column) {
    auto alert = std::make_shared<ui::AlertController>(
        foundation::formatText(tr("Delete “%@”?"), {column->name()}),
        tr("The variable and all its values will be removed from the workspace, with its filter, and from "
           "the analyses that use it. This cannot be undone."),
        ui::AlertControllerStyle::Alert);
    alert->addAction({tr("Cancel"), ui::AlertActionStyle::Cancel, {}});
    // The controller is captured weakly, so a confirmation after it has gone does nothing. The
    // action keeps the column object alive until then.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    alert->addAction(
        {tr("Delete"), ui::AlertActionStyle::Destructive, [weak, column](const ui::AlertAction&) {
             if (auto self = std::static_pointer_cast<VariablesViewController>(weak.lock()))
                 self->deleteColumn(*column);
         }});
    presentViewController(alert, true);
}

void VariablesViewController::deleteColumn(Column& column) {
    // The row it had, as the list stood when the question was asked.
    std::optional<ui::IndexPath> shown;
    // The row is looked up by objectID at confirmation time, since the search may have changed the
    // list while the alert was open. If the column is no longer listed, the table is reloaded
    // instead of animated.
    for (size_t i = 0; i < searchColumns_.size(); ++i)
        if (searchColumns_[i]->objectID() == column.objectID())
            shown = ui::IndexPath{0, static_cast<int>(i)};
    model_->removeColumn(column);
    // Both lists are rebuilt before deleteRowsAtIndexPaths, which expects the data source to
    // already report exactly one row fewer.
    columns_ = model_->columns();
    filterColumnsForString(search_->searchBar().text());
    if (shown)
        tableView_->deleteRowsAtIndexPaths({*shown}, true);
    else
        tableView_->reloadData();
    // A deletion may lift the limit and changes the variable count in the status line.
    updateAddButton();
    labelFileInfo_->setText(statusLine::text(*model_));
}

void VariablesViewController::didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath) {
    // The row stays selected: back on the list, the keys go on from it.
    performSegueWithIdentifier("detail");
}

void VariablesViewController::prepareForSegue(const std::string& identifier,
                                              ui::ViewController& destination) {
    if (identifier == "edit") {
        if (auto* editor = dynamic_cast<EditVariableViewController*>(&destination))
            editor->setModel(model_);
        return;
    }
    if (identifier != "detail")
        return;
    auto* pages = dynamic_cast<ui::PageViewController*>(&destination);
    auto selected = tableView_->indexPathForSelectedRow();
    if (!pages || !selected)
        return;
    // The first page is the selected row. Its arrows are hidden at the ends: with 3 rows and row 2
    // selected, the left arrow shows and the right one is hidden.
    pages->setDataSource(this);
    const auto row = static_cast<size_t>(selected->row);
    if (auto page = pageAt(row, row == 0, row + 1 == searchColumns_.size()))
        pages->setViewControllers({page}, ui::PageNavigationDirection::Forward, false);
}

ui::ViewController::Ptr VariablesViewController::pageAt(size_t index, bool hideLeft, bool hideRight) {
    if (index >= searchColumns_.size())
        return nullptr;
    // Each call makes a new page. An index past the list, or a controller that is not a
    // VariableDetailPage, gives nothing.
    auto controller =
        ui::ControllerRegistry::shared().instantiateViewControllerWithIdentifier("variableDetail");
    auto* page = dynamic_cast<VariableDetailPage*>(controller.get());
    if (!page)
        return nullptr;
    page->setModel(model_);
    page->setObjectIDColumn(searchColumns_[index]->objectID());
    page->setHideLeftArrow(hideLeft);
    page->setHideRightArrow(hideRight);
    return controller;
}

std::optional<size_t> VariablesViewController::positionOfPage(ui::ViewController& current) const {
    auto* page = dynamic_cast<VariableDetailPage*>(&current);
    auto column = page ? page->column() : nullptr;
    if (!column)
        return std::nullopt;
    // The page is found by its column's objectID in the filtered list, so paging follows the
    // current search. A column no longer listed has no neighbours.
    for (size_t i = 0; i < searchColumns_.size(); ++i)
        if (searchColumns_[i]->objectID() == column->objectID())
            return i;
    return std::nullopt;
}

ui::ViewController::Ptr
VariablesViewController::viewControllerBeforeViewController(ui::PageViewController&,
                                                            ui::ViewController& current) {
    const auto i = positionOfPage(current);
    if (!i || *i == 0)
        return nullptr;
    // The page before is i−1. Its left arrow is hidden when it is the first page, that is, when i
    // is 1.
    return pageAt(*i - 1, *i == 1, false);
}

ui::ViewController::Ptr
VariablesViewController::viewControllerAfterViewController(ui::PageViewController&,
                                                           ui::ViewController& current) {
    const auto i = positionOfPage(current);
    if (!i || *i + 1 >= searchColumns_.size())
        return nullptr;
    // The page after is i+1. Its right arrow is hidden when it is the last page: with 5 rows and i
    // = 3, page 4 hides it.
    return pageAt(*i + 1, false, *i + 2 == searchColumns_.size());
}
