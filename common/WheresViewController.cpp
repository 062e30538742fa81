// The filter list: stored or free clauses, sorted; add, edit, delete; receiving an edited clause.
#include "common/WheresViewController.h"

#include "common/Presentation.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"

#include <algorithm>
#include <tuple>

namespace {

std::string joined(std::vector<std::string> levels) {
    // Code-point order, so a clause reads the same each time.
    std::sort(levels.begin(), levels.end());
    std::string out;
    // The separator goes in only once out holds text, so the result has no leading comma.
    for (const auto& level : levels)
        out += (out.empty() ? "" : ", ") + level;
    return out;
}

} // namespace

WheresViewController::WheresViewController(ui::TableViewStyle style) : ui::TableViewController(style) {}

void WheresViewController::viewDidLoad() {
    ui::TableViewController::viewDidLoad();
    registerWhereScreens();
    setTitle(foundation::tr("Set Filters"));
    // The Add item captures this by raw pointer and opens the column picker for a new clause.
    navigationItem().setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(
        ui::BarButtonItem::SystemItem::Add, [this](ui::BarButtonItem&) { addWhere(); }));
    setPreferredContentSize({320, 480});
    // The token is kept in a member for the controller's lifetime; each removed column's number is
    // handed to columnRemoved.
    columnRemoved_ = foundation::NotificationCenter::defaultCenter().observe(
        Model::ColumnRemovedNotification, nullptr, [this](const foundation::Notification& n) {
            // A notification without a "num" entry is ignored.
            if (const foundation::Value* num = n.userInfo.find("num"))
                columnRemoved(num->toInt64());
        });
}

void WheresViewController::viewWillAppear(bool animated) {
    ui::TableViewController::viewWillAppear(animated);
    // Shown full screen (as on a phone) there is nothing to tap outside: the list offers Done.
    if (containerArrowDirection(*this) == 0)
        navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(
            ui::BarButtonItem::SystemItem::Done, [this](ui::BarButtonItem&) { close(); }));
    if (auto* nav = navigationController())
        nav->updateBar();
    // Rebuilt and reloaded on every appearance, so a clause changed in the editor shows when the
    // list comes back.
    refreshWheres();
    tableView().reloadData();
}

void WheresViewController::refreshWheres() {
    wheres_.clear();
    if (analysis_) {
        // The copy is sorted, so the analysis's own list keeps its order; isSecondayWhere_ picks
        // the second sample's clauses.
        auto stored = isSecondayWhere_ ? analysis_->wheres2() : analysis_->wheres();
        auto key = [](const std::shared_ptr<WhereClause>& w) {
            auto x = w->x();
            // A clause with no column sorts by an empty name and so comes first; for example
            // ("Age", 1, "30") sorts before ("Age", 2, "10").
            return std::make_tuple(x ? x->name() : std::string(), w->op(), w->c());
        };
        std::stable_sort(stored.begin(), stored.end(),
                         [&](const auto& a, const auto& b) { return key(a) < key(b); });
        wheres_.assign(stored.begin(), stored.end());
        // With an analysis set, any free set is ignored.
        return;
    }
    // With neither an analysis nor a free set, the list stays empty.
    if (!setWheres_)
        return;
    Model& m = theModel();
    // A clause whose column is gone leaves the set: it can neither be shown nor opened.
    std::vector<std::pair<std::string, std::shared_ptr<WhereClauseObj>>> named;
    for (auto it = setWheres_->begin(); it != setWheres_->end();) {
        auto column = (*it)->colNum >= 0 ? m.columnNumber(uint64_t((*it)->colNum)) : nullptr;
        if (!column) {
            // This removes the clause from the set shared with the owner, not only from the rows;
            // erase returns the next iterator, so the loop does not advance here.
            it = setWheres_->erase(it);
            continue;
        }
        named.emplace_back(column->name(), *it);
        ++it;
    }
    // Stable, and "less" only for a clause that truly sorts first: equal clauses both stay.
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
        // std::optional orders an unset constant before any set one, so a clause with no constant
        // sorts ahead of one with "".
        return std::tie(a.first, a.second->op, a.second->constant) <
               std::tie(b.first, b.second->op, b.second->constant);
    });
    for (auto& [name, clause] : named)
        wheres_.emplace_back(clause);
}

void WheresViewController::columnRemoved(int64_t num) {
    if (!setWheres_)
        return;
    // Only the free set is pruned here; an analysis's stored clauses are left as they are.
    std::erase_if(*setWheres_, [num](const std::shared_ptr<WhereClauseObj>& w) { return w->colNum == num; });
    if (selectedWhereDict_ && selectedWhereDict_->colNum == num)
        selectedWhereDict_.reset();
    refreshWheres();
    // Only a loaded view is reloaded, so a notification that comes before the list exists does not
    // touch its table.
    if (isViewLoaded())
        tableView().reloadData();
}

std::string WheresViewController::textOf(const Clause& clause) {
    std::string name, right;
    uint64_t op = 0;
    if (const auto* stored = std::get_if<std::shared_ptr<WhereClause>>(&clause)) {
        const WhereClause& w = **stored;
        auto x = w.x();
        name = x ? x->name() : std::string();
        op = uint64_t(w.op());
        // For FilterIn the right side is the sorted levels, for example "a, b"; otherwise it is
        // the constant, or an empty string when there is none.
        right = op == FilterIn ? joined(w.levels()) : w.c().value_or("");
    } else {
        const WhereClauseObj& w = *std::get<std::shared_ptr<WhereClauseObj>>(clause);
        // A negative or unknown column number leaves the name empty, so the text begins with the
        // space before the operator.
        auto column = w.colNum >= 0 ? theModel().columnNumber(uint64_t(w.colNum)) : nullptr;
        name = column ? column->name() : std::string();
        op = w.op;
        right = op == FilterIn ? joined(w.levels) : w.constant.value_or("");
    }
    // For example, column "Age" with constant "30" reads "Age", the operator's text and "30",
    // separated by single spaces.
    return foundation::formatText(foundation::tr("%@ %@ %@"),
                                  {name, Model::stringForOperatorType(op), right});
}

int WheresViewController::numberOfRowsInSection(ui::TableView&, int) {
    // The section argument is ignored, so the list has a single section with one row per entry in
    // wheres_.
    return int(wheres_.size());
}

std::shared_ptr<ui::TableViewCell> WheresViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                               ui::IndexPath indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("Cell", indexPath);
    // A row beyond wheres_ gets the dequeued cell unchanged.
    if (size_t(indexPath.row) < wheres_.size())
        cell->textLabel().setText(textOf(wheres_[size_t(indexPath.row)]));
    return cell;
}

void WheresViewController::commitEditingStyle(ui::TableView& tableView, ui::TableViewCellEditingStyle style,
                                              ui::IndexPath indexPath) {
    // Only deletion is handled; any other editing style, or a row outside the list, does nothing.
    if (style != ui::TableViewCellEditingStyle::Delete || size_t(indexPath.row) >= wheres_.size())
        return;
    const Clause& clause = wheres_[size_t(indexPath.row)];
    if (analysis_) {
        if (const auto* stored = std::get_if<std::shared_ptr<WhereClause>>(&clause)) {
            // Unlinked from the analysis; nothing reads a clause that belongs to no analysis.
            if (isSecondayWhere_)
                analysis_->removeWheres2Object(**stored);
            else
                analysis_->removeWheresObject(**stored);
            // The change is saved at once, as edits to an analysis are.
            theModel().saveContext();
        }
    } else if (setWheres_) {
        if (const auto* free = std::get_if<std::shared_ptr<WhereClauseObj>>(&clause))
            setWheres_->erase(*free);
    }
    // wheres_ is rebuilt before the row is deleted, so numberOfRowsInSection already reports one
    // fewer when the table asks.
    refreshWheres();
    tableView.deleteRowsAtIndexPaths({indexPath}, true);
}

std::shared_ptr<WhereColumnViewController> WheresViewController::makeEditor() {
    // dynamic_pointer_cast gives null if the registry returns a controller of another type;
    // callers then do nothing.
    auto editor = std::dynamic_pointer_cast<WhereColumnViewController>(
        ui::ControllerRegistry::shared().instantiateViewControllerWithIdentifier(
            WhereColumnViewController::Identifier));
    if (editor) {
        editor->setModel(model_);
        editor->setDelegate(this);
    }
    return editor;
}

void WheresViewController::didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    if (size_t(indexPath.row) >= wheres_.size())
        return;
    auto editor = makeEditor();
    auto* nav = navigationController();
    if (!editor || !nav)
        return;
    const Clause& clause = wheres_[size_t(indexPath.row)];
    if (const auto* stored = std::get_if<std::shared_ptr<WhereClause>>(&clause)) {
        const WhereClause& w = **stored;
        // Remembering the stored clause lets where() update it in place instead of adding a new
        // one.
        selectedWhere_ = *stored;
        editor->setColumn(w.x());
        editor->setOpType(uint64_t(w.op()));
        editor->setMatches(w.c());
        auto levels = w.levels();
        editor->setMatchMultiple({levels.begin(), levels.end()});
    } else {
        const auto& free = std::get<std::shared_ptr<WhereClauseObj>>(clause);
        auto column = free->colNum >= 0 ? theModel().columnNumber(uint64_t(free->colNum)) : nullptr;
        // A free clause whose column is gone does not open; the row stays until the next refresh
        // drops it.
        if (!column)
            return;
        // The answer from the editor replaces this member of the set.
        selectedWhereDict_ = free;
        editor->setColumn(column);
        editor->setOpType(free->op);
        editor->setMatches(free->constant);
        editor->setMatchMultiple({free->levels.begin(), free->levels.end()});
    }
    nav->pushViewController(editor, true);
}

void WheresViewController::addWhere() {
    // Both selections are cleared, so the editor's answer is stored as a new clause.
    selectedWhere_.reset();
    selectedWhereDict_.reset();
    auto* nav = navigationController();
    if (!nav)
        return;
    auto picker = std::make_shared<ColumnPickerViewController>(
        ui::TableViewStyle::Plain, theModel().columns(), std::nullopt, PickerPositionFilterColumn);
    picker->setDelegate(this);
    // The picker asks for the same size as the list it is pushed over.
    picker->setPreferredContentSize(preferredContentSize());
    nav->pushViewController(picker, true);
}

void WheresViewController::picker(ColumnPickerViewController&,
                                  const std::vector<std::shared_ptr<Column>>& pickedColumns, uint64_t) {
    auto* nav = navigationController();
    auto editor = makeEditor();
    // The position argument is ignored; an empty pick, no navigation controller or no editor does
    // nothing.
    if (pickedColumns.empty() || !nav || !editor)
        return;
    // With several columns picked, only the last one is edited.
    editor->setColumn(pickedColumns.back());
    nav->pushViewController(editor, true);
}

void WheresViewController::close() {
    // With no presenter, the list stays where it is.
    if (ui::ViewController* presenter = presenterOfContainer(*this))
        presenter->dismissViewController(true);
}

void WheresViewController::where(const WhereClauseObj& w) {
    // Holds the controller while the navigation stack pops back to it and the rest of the method
    // runs.
    auto keep = shared_from_this();
    if (auto* nav = navigationController())
        nav->popToViewController(this, true);
    Model& m = theModel();
    if (analysis_) {
        // An empty constant counts here: "=" with nothing typed is stored as an empty text.
        const bool complete = (w.op != FilterIn && w.constant) || (w.op == FilterIn && !w.levels.empty());
        auto fill = [&](WhereClause& stored) {
            // A negative or unknown column number leaves the clause with no column.
            auto column = w.colNum >= 0 ? m.columnNumber(uint64_t(w.colNum)) : nullptr;
            stored.setX(column.get());
            stored.setOp(int64_t(w.op));
            stored.setC(w.constant);
            stored.setLevels(w.levels);
        };
        if (selectedWhere_) {
            if (complete) {
                fill(*selectedWhere_);
            } else {
                // An answer that is not complete deletes the edited clause from the store instead
                // of saving it half filled.
                if (auto context = m.managedObjectContext())
                    context->deleteObject(*selectedWhere_);
                selectedWhere_.reset();
            }
        } else if (complete) {
            if (auto context = m.managedObjectContext()) {
                auto stored = context->insertNewObject<WhereClause>();
                fill(*stored);
                if (isSecondayWhere_)
                    analysis_->addWheres2Object(*stored);
                else
                    analysis_->addWheresObject(*stored);
                // The new clause becomes the selected one, so a second answer edits it instead of
                // adding another.
                selectedWhere_ = stored;
            }
        }
        // Saved on every answer, including one that changed nothing.
        m.saveContext();
    } else if (setWheres_) {
        // Here an empty constant does not count, so for example editing "Age = 30" and answering
        // with an empty constant removes the clause.
        const bool complete = (w.op != FilterIn && w.constant && !w.constant->empty()) ||
                              (w.op == FilterIn && !w.levels.empty());
        if (selectedWhereDict_)
            setWheres_->erase(selectedWhereDict_);
        selectedWhereDict_.reset();
        if (complete) {
            // The new clause is the one being edited now: a second answer replaces it, not adds to it.
            selectedWhereDict_ = std::make_shared<WhereClauseObj>(w);
            setWheres_->insert(selectedWhereDict_);
        }
    }
    refreshWheres();
    if (isViewLoaded())
        tableView().reloadData();
}
