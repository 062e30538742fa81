// The glossary: its table of terms, the search over titles, and the screen as a result screen presents
// it (a popover from a bar button), with its search, its term pages and their images.
#include "common/Glossary.h"
#include "common/GlossaryViewController.h"

#include "platform/host/HeadlessHost.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Environment.h"
#include "platform/ui/TextView.h"
#include "tests/RenderChecks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace ui;

// Every glossary key with its expected title, thirty-six in all, in the table's own order, which
// is also the order the search over all keys returns.
const std::vector<std::pair<std::string, std::string>> kTable = {
    {"observations", "Observations"},
    {"levels", "Unique Values"},
    {"mean", "Mean"},
    {"meanCI", "95% CI of Mean"},
    {"median", "Median"},
    {"rms", "Root Mean Square"},
    {"mode", "Mode"},
    {"sum", "Sum"},
    {"minimum", "Minimum"},
    {"pc25", "1st Quartile"},
    {"pc75", "3rd Quartile"},
    {"maximum", "Maximum"},
    {"range", "Range"},
    {"midrange", "Mid-Range"},
    {"variance", "Variance"},
    {"varianceCI", "95% CI of Variance"},
    {"sd", "Standard Deviation"},
    {"sdCI", "95% CI of Std Dev"},
    {"mad", "Mean Abs Dev"},
    {"coeffvar", "Coeff. Variation"},
    {"skew", "Skew"},
    {"kurtosis", "Excess Kurtosis"},
    {"qqplot", "QQ Plot"},
    {"depvar", "Dependent Variable"},
    {"indepvar", "Independent Variable"},
    {"coefficient", "Coefficient"},
    {"residuals", "Residuals"},
    {"linearreg", "Linear Regression"},
    {"rmse", "RMSE"},
    {"r2", "R²"},
    {"adjustedR2", "Adjusted-R²"},
    {"logisticreg", "Logistic Regression"},
    {"loglikelihood", "Log-likelihood"},
    {"pseudoR2", "Pseudo-R²"},
    {"AUC", "AUC"},
    {"AIC", "AIC"},
};

// Edges may touch: a rect equal to outer still counts as inside.
bool inside(const Rect& outer, const Rect& r) {
    return r.origin.x >= outer.origin.x && r.origin.y >= outer.origin.y && r.maxX() <= outer.maxX() &&
           r.maxY() <= outer.maxY();
}

// The keys alone, in table order, as the full input to the search.
std::vector<std::string> allKeys() {
    std::vector<std::string> keys;
    keys.reserve(kTable.size());
    for (const auto& [key, title] : kTable)
        keys.push_back(key);
    return keys;
}

TEST(Glossary, TheTableHasItsThirtySixTermsWithPlainTexts) {
    Glossary::Terms terms = Glossary::dictTerms();
    EXPECT_EQ(terms.size(), kTable.size());
    for (const auto& [key, title] : kTable) {
        SCOPED_TRACE(key);
        EXPECT_EQ(Glossary::titleForTerm(key), title);
        auto text = Glossary::textForTerm(key);
        ASSERT_TRUE(text);
        // Each term holds exactly two attributes.
        EXPECT_EQ(terms[key].size(), 2u);
        // Plain prose: no markup, a full stop at the end, one to three sentences.
        EXPECT_EQ(text->find_first_of("*_#[]!`"), std::string::npos) << *text;
        EXPECT_EQ(text->back(), '.');
        // Counts one sentence plus one per ". " found; "A. B. C." has two, so three. The ++at
        // moves past each match so it is not found again.
        size_t sentences = 1;
        for (size_t at = 0; (at = text->find(". ", at)) != std::string::npos; ++at)
            ++sentences;
        EXPECT_LE(sentences, 3u) << *text;
    }
    const std::string ll = *Glossary::textForTerm("loglikelihood");
    EXPECT_NE(ll.find("negative"), std::string::npos);
    EXPECT_NE(ll.find("larger"), std::string::npos);
    // Unknown keys and attributes give nothing; the table is built afresh on every call.
    EXPECT_FALSE(Glossary::titleForTerm("median2"));
    EXPECT_FALSE(Glossary::attribute("subtitle", "mean"));
    // Changing the returned copy must not reach the next call, which shows the table is not shared
    // state.
    terms["mean"]["title"] = "changed";
    EXPECT_EQ(Glossary::dictTerms()["mean"]["title"], "Mean");
}

TEST(Glossary, TitlesAreSearchedWithoutCaseOrAccents) {
    struct Case {
        std::string search;
        std::vector<std::string> keys; // searched among all the keys, in the table's order
    };
    // Matching is on substrings of titles: "ci" also finds "Coefficient", and "méan" finds "Mean",
    // "Root Mean Square" and "Mean Abs Dev" with the accent ignored.
    const Case cases[] = {
        {"ci", {"meanCI", "varianceCI", "sdCI", "coefficient"}},
        {"méan", {"mean", "meanCI", "rms", "mad"}},
        {"R²", {"r2", "adjustedR2", "pseudoR2"}},
        {"QUARTILE", {"pc25", "pc75"}},
        {"nothing like it", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(Glossary::subsetOfTerms(allKeys(), c.search), c.keys);
    }
    // The given order holds; a key given twice comes out once; unknown keys are left out.
    EXPECT_EQ(Glossary::subsetOfTerms({"sdCI", "meanCI", "sdCI", "nokey", "mean"}, "mean"),
              (std::vector<std::string>{"meanCI", "mean"}));
}

// A result screen with a help button that presents the glossary as the analysis screens do.
struct Harness : ::testing::Test {
    std::unique_ptr<host::HeadlessHost> host;
    std::unique_ptr<Driver> driver;
    std::shared_ptr<ViewController> screen;
    std::shared_ptr<BarButtonItem> help;
    std::shared_ptr<GlossaryViewController> glossary;
    // The keys the screen hands to the glossary; with no search the rows show their titles in
    // exactly this order.
    std::vector<std::string> terms{"mean", "meanCI",     "median",      "sd",
                                   "sdCI", "varianceCI", "coefficient", "AIC"};

    void open(Size size = {1024, 768}, UserInterfaceIdiom idiom = UserInterfaceIdiom::Pad) {
        // The driver is dropped first because it holds the old host's window; rebuilding both lets
        // one test open again with another size and idiom.
        driver.reset();
        host = std::make_unique<host::HeadlessHost>(size, idiom);
        driver = std::make_unique<Driver>(host->window(), *host);
        screen = std::make_shared<ViewController>();
        screen->setTitle("Summary");
        help = std::make_shared<BarButtonItem>("Help", [this](BarButtonItem& item) {
            // The glossary is only set once Help is tapped, which is why open ends by tapping it
            // and waiting for idle.
            glossary = GlossaryViewController::presentFromBarButtonItem(*screen, item, terms);
        });
        screen->navigationItem().setRightBarButtonItem(help);
        host->window().setRootViewController(std::make_shared<NavigationController>(screen));
        host->drain();
        driver->tapText("Help");
        host->waitUntilIdle();
    }
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        TableView& table = glossary->tableView();
        out.reserve(static_cast<std::size_t>(table.numberOfRowsInSection(0)));
        // Cells come from the data source for every row, so rows scrolled out of sight still
        // count.
        for (int r = 0; r < table.numberOfRowsInSection(0); ++r)
            out.push_back(glossary->cellForRowAtIndexPath(table, {0, r})->textLabel().text());
        return out;
    }
    std::vector<std::string> titles(const std::vector<std::string>& keys) {
        std::vector<std::string> out;
        out.reserve(keys.size());
        for (const auto& k : keys)
            out.push_back(*Glossary::titleForTerm(k));
        return out;
    }
};

TEST_F(Harness, APopoverFromTheHelpButtonListsTheScreensTerms) {
    open();
    ASSERT_TRUE(glossary);
    EXPECT_EQ(glossary->title(), "Glossary of Terms");
    EXPECT_EQ(glossary->navigationController()->modalPresentationStyle(), ModalPresentationStyle::Popover);
    EXPECT_EQ(glossary->navigationController()->popoverPresentationController().barButtonItem, help.get());
    // Any arrow direction will do, as long as the popover is allowed one.
    EXPECT_NE(glossary->navigationController()->popoverPresentationController().arrowDirection, 0u);
    EXPECT_EQ(rows(), titles(terms));
    ASSERT_TRUE(glossary->sdc());
    EXPECT_FALSE(glossary->sdc()->obscuresBackgroundDuringPresentation);
    EXPECT_EQ(glossary->sdc()->searchBar().placeholder(), "Search help terms");
    // The search bar sits in the table header rather than in the navigation bar.
    EXPECT_EQ(glossary->tableView().tableHeaderView(), &glossary->sdc()->searchBar());
    TableViewCell* first = glossary->tableView().cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->reuseIdentifier(), "GlossaryCell");
    EXPECT_EQ(driver->text(first), "Mean");
}

TEST_F(Harness, SearchingCancellingAndAnEmptyTextShowTheRightTerms) {
    open();
    ASSERT_TRUE(driver->typeInto(driver->find("searchField"), "ci"));
    // The search keeps the screen's order, not the table's: meanCI, sdCI, varianceCI, then
    // coefficient, whose title contains "ci".
    EXPECT_EQ(glossary->searchTerms(),
              (std::vector<std::string>{"meanCI", "sdCI", "varianceCI", "coefficient"}));
    EXPECT_EQ(rows(), titles(glossary->searchTerms()));
    driver->tap("searchCancel");
    EXPECT_EQ(glossary->searchTerms(), terms);
    EXPECT_EQ(rows(), titles(terms));
    ASSERT_TRUE(driver->typeInto(driver->find("searchField"), "sd"));
    // Neither "Standard Deviation" nor "95% CI of Std Dev" contains "sd", so no row is left.
    EXPECT_EQ(rows(), (std::vector<std::string>{}));
    // Deleting both letters empties the text, and an empty search shows every term again, as
    // cancelling does.
    driver->deleteBackward(2);
    EXPECT_EQ(glossary->searchTerms(), terms);
    EXPECT_EQ(rows(), titles(terms));
}

TEST_F(Harness, AFilteredRowOpensItsOwnTermAndDoneClosesEverything) {
    open();
    ASSERT_TRUE(driver->typeInto(driver->find("searchField"), "CI of"));
    // "CI of" leaves out "Coefficient", so three terms remain in the screen's order.
    ASSERT_EQ(glossary->searchTerms(), (std::vector<std::string>{"meanCI", "sdCI", "varianceCI"}));
    driver->pressReturn();
    // The tapped filtered row must open sdCI, not the term at that row in the unfiltered list.
    driver->tapText("95% CI of Std Dev");
    host->waitUntilIdle();
    auto* nav = glossary->navigationController();
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    ViewController* page = nav->topViewController();
    EXPECT_EQ(page->title(), "95% CI of Std Dev");
    auto* text = dynamic_cast<TextView*>(page->view().viewWithIdentifier("glossaryText"));
    ASSERT_TRUE(text);
    // The text view has a fixed frame of 300 by 400 points, 20 points in from the page's corner.
    EXPECT_EQ(text->frame(), (Rect{20, 20, 300, 400}));
    EXPECT_FALSE(text->isEditable());
    EXPECT_EQ(text->text(), *Glossary::textForTerm("sdCI"));
    EXPECT_EQ(page->view().backgroundColor(), Color::gray(0.9));
    driver->tap("navigationBack");
    host->waitUntilIdle();
    // Done on the list closes the whole navigation controller, so nothing stays presented over the
    // screen.
    driver->tapText("Done");
    host->waitUntilIdle();
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(driver->findByText("Glossary of Terms"), nullptr);
}

TEST(GlossaryPage, ImageReferencesBecomeAttachmentsOfTheAppsImages) {
    ui::Environment& env = ui::Environment::shared();
    // The shared environment is copied before the resources folder is pointed at the source tree,
    // and written back at the end.
    ui::Environment saved = env;
    env.resourcesFolder = std::string(OVRIDA_SOURCE_DIR) + "/resources";
    DCAttributedString out = GlossaryViewController::detailTextEngine()->parse(
        "A ![spreadsheet](csv) and ![gone](no-such-image).");
    EXPECT_EQ(out.string(), "A \uFFFC and \uFFFC.");
    const DCTextAttributes* found = out.attributesAt(2);
    const DCTextAttributes* missing = out.attributesAt(8);
    ASSERT_TRUE(found && found->attachment && missing && missing->attachment);
    ASSERT_TRUE(found->attachment->image);
    EXPECT_TRUE(found->attachment->image->sameBitmap(*ui::imageNamed("csv")));
    // A missing image still gives an attachment, only with no image in it.
    EXPECT_FALSE(missing->attachment->image);
    // Markdown in a text takes effect on the page too.
    DCAttributedString bold = GlossaryViewController::detailTextEngine()->parse("**Mean** of x");
    EXPECT_TRUE(bold.runs().front().attributes.font->isBold());
    env = saved;
}

// The glossary, a term page and a search, rendered for a look: nothing outside the window or clipped.
TEST_F(Harness, RendersOnAPadAndAPhone) {
    struct Idiom {
        const char* name;
        Size size;
        UserInterfaceIdiom idiom;
    };
    // One pass per idiom, each with its own host at the given screen size.
    for (Idiom i : {Idiom{"pad", {1024, 768}, UserInterfaceIdiom::Pad},
                    Idiom{"phone", {375, 667}, UserInterfaceIdiom::Phone}}) {
        SCOPED_TRACE(i.name);
        open(i.size, i.idiom);
        View& list = glossary->navigationController()->view();
        Rect shown = list.convertRectToView(list.bounds(), nullptr);
        // The glossary's frame in window coordinates must lie wholly inside the window; the origin
        // is printed if it does not.
        EXPECT_TRUE(inside(host->window().bounds(), shown)) << shown.origin.x << "," << shown.origin.y;
        driver->saveScreenshot(renderChecks::scratchPath(std::string("glossary-") + i.name + ".png"));
        // Opens the Mean page, whose text view must also fit in the window.
        driver->tapText("Mean");
        host->waitUntilIdle();
        auto* text = dynamic_cast<TextView*>(
            glossary->navigationController()->topViewController()->view().viewWithIdentifier("glossaryText"));
        ASSERT_TRUE(text);
        Rect t = text->convertRectToView(text->bounds(), nullptr);
        EXPECT_TRUE(inside(host->window().bounds(), t));
        driver->saveScreenshot(renderChecks::scratchPath(std::string("glossary-page-") + i.name + ".png"));
    }
}

} // namespace
