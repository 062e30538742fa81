// The derived-variable editor: its layout in code, the refresh from state, and the creation on a
// background Model.
#include "app/EditVariableViewController.h"

#include "app/TransformEquations.h"
#include "common/LayoutView.h"
#include "common/Presentation.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"
#include "platform/graphics/Text.h"
#include "platform/ui/TableViewController.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

using foundation::tr;

namespace {

// The lines the formula's preview may take.
constexpr int kPreviewLines = 3;

// Upper bound on the numbers viewDidLoad tries for a default name. For example, with Var1 and Var2
// taken, the search stops at Var3. With no model_ set, the check never passes, and the name ends
// as Var500.
constexpr unsigned kVariableLimit = 500;
// kChosen is the fill of a highlighted ChoiceButton; kChoice is its resting fill.
const ui::Color kChosen{0.0, 0.48, 1.0, 1};
const ui::Color kChoice = ui::Color::gray(0.94);

// A category or slot button: chosen (highlighted) shows as a filled button, so the choice is visible
// after the touch that made it has ended.
class ChoiceButton : public ui::Button {
  public:
    // A white title is used in the highlighted state, where it sits on the kChosen fill set by
    // setHighlighted.
    ChoiceButton() {
        setTitleColor(ui::Color::white(), ui::StateHighlighted);
        setBackgroundColor(kChoice);
        layer().setCornerRadius(6);
    }
    // The base state is updated first so the title colour switches with it. refresh calls this to
    // mark the current choice, so the fill follows the state rather than only the touch.
    void setHighlighted(bool on) override {
        ui::Button::setHighlighted(on);
        setBackgroundColor(on ? kChosen : kChoice);
    }
};

// Builds one of the four rounded, bordered section panels. It gets no frame here; layoutScreen
// sizes and places each panel.
std::shared_ptr<ui::View> makeContainer(const char* identifier) {
    auto view = std::make_shared<ui::View>();
    view->setIdentifier(identifier);
    view->setBackgroundColor(ui::Color::white());
    view->layer().setCornerRadius(20);
    view->layer().setBorderWidth(2);
    view->layer().setBorderColor(ui::Color::gray(2.0 / 3.0));
    return view;
}

// Makes a label in the system font, 17 points unless a size is given. Callers adjust colour, lines
// and wrapping afterwards.
std::shared_ptr<ui::Label> makeFormLabel(const char* identifier, double size = 17) {
    auto label = std::make_shared<ui::Label>();
    label->setIdentifier(identifier);
    label->setFont(gfx::Font::system(size));
    return label;
}

// Strips whitespace from both ends. For example, "  2.5 " gives "2.5". Each char is cast to
// unsigned char before std::isspace, since a negative char value is outside that function's
// domain.
std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace

EditVariableViewController::EditVariableViewController() = default;

// Builds the view hierarchy only. Nothing gets a frame here: every frame is set in layoutScreen,
// which runs from the root's onLayout. The 1024×675 root rect is a starting size that layout
// replaces with the actual bounds.
void EditVariableViewController::loadView() {
    auto root = std::make_shared<LayoutView>(ui::Rect{0, 0, 1024, 675});
    root->setBackgroundColor(ui::Color::gray(0.92));
    setView(root);
    scroll_ = std::make_shared<ui::ScrollView>();
    scroll_->setIdentifier("scrollEditor");
    root->addSubview(scroll_);

    viewChooseVariables_ = makeContainer("viewChooseVariables");
    viewCats_ = makeContainer("viewCats");
    viewChooseTransformations_ = makeContainer("viewChooseTransformations");
    viewOutput_ = makeContainer("viewOutput");
    for (const auto& container : {viewChooseVariables_, viewCats_, viewChooseTransformations_, viewOutput_})
        scroll_->addSubview(container);

    labelNewName_ = makeFormLabel("labelNewName");
    fieldName_ = std::make_shared<ui::TextField>();
    fieldName_->setIdentifier("fieldName");
    fieldName_->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    labelChooseVariable_ = makeFormLabel("labelChooseVariable");
    labelChooseVariableY_ = makeFormLabel("labelChooseVariableY");
    chooseConstantC_ = makeFormLabel("chooseConstantC");
    buttonVariable_ = std::make_shared<ui::Button>();
    buttonVariable_->setIdentifier("buttonVariable");
    // Tag 0 marks the x button. chooseVariable copies the tag onto the chooser's table, and
    // didSelectRowAtIndexPath reads it to fill column_.
    buttonVariable_->setTag(0);
    buttonVariableY_ = std::make_shared<ui::Button>();
    buttonVariableY_->setIdentifier("buttonVariableY");
    // Tag 1 marks the y button, which leads to columnY_ being set.
    buttonVariableY_->setTag(1);
    for (auto* button : {buttonVariable_.get(), buttonVariableY_.get()})
        button->titleLabel().setTextAlignment(gfx::TextAlignment::Left);
    fieldConstantC_ = std::make_shared<ui::TextField>();
    fieldConstantC_->setIdentifier("fieldConstantC");
    fieldConstantC_->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
             labelNewName_, fieldName_, labelChooseVariable_, buttonVariable_, labelChooseVariableY_,
             buttonVariableY_, chooseConstantC_, fieldConstantC_})
        viewChooseVariables_->addSubview(v);

    // Indexed by button position, so this array needs one name per entry of categories_.
    // layoutScreen also sizes the panel for six buttons.
    static const char* const categoryNames[] = {"buttonCatSingle", "buttonCatConstant", "buttonCatTwoVar",
                                                "buttonCatRecode", "buttonCatLogical",  "buttonCatGenerate"};
    for (size_t i = 0; i < categories_.size(); ++i) {
        categories_[i] = std::make_shared<ChoiceButton>();
        categories_[i]->setIdentifier(categoryNames[i]);
        // The tag is the category index. showTransformCat reads it back into category_, and
        // refresh compares it with category_ to highlight the current one.
        categories_[i]->setTag(static_cast<int>(i));
        viewCats_->addSubview(categories_[i]);
    }

    labelChooseTransform_ = makeFormLabel("labelChooseTransform");
    viewChooseTransformations_->addSubview(labelChooseTransform_);
    // One name per slot. layoutScreen lays the slots out as two columns of four.
    static const char* const slotNames[] = {
        "buttonTransformLog",    "buttonTransformLog1", "buttonTransformLn",   "buttonTransformLn1",
        "buttonTransformSquare", "buttonTransformCube", "buttonTransformSqrt", "buttonTransformArcsin"};
    // Slot titles and tags are left unset here. viewDidLoad and showTransformCat fill them with
    // equation codes from the transformation tables.
    for (size_t i = 0; i < slots_.size(); ++i) {
        slots_[i] = std::make_shared<ChoiceButton>();
        slots_[i]->setIdentifier(slotNames[i]);
        viewChooseTransformations_->addSubview(slots_[i]);
    }
    labelNote_ = makeFormLabel("labelNote", 15);
    labelNote_->setNumberOfLines(2);
    labelNote_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    labelNote_->setTextColor(ui::Color::gray(0.35));
    viewChooseTransformations_->addSubview(labelNote_);

    labelCurrentTransform_ = makeFormLabel("labelCurrentTransform");
    labelPreview_ = makeFormLabel("labelPreview", 20);
    labelPreview_->setFont(gfx::Font::boldSystem(20));
    // A long name or variable takes more lines before anything is cut.
    labelPreview_->setNumberOfLines(kPreviewLines);
    labelPreview_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    labelStatusMessage_ = makeFormLabel("labelStatusMessage", 15);
    labelStatusMessage_->setTextColor({0.8, 0.1, 0.1, 1});
    labelStatusMessage_->setNumberOfLines(2);
    labelStatusMessage_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    buttonCreate_ = std::make_shared<ui::Button>();
    buttonCreate_->setIdentifier("buttonCreate");
    buttonCreate_->titleLabel().setFont(gfx::Font::boldSystem(18));
    activityIndicator_ = std::make_shared<ui::ActivityIndicatorView>();
    activityIndicator_->setIdentifier("activityIndicator");
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
             labelCurrentTransform_, labelPreview_, labelStatusMessage_, buttonCreate_, activityIndicator_})
        viewOutput_->addSubview(v);

    // Every frame depends on the root's current bounds, so layout is redone on each layout pass,
    // including after refresh calls setNeedsLayout.
    root->onLayout = [this] { layoutScreen(); };
}

// Two columns are used from 700 points of width upward. At 1024 wide, columnWidth is (1024 − 60) /
// 2 = 482 and inner is 452. At 375 wide there is one column: columnWidth is 335 and inner is 305.
void EditVariableViewController::layoutScreen() {
    const ui::Size size = view().bounds().size;
    scroll_->setFrame({0, 0, size.width, size.height});
    constexpr double margin = 20, pad = 15, row = 44, field = 34;
    const bool wide = size.width >= 700;
    const double columnWidth = wide ? (size.width - 3 * margin) / 2 : size.width - 2 * margin;
    const double inner = columnWidth - 2 * pad;

    // Name and inputs.
    labelNewName_->setFrame({pad, pad, inner, 22});
    fieldName_->setFrame({pad, pad + 26, inner, field});
    // The first input row's top: 15 + 26 + 34 + 12 = 87.
    const double inputs = pad + 26 + field + 12;
    const std::pair<ui::Label*, ui::View*> rows[] = {{labelChooseVariable_.get(), buttonVariable_.get()},
                                                     {labelChooseVariableY_.get(), buttonVariableY_.get()},
                                                     {chooseConstantC_.get(), fieldConstantC_.get()}};
    // The inputs the transformation needs, one after another from the top.
    double y = inputs;
    // Every row gets a frame, but only visible controls move y down. The rows the current equation
    // needs therefore stack without gaps. A hidden row is placed where the next row will go.
    for (const auto& [label, control] : rows) {
        label->setFrame({pad, y, 30, field});
        control->setFrame({pad + 36, y, inner - 36, field});
        if (!control->isHidden())
            y += row;
    }
    // The panel keeps room for all three rows whichever are shown: 87 + 88 + 34 + 15 = 224.
    // Changing equation therefore never resizes it.
    const double variablesHeight = inputs + 2 * row + field + pad;

    // Categories, one per line.
    constexpr double button = 36, gap = 6;
    for (size_t i = 0; i < categories_.size(); ++i)
        categories_[i]->setFrame({pad, pad + (button + gap) * static_cast<double>(i), inner, button});
    // Assumes six category buttons: 30 + 6·36 + 5·6 = 276.
    const double catsHeight = 2 * pad + 6 * button + 5 * gap;

    // Slots in two columns of four, the note below them.
    labelChooseTransform_->setFrame({pad, pad, inner, 22});
    // With inner 452, each slot is (452 − 8) / 2 = 222 wide, with an 8-point gap between columns.
    const double slotWidth = (inner - 8) / 2, slotTop = pad + 30;
    for (size_t i = 0; i < slots_.size(); ++i) {
        // The inner row shadows the outer constant. For i = 5 it is row 2, column 1, giving top 45
        // + 2·46 = 137.
        const size_t row = i / 2, column = i % 2;
        slots_[i]->setFrame({pad + static_cast<double>(column) * (slotWidth + 8),
                             slotTop + static_cast<double>(row) * (38 + 8), slotWidth, 38});
    }
    // Assumes four rows of 38 with 8-point gaps: 45 + 152 + 24 + 8 = 229. The panel is then 229 +
    // 40 + 15 = 284 high.
    const double noteTop = slotTop + 4 * 38 + 3 * 8 + 8;
    labelNote_->setFrame({pad, noteTop, inner, 40});
    const double transformationsHeight = noteTop + 40 + pad;

    // The formula, the status and Create.
    labelCurrentTransform_->setFrame({pad, pad, inner, 22});
    // One line's height, or as many lines as the formula needs, up to kPreviewLines; the rest moves down.
    gfx::TextStyle previewStyle;
    previewStyle.font = labelPreview_->font();
    previewStyle.lineBreak = gfx::LineBreakMode::WordWrap;
    // The preview's height in whole lines, measured at the width it will get. For example, with a
    // 24-point line and text measuring 70 high, ceil(2.92) = 3, so 72 points. An empty text still
    // gets one line, and no preview is under 30 points.
    const double line = std::ceil(previewStyle.font.metrics().lineHeight);
    const double lines =
        std::clamp(std::ceil(gfx::measureText(labelPreview_->text(), previewStyle, {inner, 0}).height / line),
                   1.0, double(kPreviewLines));
    // below is where the status label starts, just under the preview. It moves down as the preview
    // grows.
    const double previewHeight = std::max(30.0, lines * line), below = pad + 26 + previewHeight + 2;
    labelPreview_->setFrame({pad, pad + 26, inner, previewHeight});
    labelStatusMessage_->setFrame({pad, below, inner, 40});
    buttonCreate_->setFrame({pad, below + 42, 180, 40});
    activityIndicator_->setFrame({pad + 190, below + 42, 40, 40});
    // The output panel's height follows the preview: one extra line adds one line's height here.
    const double outputHeight = below + 42 + 40 + pad;

    // In one column, both sides start at the left margin and the panels stack in order: variables,
    // categories, transformations, output.
    const double left = margin, right = wide ? 2 * margin + columnWidth : margin;
    viewChooseVariables_->setFrame({left, margin, columnWidth, variablesHeight});
    viewCats_->setFrame({left, viewChooseVariables_->frame().maxY() + margin, columnWidth, catsHeight});
    // When wide, the right column starts level with the left; otherwise it continues under the
    // categories.
    const double rightTop = wide ? margin : viewCats_->frame().maxY() + margin;
    viewChooseTransformations_->setFrame({right, rightTop, columnWidth, transformationsHeight});
    viewOutput_->setFrame(
        {right, viewChooseTransformations_->frame().maxY() + margin, columnWidth, outputHeight});
    // The content ends below whichever column reaches lower, so scrolling can reach the Create
    // button on narrow screens.
    const double bottom = std::max(viewCats_->frame().maxY(), viewOutput_->frame().maxY()) + margin;
    scroll_->setContentSize({size.width, bottom});
}

void EditVariableViewController::viewDidLoad() {
    // The lowest free "Var%u"; past 500 the last name stands even though it is taken.
    for (unsigned n = 1; n <= kVariableLimit; ++n) {
        // Each candidate name is formatted from the translated pattern, so the default follows the
        // current language.
        nameNewVar_ = foundation::formatText(tr("Var%u"), {std::to_string(n)});
        if (model_ && model_->nameIsValid(nameNewVar_))
            break;
    }
    setTitle(tr("Add Variable"));
    // The equation shown until the user chooses one. refresh looks up its inputs and note through
    // transformEquation.
    equation_ = 300;
    fieldName_->setText(nameNewVar_);

    buttonCreate_->setTitle(tr("Create Variable"));
    labelNewName_->setText(tr("Create new variable named:"));
    labelChooseVariable_->setText("x:");
    labelChooseVariableY_->setText("y:");
    chooseConstantC_->setText("c:");
    labelChooseTransform_->setText(tr("Choose transformation:"));
    labelCurrentTransform_->setText(tr("Current transformation:"));
    fieldConstantC_->setPlaceholder(tr("Enter constant c"));
    for (size_t i = 0; i < categories_.size(); ++i)
        categories_[i]->setTitle(tr(titleOfCategory(static_cast<unsigned>(i))));
    // Each slot's tag is set to its equation code. refresh and chooseTransformation rely on that
    // tag.
    const auto& initial = initialSlots();
    for (size_t i = 0; i < slots_.size(); ++i) {
        slots_[i]->setTitle(std::string(initial[i].title));
        slots_[i]->setTag(static_cast<int>(initial[i].code));
        // Past the first two slots, a slot whose code is kUnusedTransformSlot is hidden.
        slots_[i]->setHidden(i > 1 && initial[i].code == kUnusedTransformSlot);
    }

    for (auto& button : categories_)
        button->addTarget(ui::TouchUpInside, [this](ui::Control& c) { showTransformCat(c); });
    for (auto& button : slots_)
        button->addTarget(ui::TouchUpInside, [this](ui::Control& c) { chooseTransformation(c); });
    for (auto* button : {buttonVariable_.get(), buttonVariableY_.get()})
        button->addTarget(ui::TouchUpInside, [this](ui::Control& c) { chooseVariable(c); });
    // The name is read on every keystroke, so the status and Create state follow it as it is
    // typed.
    fieldName_->addTarget(ui::EditingChanged, [this](ui::Control& c) { changeName(c); });
    // The constant is read when its editing ends, so that "-" or "2." on the way to a number stands.
    fieldConstantC_->addTarget(ui::EditingDidEnd, [this](ui::Control& c) { changeConstant(c); });
    for (auto* field : {fieldName_.get(), fieldConstantC_.get()})
        field->addTarget(ui::EditingDidEndOnExit, [this](ui::Control& c) { dismissKeyboard(c); });
    buttonCreate_->addTarget(ui::TouchUpInside, [this](ui::Control& c) { create(c); });
}

void EditVariableViewController::viewWillAppear(bool) {
    // Brings labels, visible inputs and the Create state in line with the current choices each
    // time the screen shows.
    refresh();
}

void EditVariableViewController::refreshOnNextTurn() {
    // The refresh runs on a later main-queue turn, after the touch handling that called it, so the
    // highlight set in refresh outlasts that touch. The weak pointer means a controller released
    // meanwhile is not touched.
    dispatch::mainQueue().async([weak = weak_from_this()] {
        if (auto self = weak.lock())
            static_cast<EditVariableViewController&>(*self).refresh();
    });
}

void EditVariableViewController::refresh() {
    // Forces the view to load, so every control exists before it is written to.
    view();
    const TransformEquation& eq = transformEquation(equation_);
    // The note is translated only when non-empty; an empty note leaves the label empty.
    labelNote_->setText(*eq.note ? tr(eq.note) : std::string());
    bool anyChosen = false;
    for (auto& slot : slots_) {
        // A slot is chosen when its tag equals equation_. After switching to a category that lacks
        // the current equation, nothing is highlighted and the note is hidden.
        const bool chosen = slot->tag() == static_cast<int>(equation_);
        slot->setHighlighted(chosen);
        anyChosen = anyChosen || chosen;
    }
    for (auto& button : categories_)
        button->setHighlighted(button->tag() == static_cast<int>(category_));
    labelNote_->setHidden(!anyChosen);

    const std::string x = column_ ? column_->name() : "x";
    const std::string y = columnY_ ? columnY_->name() : "y";
    // Unset inputs show as their letters, so the preview always reads as a formula.
    const std::string c = scalarC_ ? Model::stringFromNumber(scalarC_->toDouble()) : "c";
    labelPreview_->setText(previewOfEquation(eq, nameNewVar_.empty() ? "x" : nameNewVar_, x, y, c));

    // Without a model, any non-empty name counts as valid.
    const bool nameValid = model_ ? model_->nameIsValid(nameNewVar_) : !nameNewVar_.empty();
    const bool inputsMissing = (eq.needsX && !column_) || (eq.needsY && !columnY_);
    // The non-zero check applies only to equation 311, and only once a constant exists. With no
    // constant yet, the "enter a constant" message applies instead.
    const bool zeroDivisor = equation_ == 311 && scalarC_ && scalarC_->isZero();
    std::string status;
    // Only the first failing check is reported, in this order: empty name, taken name, missing
    // variable, zero constant, missing constant.
    if (nameNewVar_.empty())
        status = tr("Please provide a name for the new variable");
    else if (!nameValid)
        status =
            foundation::formatText(tr("Another variable already exists with the name %@"), {nameNewVar_});
    else if (inputsMissing)
        status = tr("Please select a variable to transform");
    else if (zeroDivisor)
        status = tr("Make constant non-zero for division");
    else if (eq.needsC && !scalarC_)
        status = tr("Please enter a numerical constant");
    labelStatusMessage_->setText(status);

    buttonVariable_->setTitle(column_ ? column_->name() : tr("Choose variable x..."));
    buttonVariableY_->setTitle(columnY_ ? columnY_->name() : tr("Choose variable y..."));
    // After a constant is taken, the field is rewritten from scalarC_, so it shows the number as
    // stored.
    fieldConstantC_->setText(scalarC_ ? scalarC_->toString() : std::string());

    buttonVariable_->setHidden(!eq.needsX);
    labelChooseVariable_->setHidden(!eq.needsX);
    buttonVariableY_->setHidden(!eq.needsY);
    labelChooseVariableY_->setHidden(!eq.needsY);
    fieldConstantC_->setHidden(!eq.needsC);
    chooseConstantC_->setHidden(!eq.needsC);
    // Showing or hiding rows, and a new preview text, change positions that only layoutScreen
    // works out.
    view().setNeedsLayout();

    // Once a computation has started nothing enables Create again: a second tap would add a second
    // column of the same name.
    const bool ready = nameValid && !inputsMissing && !(eq.needsC && !scalarC_) && !zeroDivisor;
    // Create is enabled only when all the checks behind the status pass, and never while a
    // computation runs.
    buttonCreate_->setEnabled(ready && !computing_);
}

void EditVariableViewController::showTransformCat(ui::Control& sender) {
    // A negative tag is clamped to 0. A category past kTransformCategoryCount is still recorded,
    // but leaves the slots as they were. equation_ is not changed, so the previous choice stays
    // current until a slot is tapped.
    category_ = static_cast<unsigned>(std::max(sender.tag(), 0));
    if (category_ < kTransformCategoryCount) {
        const auto& slots = slotsOfCategory(category_);
        for (size_t i = 0; i < slots_.size(); ++i) {
            slots_[i]->setTitle(std::string(slots[i].title));
            slots_[i]->setTag(static_cast<int>(slots[i].code));
            // The first two slots stay visible: every category fills them.
            slots_[i]->setHidden(i > 1 && slots[i].code == kUnusedTransformSlot);
        }
    }
    refreshOnNextTurn();
}

void EditVariableViewController::chooseTransformation(ui::Control& sender) {
    // The slot's tag is the equation code set from the tables; a negative tag becomes 0.
    equation_ = static_cast<unsigned>(std::max(sender.tag(), 0));
    refreshOnNextTurn();
}

void EditVariableViewController::chooseVariable(ui::Control& sender) {
    // This controller serves as the list's data source and delegate. The sender's tag goes onto
    // the table, so a selection knows whether it is for x or y.
    auto chooser = std::make_shared<ui::TableViewController>(ui::TableViewStyle::Plain);
    ui::TableView& table = chooser->tableView();
    table.setDataSource(this);
    table.setTableDelegate(this);
    table.setTag(sender.tag());
    chooser->setTitle(tr("Choose Variable:"));
    chooser->setPreferredContentSize(listPopoverSize(*chooser, 400, 200));
    chooser->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
    chooser->popoverPresentationController().sourceView = &sender;
    // On a pad, the popover is anchored at the tapped button.
    if (traitCollection().idiom == ui::UserInterfaceIdiom::Pad) {
        presentViewController(chooser, true);
        return;
    }
    // A phone shows the list over the whole screen, where no tap lands outside it: a bar with its
    // title and Cancel keeps a way back, also from an empty list.
    chooser->navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(
        ui::BarButtonItem::SystemItem::Cancel, [this](ui::BarButtonItem&) { dismissViewController(true); }));
    // The navigation controller supplies the bar that carries the title and Cancel.
    presentViewController(std::make_shared<ui::NavigationController>(chooser), true);
}

int EditVariableViewController::numberOfRowsInSection(ui::TableView&, int) {
    // Only numeric columns are listed; there are no rows without a model.
    return model_ ? static_cast<int>(model_->columnsOfTypes({storedCode(VariableType::Numeric)}).size()) : 0;
}

std::shared_ptr<ui::TableViewCell>
EditVariableViewController::cellForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) {
    // Columns are fetched again for each cell. A row past the current list gets empty text rather
    // than an out-of-range read.
    auto cell = tableView.dequeueReusableCellWithIdentifier("Cell", indexPath);
    auto columns = model_ ? model_->columnsOfTypes({storedCode(VariableType::Numeric)})
                          : std::vector<std::shared_ptr<Column>>{};
    const auto row = static_cast<size_t>(indexPath.row);
    cell->textLabel().setText(row < columns.size() ? columns[row]->name() : std::string());
    return cell;
}

void EditVariableViewController::didSelectRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) {
    auto columns = model_ ? model_->columnsOfTypes({storedCode(VariableType::Numeric)})
                          : std::vector<std::shared_ptr<Column>>{};
    const auto row = static_cast<size_t>(indexPath.row);
    // A row outside the list, or a tag other than 0 or 1, sets nothing. The list is dismissed and
    // the screen refreshed in every case.
    if (row < columns.size()) {
        if (tableView.tag() == 1)
            columnY_ = columns[row];
        else if (tableView.tag() == 0)
            column_ = columns[row];
    }
    dismissViewController(true);
    refresh();
}

void EditVariableViewController::changeName(ui::Control&) {
    // The raw field text is kept, spaces included. Validity is left to refresh's checks.
    nameNewVar_ = fieldName_->text();
    refresh();
}

void EditVariableViewController::changeConstant(ui::Control&) {
    // The whole text must read as a number, "." its decimal point; a prefix that reads ("2x", "1,5")
    // is not taken for the number the user meant.
    foundation::Decimal value = foundation::Decimal::fromString(trimmed(fieldConstantC_->text()));
    // Text that does not read as a number is undone: the field returns to the last accepted
    // constant, or empty, and scalarC_ stays as it was. For example, "2x" gives NaN, so the
    // previous value is put back.
    if (value.isNaN())
        fieldConstantC_->setText(scalarC_ ? scalarC_->toString() : std::string());
    else
        scalarC_ = value;
    refresh();
}

void EditVariableViewController::dismissKeyboard(ui::Control& sender) {
    sender.resignFirstResponder();
}

// Turns every input except Create on or off: categories, slots, the variable buttons and both
// fields. create turns them off when work starts, and back on after a failure.
void EditVariableViewController::setInputsEnabled(bool on) {
    for (auto& button : categories_)
        button->setEnabled(on);
    for (auto& button : slots_)
        button->setEnabled(on);
    for (auto* control : std::initializer_list<ui::Control*>{buttonVariable_.get(), buttonVariableY_.get(),
                                                             fieldName_.get(), fieldConstantC_.get()})
        control->setEnabled(on);
}

void EditVariableViewController::create(ui::Control&) {
    if (computing_ || !model_)
        return;
    // A constant still being typed is taken as the user sees it; if that leaves the inputs incomplete,
    // nothing is created.
    view().endEditing(true);
    // endEditing runs changeConstant and refresh, so the button's enabled state is the readiness
    // check, taken after the last typed constant.
    if (!buttonCreate_->isEnabled())
        return;
    // Set on the main thread before any work is dispatched. refresh keeps Create disabled while it
    // is true.
    computing_ = true;
    activityIndicator_->startAnimating();
    setInputsEnabled(false);
    buttonCreate_->setEnabled(false);

    // Everything the background work needs is copied into locals here. The block captures these
    // copies rather than reading members from another thread.
    const TransformEquation& eq = transformEquation(equation_);
    // Only the inputs the code needs go along: a variable left over from another category would make
    // every row where it is missing a missing value.
    const std::optional<store::ObjectId> xId =
        eq.needsX && column_ ? std::optional(column_->objectID()) : std::nullopt;
    const std::optional<store::ObjectId> yId =
        eq.needsY && columnY_ ? std::optional(columnY_->objectID()) : std::nullopt;
    const unsigned code = equation_;
    const double c = scalarC_ ? scalarC_->toDouble() : 0.0;
    const std::string name = nameNewVar_;
    auto coordinator = model_->persistentStoreCoordinator();
    // A copy of the start hook, called on the background queue before any work.
    auto hook = computationWillStart_;

    // The block holds the controller only weakly, so an editor closed meanwhile is not kept alive
    // by the work.
    dispatch::globalQueue(dispatch::Priority::high).async([=, weak = weak_from_this()] {
        if (hook)
            hook();
        // A separate Model with its own context on the same store coordinator. Columns are fetched
        // again by object ID instead of using the main context's objects.
        Model background;
        background.setPersistentStoreCoordinator(coordinator);
        background.setManagedObjectContext(std::make_shared<store::Context>(coordinator));
        auto& context = *background.managedObjectContext();
        // A read that fails (told by the store's alert) makes no variable: none is worked out from part
        // of its input or of the input's statistics.
        const uint64_t failedBefore = background.failedReads();
        bool made = false;
        auto x = xId ? context.existingObject<Column>(*xId) : nullptr;
        auto y = yId ? context.existingObject<Column>(*yId) : nullptr;
        // A failed read is reported first, ahead of a column that could not be found.
        if (background.failedReads() != failedBefore) {
            foundation::log("The variables to transform could not be read; no new variable was made");
        } else if ((xId && !x) || (yId && !y)) {
            foundation::log("The variable to transform is gone; no new variable was made");
        } else {
            XStatistics statistics;
            if (x) {
                // From a complete cache: computed first when incomplete, never read as 0 from
                // attributes that were never set.
                constexpr double nan = std::numeric_limits<double>::quiet_NaN();
                // Statistics the summary lacks become NaN rather than 0.
                const BasicStatsSummary s = background.retrieveBasicStatsForColumn(*x);
                statistics = {s.mean.value_or(nan), s.sd.value_or(nan), s.min.value_or(nan),
                              s.max.value_or(nan)};
            }
            // The column is added only if no read failed while getting x, y or the statistics.
            auto column = background.failedReads() == failedBefore
                              ? background.addColumnNamed(name, x.get(), y.get(), c,
                                                          formulaOfEquation(code, statistics))
                              : nullptr;
            if (column) {
                made = true;
                // Statistics whose read fails are left to be computed at their next use.
                const uint64_t statsFailedBefore = background.failedReads();
                // The statistics are worked out for the new column. Its type is guessed from them
                // only when that read did not fail.
                background.basicStatsForColumn(*column);
                if (background.failedReads() == statsFailedBefore)
                    column->setVariableType(Model::guessTypeOfColumn(*column));
                background.saveContext();
            }
        }
        // A save that failed, or a read (told by the store's alert), leaves no new variable: the editor
        // stays with what the user chose, to create it again. A variable made whose statistics could not
        // be read is made.
        const bool saved = !background.managedObjectContext()->hasChanges() &&
                           (background.failedReads() == failedBefore || made);
        // The background block waits until the main thread has handled the result. The weak
        // pointer is locked again, since the editor may be gone.
        dispatch::mainQueue().sync([weak, saved] {
            auto self = weak.lock();
            if (!self)
                return;
            auto& editor = static_cast<EditVariableViewController&>(*self);
            editor.activityIndicator_->stopAnimating();
            // On failure, the busy state is cleared and the inputs enabled again. refresh then
            // enables Create again if the choices are still complete.
            if (!saved) {
                editor.computing_ = false;
                editor.setInputsEnabled(true);
                editor.refresh();
                return;
            }
            // On success, computing_ stays true, so Create stays off. The editor is popped only
            // while it is the top of its navigation stack.
            if (auto* nav = editor.navigationController(); nav && nav->topViewController() == &editor)
                nav->popViewControllerAnimated(true);
        });
    });
}
