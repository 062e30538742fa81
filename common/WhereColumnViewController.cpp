// The one-column filter editor: loading, the state display, the actions and the level suggestions.
#include "common/WhereColumnViewController.h"

#include "common/LayoutView.h"
#include "common/Presentation.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"

#include <unicode/unistr.h>

#include <algorithm>

namespace {

// Case folding in full, so the typed text is found in a level whatever the case; accents count.
std::string caseFolded(const std::string& text) {
    std::string out;
    // ICU reads the text as UTF-8, applies full case folding and writes UTF-8 back into `out`.
    icu::UnicodeString::fromUTF8(text).foldCase().toUTF8String(out);
    return out;
}

// Joins the levels with ", " in the set's order, which is byte order: {"b", "A", "a"} gives "A, a,
// b".
std::string joinedLevels(const std::set<std::string>& levels) {
    std::string out;
    for (const auto& level : levels)
        out += (out.empty() ? "" : ", ") + level;
    return out;
}

std::shared_ptr<ui::Button> makeButton(const char* identifier) {
    auto button = std::make_shared<ui::Button>();
    button->setIdentifier(identifier);
    return button;
}

} // namespace

// The registry builds a new editor from this factory each time the identifier is asked for.
void registerWhereScreens() {
    ui::ControllerRegistry::shared().registerController(
        WhereColumnViewController::Identifier, [] { return std::make_shared<WhereColumnViewController>(); });
}

// The type codes are the column's stored type. Codes 3 and 4 are read as numbers and dates
// elsewhere in this file, and they get the comparisons. Code 1 adds Contains. Code 2 has only
// equality and IN. Any other code offers nothing, and the operator stays unset.
std::vector<uint64_t> WhereColumnViewController::opTypesForVariableType(int64_t type) {
    switch (type) {
    case 3:
    case 4:
        return {FilterEqual,    FilterGreater, FilterGreaterOrEqual, FilterLess, FilterLessOrEqual,
                FilterNotEqual, FilterIn};
    case 1:
        return {FilterEqual, FilterContains, FilterNotEqual, FilterIn};
    case 2:
        return {FilterEqual, FilterNotEqual, FilterIn};
    default:
        return {};
    }
}

void WhereColumnViewController::loadView() {
    // The starting frame matches the preferred content size set in viewDidLoad. layoutScreen
    // places everything from the actual bounds.
    auto root = std::make_shared<LayoutView>(ui::Rect{0, 0, 320, 300});
    root->setBackgroundColor(ui::Color::white());
    root->setIdentifier("whereColumn");
    viewHeadline_ = std::make_shared<ui::View>();
    viewHeadline_->setIdentifier("viewHeadline");
    viewHeadline_->setBackgroundColor(ui::Color::gray(0.95));
    labelColumn_ = std::make_shared<ui::Label>();
    labelColumn_->setIdentifier("labelColumn");
    labelColumn_->setFont(gfx::Font::boldSystem(22));
    labelColumnSmall_ = std::make_shared<ui::Label>();
    labelColumnSmall_->setIdentifier("labelColumnSmall");
    labelColumnSmall_->setFont(gfx::Font::boldSystem(16));
    viewHeadline_->addSubview(labelColumn_);
    viewHeadline_->addSubview(labelColumnSmall_);
    segmentOperator_ = std::make_shared<ui::SegmentedControl>();
    segmentOperator_->setIdentifier("segmentOperator");
    fieldConstant_ = ui::View::make<MLPAutoCompleteTextField>();
    fieldConstant_->setIdentifier("fieldConstant");
    fieldConstant_->setBorderStyle(ui::TextBorderStyle::Line);
    // A field made with this border from the start keeps its own text colour in the suggestions.
    fieldConstant_->setAutoCompleteTableCellTextColor(std::nullopt);
    fieldConstant_->setFont(gfx::Font::system(15));
    buttonLevels_ = makeButton("buttonLevels");
    labelPredicate_ = std::make_shared<ui::Label>();
    labelPredicate_->setIdentifier("labelPredicate");
    labelPredicate_->setFont(gfx::Font::system(14));
    // As many lines as its frame holds (two): a long column name wraps.
    labelPredicate_->setNumberOfLines(0);
    buttonApply_ = makeButton("buttonApply");
    buttonApply_->titleLabel().setFont(gfx::Font::boldSystem(17));
    buttonClear_ = makeButton("buttonClear");
    // The field is added last, so it lies above the others. It shares its frame with the levels
    // button, and showState hides one of the two.
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
             viewHeadline_, segmentOperator_, buttonLevels_, labelPredicate_, buttonApply_, buttonClear_,
             fieldConstant_})
        root->addSubview(v);

    segmentOperator_->addTarget(ui::ValueChanged, [this](ui::Control& c) { changeCriteria(c); });
    // Both events copy the text into matches_, so a picked suggestion counts even though no key
    // was typed.
    fieldConstant_->addTarget(ui::EditingChanged | ui::EditingDidEnd,
                              [this](ui::Control& c) { enterConstant(c); });
    fieldConstant_->addTarget(ui::EditingDidEndOnExit, [](ui::Control& c) { c.resignFirstResponder(); });
    buttonApply_->addTarget(ui::TouchUpInside, [this](ui::Control& c) { apply(c); });
    buttonClear_->addTarget(ui::TouchUpInside, [this](ui::Control& c) { clear(c); });
    buttonLevels_->addTarget(ui::TouchUpInside, [this](ui::Control& c) { chooseLevels(c); });
    // Taps elsewhere on the screen end editing. gestureRecognizerShouldReceiveTouch keeps taps on
    // the field and its suggestions out of this. Because touches are not cancelled, the buttons
    // still get their taps.
    tapOutside_ = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer& g) {
        if (g.view())
            dismissKeyboard(*g.view());
    });
    tapOutside_->setDelegate(this);
    tapOutside_->setCancelsTouchesInView(false);
    root->addGestureRecognizer(tapOutside_);
    root->onLayout = [this] { layoutScreen(); };
    setView(root);
}

void WhereColumnViewController::layoutScreen() {
    const ui::Size size = view().bounds().size;
    constexpr double margin = 16;
    // Each control spans the width inside the 16-point margins. At a width of 320 that is 288, and
    // Apply's left edge is 320 − 16 − 120 = 184. The width is clamped at 0 for very narrow bounds.
    const double width = std::max(0.0, size.width - 2 * margin);
    viewHeadline_->setFrame({0, 0, size.width, 44});
    // The large name where there is room for it, the small one in a popover or on a phone.
    const bool wide = size.width >= 480;
    labelColumn_->setFrame({margin, 2, width, 40});
    labelColumnSmall_->setFrame({margin, 2, width, 40});
    labelColumn_->setHidden(!wide);
    labelColumnSmall_->setHidden(wide);
    segmentOperator_->setFrame({margin, 52, width, 32});
    fieldConstant_->setFrame({margin, 94, width, 32});
    buttonLevels_->setFrame({margin, 94, width, 32});
    labelPredicate_->setFrame({margin, 132, width, 40});
    buttonClear_->setFrame({margin, 180, 120, 40});
    buttonApply_->setFrame({size.width - margin - 120, 180, 120, 40});
}

void WhereColumnViewController::viewDidLoad() {
    // 1. Size and title.
    setPreferredContentSize({320, 300});
    setTitle(foundation::tr("Filter"));
    // Taken here on the main thread for the background suggestion search. Without a column,
    // colNum_ is −1 and the search finds nothing.
    colNum_ = column_ ? column_->num() : -1;
    coordinator_ = Model::sharedModel().persistentStoreCoordinator();
    // 2. The column's name and the constant.
    const std::string name = column_ ? column_->name() : std::string();
    labelColumn_->setText(name);
    labelColumnSmall_->setText(name);
    fieldConstant_->setText(matches_.value_or(""));
    // 3. The operators of the type. A type that offers none leaves the operator unset: there is nothing
    // to apply, so nothing is taken for granted (code 0 would read "<" against any column).
    const int64_t type = column_ ? column_->type().value_or(0) : 0;
    ops_ = opTypesForVariableType(type);
    int selected = ui::SegmentedControl::NoSegment;
    // Example: a column of type 3 given Contains does not find it among its operators. The
    // operator becomes the first one offered, Equal, with segment 0 selected.
    auto at = opType_ ? std::find(ops_.begin(), ops_.end(), *opType_) : ops_.end();
    if (at != ops_.end()) {
        selected = int(at - ops_.begin());
    } else if (!ops_.empty()) {
        opType_ = ops_.front();
        selected = 0;
    } else {
        opType_.reset();
    }
    // 4. One segment per operator.
    segmentOperator_->removeAllSegments();
    for (size_t i = 0; i < ops_.size(); ++i)
        segmentOperator_->insertSegmentWithTitle(Model::stringForOperatorType(ops_[i]), i);
    // With no operators, NoSegment leaves every segment unselected.
    segmentOperator_->setSelectedSegmentIndex(selected);
    // 5. Buttons.
    buttonApply_->setTitle(foundation::tr("Apply"));
    buttonClear_->setTitle(foundation::tr("Clear"));
    buttonLevels_->setTitle(foundation::tr("Choose levels..."));
    // 6. What the field asks for.
    if (type == 4) {
        fieldConstant_->setPlaceholder(foundation::tr("Please enter a date"));
        fieldConstant_->setKeyboardType(ui::KeyboardType::NumbersAndPunctuation);
    } else if (type == 3) {
        fieldConstant_->setPlaceholder(foundation::tr("Please enter a number"));
        fieldConstant_->setKeyboardType(ui::KeyboardType::NumbersAndPunctuation);
    } else {
        fieldConstant_->setPlaceholder(foundation::tr("Please enter text to match"));
        fieldConstant_->setKeyboardType(ui::KeyboardType::Default);
    }
    // 7. The suggestions.
    fieldConstant_->setAutoCompleteDataSource(
        std::shared_ptr<MLPAutoCompleteTextFieldDataSource>(shared_from_this(), this));
    fieldConstant_->setAutoCompleteTableBackgroundColor(ui::Color::white());
    fieldConstant_->setShowAutoCompleteTableWhenEditingBegins(true);
    fieldConstant_->setAutoCompleteRowHeight(25);
    fieldConstant_->setApplyBoldEffectToAutoCompleteSuggestions(true);
    fieldConstant_->setSortAutoCompleteSuggestionsByClosestMatch(false);
    fieldConstant_->setAutoCompleteTableBorderWidth(1);
    fieldConstant_->setAutoCompleteTableBorderColor(ui::Color::black().withAlpha(0.25));
}

void WhereColumnViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // This runs on each appearance, so values set after loading show, such as those set on return
    // from the level chooser.
    showState();
}

// The condition is absent in three cases: no operator; IN with no levels; any other operator with
// no constant or an empty one.
bool WhereColumnViewController::conditionIsAbsent() const {
    if (!opType_)
        return true;
    if (*opType_ == FilterIn)
        return matchMultiple_.empty();
    return !matches_ || matches_->empty();
}

// Apply is enabled for any column type other than 3 and 4 once there is an operator and a column.
// For numbers and dates, each value must read: on a date column, "abc" fails dateForString and
// disables Apply. An empty constant and an empty IN set pass, the latter because all_of over
// nothing is true.
bool WhereColumnViewController::applyIsValid() {
    if (!opType_ || !column_)
        return false;
    const int64_t type = column_->type().value_or(0);
    if (type != 3 && type != 4)
        return true;
    Model& m = model_ ? *model_ : Model::sharedModel();
    auto reads = [&](const std::string& text) {
        return type == 4 ? m.dateForString(text).has_value() : m.decimalNumberForString(text).has_value();
    };
    if (*opType_ == FilterIn)
        return std::all_of(matchMultiple_.begin(), matchMultiple_.end(), reads);
    return !matches_ || matches_->empty() || reads(*matches_);
}

void WhereColumnViewController::showState() {
    // Before loading, the labels and buttons do not exist yet.
    if (!isViewLoaded())
        return;
    if (conditionIsAbsent()) {
        labelPredicate_->setText(foundation::tr("No filter"));
    } else {
        // The levels in code-point order, so the description reads the same each time.
        const std::string right = *opType_ == FilterIn ? joinedLevels(matchMultiple_) : *matches_;
        labelPredicate_->setText(foundation::formatText(
            foundation::tr("Browse filter: %@ %@ %@"),
            {column_ ? column_->name() : std::string(), Model::stringForOperatorType(*opType_), right}));
    }
    // IN takes its values from the level chooser, so the field gives way to the levels button.
    const bool in = opType_ == FilterIn;
    fieldConstant_->setHidden(in);
    buttonLevels_->setHidden(!in);
    buttonApply_->setEnabled(applyIsValid());
}

// --- Actions

void WhereColumnViewController::changeCriteria(ui::Control&) {
    int index = segmentOperator_->selectedSegmentIndex();
    // A negative index (no segment selected) or one past the operators leaves the operator as it
    // was.
    if (index >= 0 && size_t(index) < ops_.size())
        opType_ = ops_[size_t(index)];
    showState();
}

void WhereColumnViewController::enterConstant(ui::Control&) {
    // An emptied field stores "" rather than nothing. conditionIsAbsent treats both the same.
    matches_ = fieldConstant_->text();
    showState();
}

void WhereColumnViewController::dismissKeyboard(ui::View&) {
    fieldConstant_->resignFirstResponder();
}

bool WhereColumnViewController::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&,
                                                                    const ui::Touch& touch) {
    // Taps on the field and on its suggestions are theirs.
    auto hit = touch.view.lock();
    // A touch without a view still goes to the recognizer.
    if (!hit)
        return true;
    return !hit->isDescendantOfView(fieldConstant_.get()) &&
           !hit->isDescendantOfView(&fieldConstant_->autoCompleteTableView());
}

void WhereColumnViewController::apply(ui::Control&) {
    callDelegate();
}

void WhereColumnViewController::clear(ui::Control&) {
    // The operator is kept, and the delegate gets a clause with no constant and no levels.
    matches_.reset();
    matchMultiple_.clear();
    callDelegate();
}

void WhereColumnViewController::callDelegate() {
    // This holds the editor alive through the delegate's answer, which may release the editor.
    auto keep = shared_from_this();
    // Found before the delegate answers: a list beneath may pop the editor off its navigation, and the
    // whole popover is to close, list included.
    ViewController* presenter = presenterOfContainer(*this);
    std::shared_ptr<ViewController> keepPresenter = presenter ? presenter->shared_from_this() : nullptr;

    // Without a column the clause gets column −1. Without an operator it gets Equal.
    WhereClauseObj clause(column_ ? column_->num() : -1, opType_.value_or(FilterEqual), matches_,
                          std::vector<std::string>(matchMultiple_.begin(), matchMultiple_.end()));
    if (delegate_)
        delegate_->where(clause);
    // Only a presenter that is presenting something is asked to dismiss it.
    if (presenter && presenter->presentedViewController())
        presenter->dismissViewController(true);
}

void WhereColumnViewController::chooseLevels(ui::Control&) {
    // The chooser is pushed onto the editor's navigation. Outside one, or without a column, the
    // button does nothing.
    auto* nav = navigationController();
    if (!nav || !column_)
        return;
    auto chooser = std::make_shared<ColumnLevelChooser>();
    chooser->setColNum(column_->num());
    chooser->setDelegate(this);
    chooser->setSelectedLevels(matchMultiple_);
    // The navigation bar is shown, animated, before the chooser is pushed.
    nav->setNavigationBarHidden(false, true);
    nav->pushViewController(chooser, true);
}

void WhereColumnViewController::choseLevels(const std::set<std::string>& levels) {
    // The chosen set replaces the old one entirely. The chooser is popped, and showState updates
    // the description and Apply.
    matchMultiple_ = levels;
    if (auto* nav = navigationController())
        nav->popViewControllerAnimated(true);
    showState();
}

// --- Suggestions

bool WhereColumnViewController::autoCompleteTextFieldPossibleCompletionsForStringCompletionHandler(
    MLPAutoCompleteTextField&, const std::string& string, CompletionHandler handler) {
    // On the fetch thread: only what was taken on the main thread when the view loaded is read here.
    dispatch::globalQueue(dispatch::Priority::high)
        .async([coordinator = coordinator_, colNum = colNum_, string, handler = std::move(handler)] {
            std::vector<std::string> levels;
            // Without a coordinator or a column, the handler still gets an empty list.
            if (coordinator && colNum >= 0) {
                // A Model with its own context made from the coordinator, so nothing of the main
                // thread's Model is touched here.
                Model background;
                background.setPersistentStoreCoordinator(coordinator);
                background.setManagedObjectContext(std::make_shared<store::Context>(coordinator));
                // The typed text is folded once, and each level is folded as it is compared: "ja"
                // finds both "January" and "JAPAN". Empty text keeps every level.
                const std::string wanted = caseFolded(string);
                if (auto column = background.columnNumber(uint64_t(colNum)))
                    for (const auto& [level, count] : background.frequenciesOfColumn(*column))
                        if (string.empty() || caseFolded(level).find(wanted) != std::string::npos)
                            levels.push_back(level);
            }
            // Sorting by bytes puts "Zulu" before "apple". The field's own closest-match sorting
            // is switched off in viewDidLoad.
            std::sort(levels.begin(), levels.end());
            // The handler runs on this background thread, not on the main thread.
            handler(AutoCompleteSuggestions(levels.begin(), levels.end()));
        });
    return true;
}
