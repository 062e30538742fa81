// The list of saved analyses and the new-analysis chooser.
#include "analysis/AnalysesViewController.h"

#include "analysis/AnalysisCell.h"

#include "platform/foundation/IcuText.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"

#include <algorithm>
#include <chrono>

using foundation::tr;

namespace {

// The stamp is seconds since the system clock's epoch, with the fraction kept, so an open later by
// the clock gets a larger value than an earlier one.
double secondsNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// One line: line breaks and tabs become spaces.
std::string oneLine(std::string text) {
    // Each such character becomes one space, one for one: "a\r\nb" becomes "a  b" with two spaces,
    // since runs are not collapsed and the length never changes.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    return text;
}

} // namespace

// The shared model is only a starting value: setModel can replace it, and every method checks
// model_ for null before using it.
AnalysesViewController::AnalysesViewController() : model_(&Model::sharedModel()) {}
AnalysesViewController::~AnalysesViewController() = default;

void AnalysesViewController::viewDidLoad() {
    setTitle(tr("Analysis"));
    tableView().setIdentifier("tableView");
    tableView().setRowHeight(76);
    tableView().registerCellFactory("AnalysisCell",
                                    [](const std::string& id) { return std::make_shared<AnalysisCell>(id); });
    // The button's action holds only a weak reference, so the item this controller keeps does not
    // keep the controller alive through its own closure. Once the controller is gone, a tap does
    // nothing. The static_pointer_cast holds because the pointer came from this very object.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    newItem_ = std::make_shared<ui::BarButtonItem>(tr("New Analysis"), [weak](ui::BarButtonItem&) {
        if (auto self = std::static_pointer_cast<AnalysesViewController>(weak.lock()))
            self->newAnalysis();
    });
    navigationItem().setRightBarButtonItem(newItem_);
    search_ = std::make_unique<ui::SearchController>();
    // The rows are the search results, so the list is not covered while the field is in use.
    search_->obscuresBackgroundDuringPresentation = false;
    // The updater is a plain pointer to this controller, which owns search_, so the controller
    // lives at least as long as the search controller that calls it.
    search_->setSearchResultsUpdater(this);
    search_->searchBar().setPlaceholder(tr("Search by variable name"));
    // With the search bar as the table's header, it scrolls with the rows.
    tableView().setTableHeaderView(search_->searchBarPtr());
}

void AnalysesViewController::viewWillAppear(bool animated) {
    // Objects held since the last appearance may belong to a context that was reset or to another
    // workspace: the list is fetched again each time.
    const bool open = model_ && model_->currentStore();
    // With no store open the list is emptied and New Analysis is disabled, so nothing can be made
    // without a workspace.
    saved_ = open ? model_->analyses() : std::vector<std::shared_ptr<Analysis>>{};
    // The rows are rebuilt from the fresh fetch with the field's current text before reloadData,
    // so analyses_ never keeps entries from an earlier fetch.
    applySearch();
    if (newItem_)
        newItem_->setEnabled(open);
    ui::TableViewController::viewWillAppear(animated);
    tableView().reloadData();
}

void AnalysesViewController::newAnalysis() {
    // Nothing is pushed without an open store or a navigation stack to push onto.
    if (!model_ || !model_->currentStore() || !navigationController())
        return;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The chooser's callback holds this list weakly: the chooser sits on the same navigation stack
    // and must not keep the list alive.
    auto chooser = std::make_shared<NewAnalysisViewController>([weak](const AnalysisKind& kind) {
        if (auto self = std::static_pointer_cast<AnalysesViewController>(weak.lock()))
            self->createAnalysis(kind);
    });
    navigationController()->pushViewController(chooser, true);
}

std::shared_ptr<AnalysisDetailViewController>
AnalysesViewController::screenFor(const std::shared_ptr<Analysis>& analysis, const AnalysisKind& kind) {
    // A kind without makeScreen, or one whose makeScreen returns null, gives nullptr, which every
    // caller takes as "nothing to show".
    auto screen = kind.makeScreen ? kind.makeScreen() : nullptr;
    if (!screen)
        return nullptr;
    screen->setModel(model_);
    screen->setAnalysis(analysis);
    // Services are handed on only when set, so otherwise the screen keeps whatever it already has.
    if (mail_)
        screen->setMailService(mail_);
    if (print_)
        screen->setPrintService(print_);
    return screen;
}

void AnalysesViewController::createAnalysis(const AnalysisKind& kind) {
    ui::NavigationController* nav = navigationController();
    if (!model_ || !model_->currentStore() || !nav)
        return;
    // The analysis takes the kind's title as its name. If adding fails, nothing else is changed.
    auto analysis = model_->addAnalysis(kind.title);
    if (!analysis)
        return;
    // Type and distribution are both set before the single save, so the stored analysis already
    // matches its kind when the screen reads it. If screenFor then fails, the saved analysis stays
    // and the chooser stays on top. The analysis shows in the list on its next appearance.
    model_->changeAnalysis(*analysis, kind.type);
    analysis->setDistribution(kind.distribution);
    model_->saveContext();
    auto screen = screenFor(analysis, kind);
    if (!screen)
        return;
    // The screen takes the chooser's place: Back returns to this list.
    std::vector<ui::ViewController::Ptr> stack = nav->viewControllers();
    // The top is dropped only when it is the chooser and is not the root. For example, [list,
    // chooser] becomes [list, screen]. If the chooser has already gone, [list] becomes [list,
    // screen].
    if (stack.size() > 1 && dynamic_cast<NewAnalysisViewController*>(stack.back().get()))
        stack.pop_back();
    stack.push_back(screen);
    nav->setViewControllers(std::move(stack), true);
}

bool AnalysesViewController::openAnalysis(const std::shared_ptr<Analysis>& analysis) {
    if (!analysis || !model_ || !navigationController())
        return false;
    // The kind is looked up by the pair of type and distribution. An analysis whose pair matches
    // no kind is not opened, and its lastOpened is left alone.
    auto kind = AnalysisKinds::shared().kindOf(analysis->type(), analysis->distribution());
    if (!kind)
        return false;
    auto screen = screenFor(analysis, *kind);
    if (!screen)
        return false;
    // The list follows use: the analysis opened last comes first.
    analysis->setLastOpened(secondsNow());
    model_->saveContext();
    navigationController()->pushViewController(screen, true);
    return true;
}

int AnalysesViewController::numberOfRowsInSection(ui::TableView&, int) {
    // The row count comes from analyses_, the filtered rows, not from saved_.
    return static_cast<int>(analyses_.size());
}

std::string AnalysesViewController::typeText(const Analysis& analysis) {
    return AnalysisKinds::shared().titleOf(analysis.type(), analysis.distribution());
}

std::vector<std::shared_ptr<Column>> AnalysesViewController::variablesOf(const Analysis& analysis) {
    std::vector<std::shared_ptr<Column>> further = analysis.columns();
    // stable_sort keeps the stored order among further columns with equal num.
    std::stable_sort(further.begin(), further.end(),
                     [](const auto& a, const auto& b) { return a && b && a->num() < b->num(); });
    // Left and right come first, then the sorted further columns. Duplicates are dropped by
    // objectID, keeping the first place, and nulls are skipped. For example, left A, right B and
    // further [C num 2, A num 1] sort to [A, C]. The joined list [A, B, A, C] then becomes [A, B,
    // C].
    std::vector<std::shared_ptr<Column>> columns{analysis.left(), analysis.right()};
    columns.insert(columns.end(), further.begin(), further.end());
    std::vector<std::shared_ptr<Column>> out;
    for (auto& column : columns) {
        if (!column || std::any_of(out.begin(), out.end(),
                                   [&](const auto& c) { return c->objectID() == column->objectID(); }))
            continue;
        out.push_back(std::move(column));
    }
    return out;
}

std::string AnalysesViewController::descriptionText(const Analysis& analysis) {
    std::string out;
    for (const auto& column : variablesOf(analysis))
        out += (out.empty() ? "" : ", ") + column->name();
    return oneLine(out);
}

bool AnalysesViewController::matchesSearch(const Analysis& analysis, const std::string& text) {
    if (text.empty())
        return true;
    // As the Variables list searches: without case or accents.
    const std::string folded = foundation::foldForSearch(text);
    // The typed text is folded once and each name is folded per call. The match is a substring
    // anywhere in the name, so "age" keeps an analysis with a variable named "Average".
    const auto variables = variablesOf(analysis);
    return std::any_of(variables.begin(), variables.end(), [&](const auto& column) {
        return foundation::foldForSearch(column->name()).find(folded) != std::string::npos;
    });
}

void AnalysesViewController::applySearch() {
    // Cancel empties the field, so the field's text is what the rows answer to.
    const std::string text = search_ ? search_->searchBar().text() : std::string();
    analyses_.clear();
    // Rows are rebuilt from saved_ on each call, so clearing the field brings every analysis back.
    // Null entries are skipped.
    for (const auto& analysis : saved_)
        if (analysis && matchesSearch(*analysis, text))
            analyses_.push_back(analysis);
}

void AnalysesViewController::updateSearchResultsForSearchController(ui::SearchController&) {
    // Every edit of the field filters again and reloads the whole table.
    applySearch();
    tableView().reloadData();
}

std::string AnalysesViewController::whereText(const Analysis& analysis) const {
    // Without a model, or with no filters, the row reads "No filters". Otherwise the filter text
    // goes after the prompt and is flattened to one line.
    const std::string where = model_ ? model_->stringForWhereAnalysis(analysis) : std::string();
    if (where.empty())
        return tr("No filters");
    return oneLine(foundation::formatText(tr("Filters: %@"), {where}));
}

std::shared_ptr<ui::TableViewCell> AnalysesViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                 ui::IndexPath indexPath) {
    // The unchecked cast relies on the factory registered under "AnalysisCell" in viewDidLoad: the
    // identifier and the registration must stay paired.
    auto cell = std::static_pointer_cast<AnalysisCell>(
        tableView.dequeueReusableCellWithIdentifier("AnalysisCell", indexPath));
    const auto row = static_cast<size_t>(indexPath.row);
    // A row outside analyses_ gets the cell back without any of its texts set.
    if (row >= analyses_.size())
        return cell;
    const Analysis& analysis = *analyses_[row];
    cell->labelType().setText(typeText(analysis));
    cell->labelDescription().setText(descriptionText(analysis));
    cell->labelWhere().setText(whereText(analysis));
    return cell;
}

void AnalysesViewController::didSelectRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const auto row = static_cast<size_t>(indexPath.row);
    if (row < analyses_.size())
        openAnalysis(analyses_[row]);
}

bool AnalysesViewController::canEditRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    // Every shown row can be swiped to delete.
    return static_cast<size_t>(indexPath.row) < analyses_.size();
}

void AnalysesViewController::commitEditingStyle(ui::TableView& tableView, ui::TableViewCellEditingStyle style,
                                                ui::IndexPath indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    // Only Delete is handled. Other styles, out-of-range rows and a missing model change nothing.
    if (style != ui::TableViewCellEditingStyle::Delete || row >= analyses_.size() || !model_)
        return;
    // The order matters. saved_ loses every copy of the pointer first, so the next search does not
    // bring it back. The model removes it while analyses_[row] is still valid, and only then is
    // the row erased. The table's delete then sees one row fewer, as it expects.
    std::erase(saved_, analyses_[row]);
    model_->removeAnalysis(*analyses_[row]);
    analyses_.erase(analyses_.begin() + static_cast<std::ptrdiff_t>(row));
    tableView.deleteRowsAtIndexPaths({indexPath}, true);
}

// --- NewAnalysisViewController

NewAnalysisViewController::NewAnalysisViewController(std::function<void(const AnalysisKind&)> chosen)
    : chosen_(std::move(chosen)) {}

void NewAnalysisViewController::viewDidLoad() {
    setTitle(tr("New Analysis"));
    // The kinds are copied once when the view loads, so the rows stay fixed while the chooser is
    // shown.
    kinds_ = AnalysisKinds::shared().kinds();
    tableView().setIdentifier("tableKinds");
    tableView().registerCellFactory("kind", [](const std::string& id) {
        return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, id);
    });
}

int NewAnalysisViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(kinds_.size());
}

std::shared_ptr<ui::TableViewCell> NewAnalysisViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                    ui::IndexPath indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("kind", indexPath);
    const auto row = static_cast<size_t>(indexPath.row);
    if (row < kinds_.size())
        cell->textLabel().setText(tr(kinds_[row].title));
    return cell;
}

void NewAnalysisViewController::didSelectRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, false);
    const auto row = static_cast<size_t>(indexPath.row);
    // Without a callback a tap does nothing. With createAnalysis as the callback, the chooser is
    // replaced by the new screen.
    if (row < kinds_.size() && chosen_)
        chosen_(kinds_[row]);
}
