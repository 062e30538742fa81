// The glossary list, its search, and the term pages.
#include "common/GlossaryViewController.h"

#include "common/Glossary.h"
#include "platform/foundation/Tr.h"
#include "platform/ui/Environment.h"
#include "platform/ui/TextView.h"

using foundation::tr;

std::shared_ptr<GlossaryViewController>
GlossaryViewController::presentFromBarButtonItem(ui::ViewController& presenter, ui::BarButtonItem& item,
                                                 std::vector<std::string> terms) {
    // The terms must be set before the view loads, because viewDidLoad copies them into
    // searchTerms_ only once.
    auto glossary = std::make_shared<GlossaryViewController>();
    glossary->setTerms(std::move(terms));
    auto nav = std::make_shared<ui::NavigationController>(glossary);
    nav->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
    // Wide enough for the title beside Done.
    nav->setPreferredContentSize({360, 540});
    nav->popoverPresentationController().barButtonItem = &item;
    presenter.presentViewController(nav, true);
    return glossary;
}

std::shared_ptr<DCTextEngine> GlossaryViewController::detailTextEngine() {
    auto engine = DCTextEngine::engineWithMarkdown();
    engine->addPattern("!\\[[^\\[\\]]*?\\]\\(.*?\\)", [](const std::string&, const std::string& text) {
        // The name runs from after the first "(" to just before the match's last character.
        size_t open = text.find('(');
        // The guard gives an empty name when there is no "(" or nothing follows it. For the match
        // "![Fig](qq.png)", open is 6 and the size is 14, so substr(7, 6) gives "qq.png". For
        // "![]()", it gives the empty name.
        std::string name = open == std::string::npos || text.size() < open + 2
                               ? std::string()
                               : text.substr(open + 1, text.size() - open - 2);
        DCTextOptions options;
        options.attachment = std::make_shared<DCTextAttachment>();
        options.attachment->image = ui::imageNamed(name);
        return std::optional(options);
    });
    return engine;
}

void GlossaryViewController::viewDidLoad() {
    setTitle(tr("Glossary of Terms"));
    navigationItem().setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(
        ui::BarButtonItem::SystemItem::Done, [this](ui::BarButtonItem&) { dismiss(); }));
    // The list starts with every term, in the given order, before any search.
    searchTerms_ = terms_;
    sdc_ = std::make_unique<ui::SearchController>();
    sdc_->obscuresBackgroundDuringPresentation = false;
    sdc_->setSearchResultsUpdater(this);
    sdc_->searchBar().setDelegate(this);
    sdc_->searchBar().setPlaceholder(tr("Search help terms"));
    // The search bar sits in the table's header rather than in the navigation item, so it scrolls
    // with the rows.
    tableView().setTableHeaderView(sdc_->searchBarPtr());
}

void GlossaryViewController::dismiss() {
    // Inside a navigation controller, it is the container that was presented, so its presenter
    // closes the whole popover. Without one, the glossary itself is asked for its presenter.
    ui::ViewController* shown =
        navigationController() ? static_cast<ui::ViewController*>(navigationController()) : this;
    if (ui::ViewController* presenter = shown->presentingViewController())
        presenter->dismissViewController(true);
}

void GlossaryViewController::filterColumnsForString(const std::string& text) {
    // An empty search lists terms_ as given, repeats and unknown keys included. Any other text
    // goes through subsetOfTerms, which drops both.
    searchTerms_ = text.empty() ? terms_ : Glossary::subsetOfTerms(terms_, text);
}

int GlossaryViewController::numberOfRowsInSection(ui::TableView&, int) {
    return int(searchTerms_.size());
}

std::shared_ptr<ui::TableViewCell> GlossaryViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                 ui::IndexPath indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("GlossaryCell", indexPath);
    // The row is used as an index without a check; this relies on numberOfRowsInSection reporting
    // searchTerms_.size(). A key with no title gets a blank row.
    cell->textLabel().setText(Glossary::titleForTerm(searchTerms_[size_t(indexPath.row)]).value_or(""));
    return cell;
}

void GlossaryViewController::updateSearchResultsForSearchController(ui::SearchController& controller) {
    filterColumnsForString(controller.searchBar().text());
    // Without the reload, the table would keep the rows it had before this search text.
    tableView().reloadData();
}

void GlossaryViewController::searchBarCancelButtonClicked(ui::SearchBar&) {
    searchTerms_ = terms_;
    // Without the reload the table would go on showing the filtered rows it last had.
    tableView().reloadData();
}

void GlossaryViewController::didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    // Ignores a row that is beyond the current list, for example after a search has shortened it.
    if (size_t(indexPath.row) < searchTerms_.size())
        showTerm(searchTerms_[size_t(indexPath.row)]);
}

void GlossaryViewController::showTerm(const std::string& key) {
    auto page = std::make_shared<ui::ViewController>();
    // A fixed 300 by 400 frame at 20, 20; nothing here resizes it with the page.
    auto text = std::make_shared<ui::TextView>(ui::Rect{20, 20, 300, 400});
    text->setIdentifier("glossaryText");
    // Each page gets a fresh engine. An unknown key gives an empty page.
    text->setAttributedText(detailTextEngine()->parse(Glossary::textForTerm(key).value_or("")).richText());
    text->setEditable(false);
    page->view().addSubview(text);
    page->view().setBackgroundColor(ui::Color::gray(0.9));
    page->setTitle(Glossary::titleForTerm(key).value_or(""));
    // The page is pushed only when the glossary is inside a navigation controller; otherwise it is
    // built and then dropped.
    if (ui::NavigationController* nav = navigationController())
        nav->pushViewController(page, true);
}
