// The Workspaces screen: its layout, the listing read from disk, opening with the Inbox moves, deletion
// mode and the delete flow, the segues' settings and the help tips.
#include "app/FilesViewController.h"

#include "app/BrowseViewController.h"
#include "app/FileImportViewController.h"
#include "app/HelpTip.h"
#include "app/InboxCopies.h"
#include "app/NewFileViewController.h"
#include "app/StatusLine.h"
#include "app/WorkspaceCell.h"
#include "common/SaveFiles.h"
#include "model/Model.h"
#include "platform/foundation/IcuText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;
using foundation::tr;
using ui::Rect;

namespace {

// Key under which the import tips' showings are counted; the tips are shown automatically until
// this count reaches 2.
constexpr const char* kImportHelpKey = "import";
// Name of the folder inside the documents folder where files handed over by other apps arrive.
constexpr const char* kInbox = "Inbox";
// Content size given to the main scroll view in viewDidLoad; layoutScreen keeps every view within
// this height.
constexpr double kContentWidth = 320, kContentHeight = 474;

// Last path component with its extension: "/d/b.ov" gives "b.ov".
std::string nameOf(const std::string& path) {
    return fs::path(path).filename().string();
}

// Only the immediate parent's name is compared: "/d/Inbox/x.csv" is in it, "/d/Inbox/sub/x.csv" is
// not, and any folder named Inbox counts.
bool inInbox(const std::string& path) {
    return fs::path(path).parent_path().filename() == kInbox;
}

// Two spellings of one file: the same file on disk, or the same path once links and ".." are resolved.
bool samePlace(const std::string& a, const std::string& b) {
    // fs::equivalent needs both files to exist; when either is missing it sets `ec`, and the
    // lexical comparison below decides instead.
    std::error_code ec;
    if (fs::equivalent(a, b, ec) && !ec)
        return true;
    // weakly_canonical resolves the part that exists and normalizes the rest, so "/d/a/../w.ov"
    // and "/d/w.ov" match even after w.ov is gone.
    std::error_code ea, eb;
    const fs::path ca = fs::weakly_canonical(a, ea), cb = fs::weakly_canonical(b, eb);
    return !ea && !eb && ca == cb;
}

// Path of a bundled file in the resources folder, made absolute when that succeeds, else joined to
// the folder as configured.
std::string resource(const std::string& name) {
    std::error_code ec;
    const fs::path folder = ui::Environment::shared().resourcesFolder;
    const fs::path absolute = fs::absolute(folder, ec);
    return ((ec ? folder : absolute) / name).string();
}

std::shared_ptr<ui::Label> makeNamedLabel(const char* identifier) {
    auto label = std::make_shared<ui::Label>();
    label->setIdentifier(identifier);
    return label;
}

// A grid that scrolls only sideways also takes a plain wheel's turn as sideways.
class SidewaysGrid : public ui::CollectionView {
  public:
    using CollectionView::CollectionView;
    // A vertical-only wheel delta such as {0, 30} becomes {30, 0} when the content is no taller
    // than the view; any delta with a sideways part passes through unchanged.
    bool scrollByWheel(ui::Size delta) override {
        if (delta.width == 0 && contentSize().height <= bounds().height())
            return CollectionView::scrollByWheel({delta.height, 0});
        return CollectionView::scrollByWheel(delta);
    }
    // The bar that shows and moves the strip's offset: shown while the strip holds more than it shows,
    // and following each scroll and change of the strip's items or width.
    void setScrollBar(const std::shared_ptr<ui::ScrollBar>& bar) { bar_ = bar; }
    // Runs on each layout pass, so the bar's visibility and thumb follow scrolling and item
    // changes: hidden while thumbRect() gives nothing.
    void layoutSubviews() override {
        CollectionView::layoutSubviews();
        if (auto bar = bar_.lock()) {
            bar->setHidden(!bar->thumbRect());
            bar->update();
        }
    }

  private:
    // Held weakly: when the bar is gone, lock() fails and layout simply stops updating it.
    std::weak_ptr<ui::ScrollBar> bar_;
};

// The margin around a strip's row of items.
constexpr double kStripInset = 20;

// A strip's bar lies in the margin below its items, as long as their row.
void placeScrollBar(ui::ScrollBar& bar, const Rect& strip) {
    // The bar is centred in the strip's bottom margin: with a 20 margin its middle sits 10 above
    // the strip's bottom, so its top is maxY - (20 + thickness) / 2, and it is inset 20 on each
    // side like the items.
    constexpr double thickness = ui::ScrollBar::kThickness;
    bar.setFrame({strip.minX() + kStripInset, strip.maxY() - (kStripInset + thickness) / 2,
                  std::max(0.0, strip.width() - 2 * kStripInset), thickness});
}

} // namespace

// The screen's root: it lays the screen out whenever its size changes.
class FilesViewController::FilesView : public ui::View {
  public:
    explicit FilesView(FilesViewController& owner) : View(Rect{0, 0, 320, 480}), owner_(owner) {}
    // Every layout of the root view lays out the whole screen through the controller.
    void layoutSubviews() override { owner_.layoutScreen(); }

  private:
    FilesViewController& owner_;
};

// The file operations are passed in, so that tests can give an object whose calls fail.
FilesViewController::FilesViewController(host::FileIconService& icons, FileOperations& files)
    : icons_(icons), files_(files) {}

// Tips still on screen are taken out of their superview when the controller goes.
FilesViewController::~FilesViewController() {
    for (auto* tip : {ptv_.get(), ptExample_.get()})
        if (tip)
            tip->removeFromSuperview();
}

// --- the documents folder

std::string FilesViewController::applicationDocumentsDirectory() {
    // A missing documents folder is created; a failure is only logged and the path returned
    // anyway, so listings of it then come back empty.
    std::string folder = ui::Environment::shared().documentsFolder;
    std::error_code ec;
    if (!files_.isDirectory(folder) && !files_.createDirectory(folder, ec))
        foundation::log("Unable to create the documents folder " + folder + ": " + ec.message());
    return folder;
}

// Hidden entries (leading dot) are dropped and the rest sorted by file name bytes; a listing error
// gives an empty list.
std::vector<std::string> FilesViewController::lsDocuments() {
    std::error_code ec;
    std::vector<std::string> entries = files_.contentsOfDirectory(applicationDocumentsDirectory(), ec);
    if (ec)
        return {};
    std::erase_if(entries, [](const std::string& p) { return nameOf(p).starts_with('.'); });
    std::sort(entries.begin(), entries.end(),
              [](const std::string& a, const std::string& b) { return nameOf(a) < nameOf(b); });
    return entries;
}

// "text" keeps txt, csv, tsv, xls and xlsx; any other type keeps only "ov". The extension match is
// case-sensitive, so "A.CSV" falls in neither grid.
std::vector<std::string> FilesViewController::lsDocumentsOfType(const std::string& type) {
    static const std::vector<std::string> texts = {"txt", "csv", "tsv", "xls", "xlsx"};
    std::vector<std::string> kept;
    for (auto& path : lsDocuments()) {
        const std::string ext = extensionOf(path);
        const bool wanted =
            type == "text" ? std::find(texts.begin(), texts.end(), ext) != texts.end() : ext == "ov";
        if (wanted)
            kept.push_back(std::move(path));
    }
    // Names that differ only in case compare equal in the locale: their bytes then fix the order.
    std::sort(kept.begin(), kept.end(), [](const std::string& a, const std::string& b) {
        // Whole paths are compared, so "/d/a.csv" and "/d/A.csv", equal in the locale, are ordered
        // by bytes: "/d/A.csv" first.
        const int order = foundation::localizedStandardCompare(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    return kept;
}

// Icons are cached by extension: the first path seen with an extension fixes the icon for all
// others, and an empty result is cached too, so the lookup is not retried.
std::optional<gfx::Image> FilesViewController::imageIconForURL(const std::string& path) {
    const std::string ext = extensionOf(path);
    if (auto it = dictIcons_.find(ext); it != dictIcons_.end())
        return it->second;
    auto icon = icons_.iconForPath(path);
    dictIcons_[ext] = icon;
    return icon;
}

std::string FilesViewController::blankResource() {
    return resource("blank.txt");
}

std::string FilesViewController::exampleResource() {
    return resource("example.ov");
}

// --- the view

void FilesViewController::loadView() {
    // The root lays the screen out through layoutScreen; the status label is fixed above the
    // scroll view, which holds everything else.
    auto root = std::make_shared<FilesView>(*this);
    root->setBackgroundColor(ui::Color::white());
    root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);

    labelFileInfo_ = makeNamedLabel("labelFileInfo");
    labelFileInfo_->setTextAlignment(gfx::TextAlignment::Center);
    labelFileInfo_->setTextColor(ui::Color::gray(0.25));
    scrollMain_ = std::make_shared<ui::ScrollView>();
    scrollMain_->setIdentifier("scrollMain");
    root->addSubview(scrollMain_);
    root->addSubview(labelFileInfo_);

    labelEnter_ = makeNamedLabel("labelEnter");
    labelExample_ = makeNamedLabel("labelExample");
    labelOpen_ = makeNamedLabel("labelOpen");
    labelImport_ = makeNamedLabel("labelImport");
    labelExampleFilename_ = makeNamedLabel("labelExampleFilename");
    labelExampleFilename_->setTextAlignment(gfx::TextAlignment::Center);

    buttonEnter_ = std::make_shared<ui::Button>(Rect{}, ui::ButtonType::Custom);
    buttonEnter_->setIdentifier("buttonEnter");
    buttonEnter_->setImage(ui::imageNamed("new"));
    // The blank sheet is opened by the "newBlank" segue, whose settings come from prepareForSegue.
    buttonEnter_->addTarget(ui::TouchUpInside,
                            [this](ui::Control&) { performSegueWithIdentifier("newBlank"); });

    imageExample_ = std::make_shared<ui::ImageView>();
    imageExample_->setIdentifier("imageExample");
    imageExample_->setContentMode(ui::ContentMode::ScaleAspectFit);
    imageExample_->setUserInteractionEnabled(true);
    imageExample_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer&) { performSegueWithIdentifier("example"); }));
    // Transparent over the example's icon and name, so that a tap on either opens the example.
    buttonExample_ = std::make_shared<ui::Button>(Rect{}, ui::ButtonType::Custom);
    buttonExample_->setIdentifier("buttonExample");
    buttonExample_->addTarget(ui::TouchUpInside,
                              [this](ui::Control&) { performSegueWithIdentifier("example"); });

    buttonOpenFile_ = std::make_shared<ui::Button>();
    buttonOpenFile_->setIdentifier("buttonOpenFile");
    buttonOpenFile_->titleLabel().setTextAlignment(gfx::TextAlignment::Right);
    buttonOpenFile_->addTarget(ui::TouchUpInside, [this](ui::Control&) { openDocument(); });

    buttonHowToImport_ = std::make_shared<ui::Button>();
    buttonHowToImport_->setIdentifier("buttonHowToImport");
    buttonHowToImport_->setTitle(std::string("?"));
    buttonHowToImport_->titleLabel().setFont(gfx::Font::boldSystem(15));
    buttonHowToImport_->titleLabel().setTextAlignment(gfx::TextAlignment::Center);
    // The ring around "?" takes the title's normal colour so that both match; layoutScreen rounds
    // it into a circle.
    buttonHowToImport_->layer().setBorderWidth(1.5);
    buttonHowToImport_->layer().setBorderColor(buttonHowToImport_->titleColorForState(ui::StateNormal));
    buttonHowToImport_->addTarget(ui::TouchUpInside, [this](ui::Control& sender) { showHelp(&sender); });

    // Builds a one-row sideways grid with its scroll bar, storing the layout and the bar in the
    // given members; the bar stays hidden until the grid's first layout decides. The controller is
    // delegate and data source of both grids and tells them apart with typeOf.
    auto grid = [this](const char* identifier, std::shared_ptr<SpringboardLayout>& layout,
                       std::shared_ptr<ui::ScrollBar>& bar) {
        layout = std::make_shared<SpringboardLayout>();
        auto view = std::make_shared<SidewaysGrid>(Rect{0, 0, 320, 140}, layout);
        bar = std::make_shared<ui::ScrollBar>(ui::ScrollBar::Axis::Horizontal, view);
        bar->setIdentifier(std::string(identifier) + "Bar");
        bar->setHidden(true);
        view->setScrollBar(bar);
        view->setIdentifier(identifier);
        view->setBackgroundColor(ui::Color::gray(0.97));
        view->setShowsVerticalScrollIndicator(false);
        view->registerCellFactory(WorkspaceCell::reuseIdentifier,
                                  [](const std::string& id) { return std::make_shared<WorkspaceCell>(id); });
        view->setCollectionDelegate(this);
        view->setDataSource(this);
        return std::shared_ptr<ui::CollectionView>(view);
    };
    collectionWorkspaces_ = grid("collectionWorkspaces", layoutWorkspaces_, barWorkspaces_);
    collectionTexts_ = grid("collectionTexts", layoutTexts_, barTexts_);

    // All of these scroll together; buttonExample_ is added after the icon and file name it
    // covers.
    for (const auto& v : std::initializer_list<ui::View::Ptr>{
             labelEnter_, buttonEnter_, labelExample_, imageExample_, labelExampleFilename_, buttonExample_,
             labelOpen_, buttonOpenFile_, collectionWorkspaces_, barWorkspaces_, labelImport_,
             buttonHowToImport_, collectionTexts_, barTexts_})
        scrollMain_->addSubview(v);
    setView(root);
}

void FilesViewController::layoutScreen() {
    const bool pad = traitCollection().idiom == ui::UserInterfaceIdiom::Pad;
    const Rect b = view().bounds();
    const double W = b.width(), H = b.height();
    // Height of the status line at the top; the scroll view takes the rest, clamped at zero on a
    // tiny window.
    const double status = pad ? 26 : 22;
    labelFileInfo_->setFrame({0, 0, W, status});
    scrollMain_->setFrame({0, status, W, std::max(0.0, H - status)});

    const double margin = 20, gap = 20, caption = pad ? 24 : 20, captionGap = pad ? 4 : 2;
    const double icon = 64, cell = sizeCollectionCell_.height;
    // A grid is one row of items high; its items start where the captions do.
    const double gridHeight = cell + 40, gridX = std::max(0.0, margin - 20);
    // Two columns with a gap, each at most 280: a width of 320 gives (320 - 40 - 20) / 2 = 130, a
    // width of 768 gives 280.
    const double column = std::clamp((W - 2 * margin - gap) / 2, 0.0, 280.0);
    // Everything stays within the content height the scroll view is given (474), so that all of it can
    // be scrolled to on a short screen.
    double y = 10;

    // A narrow screen may need two lines for these two captions: both end on the same line.
    const double enterHeight = std::max(caption, labelEnter_->sizeThatFits({column, 0}).height);
    const double exampleHeight = std::max(caption, labelExample_->sizeThatFits({column, 0}).height);
    const double top = std::max(enterHeight, exampleHeight);
    // Each caption starts at its row's top plus the difference in heights: with Enter at 34 and
    // Example at 20, the Example label starts 14 lower.
    labelEnter_->setFrame({margin, y + top - enterHeight, column, enterHeight});
    const double xExample = margin + column + gap;
    labelExample_->setFrame({xExample, y + top - exampleHeight, column, exampleHeight});
    y += top + captionGap;
    buttonEnter_->setFrame({margin, y, icon, icon});
    imageExample_->setFrame({xExample, y, icon, icon});
    // The file name is 40 wider than the icon, 20 on each side, so a longer name stays centred
    // under it.
    labelExampleFilename_->setFrame({xExample - 20, y + icon, icon + 40, 18});
    buttonExample_->setFrame({xExample - 20, y, icon + 40, icon + 18});
    y += icon + 18 + 8;

    // "Open…" at the caption line's end: any workspace or data file, wherever it is.
    const gfx::Size openSize = gfx::measureText(buttonOpenFile_->titleForState(ui::StateNormal).value_or(""),
                                                {buttonOpenFile_->titleLabel().font()});
    // The title is measured with the button's font and given 8 points on each side; before
    // viewDidLoad sets the title the width is just 16.
    const double openWidth = std::ceil(openSize.width) + 16;
    // Pinned to the right margin, 6 above the caption and 12 taller, so it is centred on the
    // caption line with a larger target.
    buttonOpenFile_->setFrame({W - margin - openWidth, y - 6, openWidth, caption + 12});
    // The caption takes what the button leaves, less an 8 gap, never below zero.
    labelOpen_->setFrame({margin, y, std::max(0.0, W - 2 * margin - openWidth - 8), caption});
    y += caption + captionGap;
    collectionWorkspaces_->setFrame({gridX, y, W - 2 * gridX, gridHeight});
    placeScrollBar(*barWorkspaces_, collectionWorkspaces_->frame());
    y += gridHeight + 8;

    const double importWidth = gfx::measureText(labelImport_->text(), {labelImport_->font()}).width + 4;
    // The caption is capped so that 40 points remain for the 8 gap and the 22-point help button.
    const double captionWidth = std::min(W - 2 * margin - 40, importWidth);
    labelImport_->setFrame({margin, y, std::max(0.0, captionWidth), caption});
    const double help = 22;
    // The help button is centred on the caption line: on a phone (caption 20) it starts 1 above
    // it.
    buttonHowToImport_->setFrame({margin + captionWidth + 8, y + (caption - help) / 2, help, help});
    // Half the side makes the bordered button a circle.
    buttonHowToImport_->layer().setCornerRadius(help / 2);
    y += caption + captionGap;
    collectionTexts_->setFrame({gridX, y, W - 2 * gridX, gridHeight});
    placeScrollBar(*barTexts_, collectionTexts_->frame());
}

void FilesViewController::viewDidLoad() {
    model_ = &Model::sharedModel();
    const bool pad = traitCollection().idiom == ui::UserInterfaceIdiom::Pad;
    labelFileInfo_->setBackgroundColor(ui::Color{0.9, 0.9, 0.9, 1});
    labelFileInfo_->setFont(gfx::Font::system(pad ? 14 : 11));
    labelEnter_->setText(tr("Enter Data Manually"));
    labelExample_->setText(tr("Open Example"));
    labelOpen_->setText(tr("Open Existing Workspace"));
    labelImport_->setText(tr("Import Data Files"));
    buttonOpenFile_->setTitle(tr("Open\u2026"));
    buttonOpenFile_->titleLabel().setFont(gfx::Font::boldSystem(pad ? 17 : 14));
    for (auto* caption : {labelEnter_.get(), labelExample_.get(), labelOpen_.get(), labelImport_.get()})
        caption->setFont(gfx::Font::boldSystem(pad ? 17 : 14));
    labelExampleFilename_->setFont(gfx::Font::system(pad ? 12 : 10));
    // Only these two captions may wrap; layoutScreen measures them with this setting and aligns
    // their last lines.
    for (auto* caption : {labelEnter_.get(), labelExample_.get()}) {
        caption->setNumberOfLines(2);
        caption->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    }

    deletionWorkspace_ = false;
    deletionText_ = false;
    // A long press on a grid turns on deletion mode for that grid alone; a tap anywhere on the
    // root turns it off for both. With the controller as their delegate,
    // gestureRecognizerShouldReceiveTouch keeps that tap away from items and the two buttons.
    auto pressWorkspaces = std::make_shared<ui::LongPressGestureRecognizer>(
        [this](ui::GestureRecognizer& r) { activateDeletionModeWorkspace(r); });
    auto pressTexts = std::make_shared<ui::LongPressGestureRecognizer>(
        [this](ui::GestureRecognizer& r) { activateDeletionModeText(r); });
    auto tap =
        std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer& r) { endDeletionMode(r); });
    for (auto* r :
         std::initializer_list<ui::GestureRecognizer*>{pressWorkspaces.get(), pressTexts.get(), tap.get()})
        r->setDelegate(this);
    collectionWorkspaces_->addGestureRecognizer(pressWorkspaces);
    collectionTexts_->addGestureRecognizer(pressTexts);
    view().addGestureRecognizer(tap);
    // A right-click on a file offers what a long press leads to: deleting it.
    for (auto* grid : {collectionWorkspaces_.get(), collectionTexts_.get()})
        grid->setContextMenuProvider([this, grid](ui::Point p) -> std::vector<ui::MenuAction> {
            // No menu off an item, nor while that grid is in deletion mode
            // (shouldSelectItemAtIndexPath says no then); the row is captured now and looked up
            // again when Delete is chosen.
            const auto index = grid->indexPathForItemAtPoint(p);
            if (!index || !shouldSelectItemAtIndexPath(*grid, *index))
                return {};
            return {{tr("Delete"), true, [this, grid, at = *index] { deleteFileAt(*grid, at); }}};
        });

    scrollMain_->setContentSize({kContentWidth, kContentHeight});
    // Runs each time the view loads, for the documents folder and its Inbox.
    removeStaleImports(applicationDocumentsDirectory());
    removeStaleImports((fs::path(applicationDocumentsDirectory()) / kInbox).string());
    // Used for every item's size and, through layoutScreen, for the grids' height.
    sizeCollectionCell_ = pad ? ui::Size{100, 100} : ui::Size{80, 80};
    labelExampleFilename_->setText("example.ov");
}

void FilesViewController::viewWillAppear(bool animated) {
    // Only the extension matters: any workspace's icon.
    imageExample_->setImage(imageIconForURL((fs::path("~") / "foo.ov").string()));
    // The status line and both grids are read again on each showing, as the model or the folder
    // may have changed meanwhile.
    labelFileInfo_->setText(statusLine::text(*model_));
    collectionWorkspaces_->reloadData();
    collectionTexts_->reloadData();
}

void FilesViewController::viewDidAppear(bool animated) {
    // After two automatic showings the tips are no longer offered; the help button still shows
    // them.
    if (timesSeenHelpKey(kImportHelpKey) >= 2)
        return;
    // A tab shown for the first time may hear of it before its view is in the window: the tips then
    // wait for the next turn.
    presentTipWhenShown(*this, [](ui::ViewController& self) {
        return static_cast<FilesViewController&>(self).presentTipsWhenShown();
    });
}

bool FilesViewController::presentTipsWhenShown() {
    // Without a window the tips cannot be placed: false asks for another try later.
    if (!view().window())
        return false;
    // Checked again, since another showing may have been counted by the time this deferred call
    // runs.
    if (timesSeenHelpKey(kImportHelpKey) >= 2)
        return true;
    displayHelp();
    // Only automatic showings count; showHelp does not.
    incrementTimesSeenHelpKey(kImportHelpKey);
    return true;
}

void FilesViewController::viewWillDisappear(bool animated) {
    dismissTips(animated);
}

void FilesViewController::viewWillTransitionToSize(ui::Size) {
    // Only the import tip is dismissed on a size change, without animation.
    if (ptv_)
        ptv_->dismissAnimated(false);
}

// A sheet presented through prepareForSegue has closed: the status line is read again from the
// model.
void FilesViewController::popoverPresentationControllerDidDismissPopover(ui::ViewController&) {
    labelFileInfo_->setText(statusLine::text(*model_));
}

// --- opening

std::vector<host::FileTypeFilter> FilesViewController::openFilters() {
    // The first filter lets both workspaces and data files be chosen.
    return {{tr("Workspaces and data files"), {"ov", "csv", "txt", "tsv", "xls", "xlsx"}},
            {tr("Workspaces"), {"ov"}},
            {tr("Data files"), {"csv", "txt", "tsv", "xls", "xlsx"}}};
}

void FilesViewController::openDocument() {
    host::FileDialogRequest request;
    request.title = tr("Open");
    request.folder = savefiles::startFolder(savefiles::kOpenFolderKey);
    request.filters = openFilters();
    // Held weakly: if the screen is gone when the dialog answers, nothing happens.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    host::FileDialogService::shared().chooseFileToOpen(request, [weak](std::optional<std::string> path) {
        auto self = std::static_pointer_cast<FilesViewController>(weak.lock());
        // A cancelled dialog gives no path and changes nothing.
        if (!path || !self)
            return;
        // The chosen file's folder is where the next open dialog starts.
        savefiles::rememberFolder(savefiles::kOpenFolderKey, fs::path(*path).parent_path().string());
        foundation::trace("Chosen to open: " + *path);
        if (self->openFileHandler_)
            self->openFileHandler_(*path);
    });
}

void FilesViewController::buttonOpen(ui::Control*) {
    std::string url = urlToOpen_;
    // A handed-over file is moved into the documents folder first, so the workspace opened is the
    // listed copy.
    if (inInbox(url) && files_.isDirectory(fs::path(url).parent_path().string()))
        url = moveFromInbox(url);
    // Opening closes the open workspace, and closing drops what it has not saved. A workspace that is
    // not there (gone since it was listed or handed over) is said to be missing, not made.
    model_->saveContext();
    model_->openStore(url, false);
    labelFileInfo_->setText(statusLine::text(*model_));

    // After opening: the Inbox goes if now empty, the other tabs are reset, and tab 1 is selected.
    removeEmptyInbox();
    refreshTabs();
    if (auto* tabs = tabBarController())
        tabs->setSelectedIndex(1);
}

void FilesViewController::removeEmptyInbox() {
    // A file that could not be moved out, or another one handed over, keeps the Inbox.
    const std::string inbox = (fs::path(applicationDocumentsDirectory()) / kInbox).string();
    // The Inbox is removed only when it exists and lists as empty without error; a failed removal
    // is ignored.
    if (!files_.isDirectory(inbox))
        return;
    std::error_code ec;
    const auto left = files_.contentsOfDirectory(inbox, ec);
    if (!ec && left.empty())
        files_.removeItem(inbox, ec);
}

void FilesViewController::discardHandOver(const std::string& url) {
    // Files outside an Inbox are left alone, as is the Inbox when inboxcopies::discard returns
    // false.
    if (!inInbox(url) || !inboxcopies::discard(url))
        return;
    foundation::trace("Removed the copy of a hand-over given up: " + url);
    removeEmptyInbox();
}

std::string FilesViewController::moveFromInbox(const std::string& url) {
    const fs::path file(url);
    // Anything not in an existing Inbox folder is returned unchanged.
    if (!inInbox(url) || !files_.isDirectory(file.parent_path().string()))
        return url;
    const fs::path documents(applicationDocumentsDirectory());
    auto moveTo = [&](const fs::path& target) {
        std::error_code ec;
        // On success the new path is returned; on failure the original, after a log line, without
        // trying another name.
        if (files_.moveItem(url, target.string(), ec)) {
            // Out of the Inbox: the user's file now, listed with the others.
            inboxcopies::release(url);
            return target.string();
        }
        foundation::log("Unable to move " + url + " to " + target.string() + ": " + ec.message());
        return url;
    };
    // The same name is tried first, then "stem-1.ext" to "stem-99.ext": with data.csv and
    // data-1.csv taken, Inbox/data.csv becomes data-2.csv. A name without an extension gets no
    // dot.
    const fs::path direct = documents / file.filename();
    if (!files_.fileExists(direct.string()))
        return moveTo(direct);
    const std::string base = file.stem().string(), ext = extensionOf(url);
    for (int n = 1; n <= 99; ++n) {
        std::string name = foundation::formatText("%@-%d", {base, std::to_string(n)});
        if (!ext.empty())
            name += "." + ext;
        const fs::path target = documents / name;
        if (!files_.fileExists(target.string()))
            return moveTo(target);
    }
    // All 99 names taken: the file stays where it is and is opened from the Inbox.
    return url;
}

void FilesViewController::refreshTabs() {
    auto* tabs = tabBarController();
    if (!tabs)
        return;
    // Tab 1 is expected to hold a navigation controller whose root is the Browse screen; anything
    // else is left alone.
    const auto& controllers = tabs->viewControllers();
    // Another workspace: the Browse filter named columns of the one before.
    if (controllers.size() > 1)
        if (auto* nav = dynamic_cast<ui::NavigationController*>(controllers[1].get());
            nav && !nav->viewControllers().empty())
            if (auto* browse = dynamic_cast<BrowseViewController*>(nav->viewControllers().front().get()))
                browse->setWheres({});
    // Tabs 2 and 3 go back to their first screens, which are not tied to a workspace.
    for (size_t index : {size_t(2), size_t(3)})
        if (index < controllers.size())
            if (auto* nav = dynamic_cast<ui::NavigationController*>(controllers[index].get()))
                nav->popToRootViewControllerAnimated(false);
}

// --- the grids

std::string FilesViewController::typeOf(const ui::CollectionView& view) const {
    // Decided by identity: any grid other than the workspaces grid counts as the text grid.
    return &view == collectionWorkspaces_.get() ? "workspace" : "text";
}

int FilesViewController::numberOfItemsInSection(ui::CollectionView& view, int) {
    // Counted afresh from disk on each call, in the order lsDocumentsOfType keeps.
    return static_cast<int>(lsDocumentsOfType(typeOf(view)).size());
}

std::shared_ptr<ui::CollectionViewCell> FilesViewController::cellForItemAtIndexPath(ui::CollectionView& view,
                                                                                    ui::IndexPath ip) {
    auto cell = std::static_pointer_cast<WorkspaceCell>(
        view.dequeueReusableCellWithReuseIdentifier(WorkspaceCell::reuseIdentifier, ip));
    const auto files = lsDocumentsOfType(typeOf(view));
    // The folder may have changed since the count was read.
    const std::string path =
        ip.row >= 0 && static_cast<size_t>(ip.row) < files.size() ? files[size_t(ip.row)] : "";
    cell->labelTitle().setText(nameOf(path));
    // The cell's delete badge finds its grid and row again from the cell, in deleteFile.
    cell->setDeleteAction([this](ui::Control& sender) { deleteFile(sender); });
    cell->imageIcon().setImage(path.empty() ? std::nullopt : imageIconForURL(path));
    return cell;
}

bool FilesViewController::shouldSelectItemAtIndexPath(ui::CollectionView& view, ui::IndexPath) {
    // Selection is off in a grid in deletion mode, so a tap there does not open the file.
    return !(&view == collectionWorkspaces_.get() ? deletionWorkspace_ : deletionText_);
}

void FilesViewController::didSelectItemAtIndexPath(ui::CollectionView& view, ui::IndexPath ip) {
    const auto files = lsDocumentsOfType(typeOf(view));
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= files.size())
        return;
    const std::string& url = files[size_t(ip.row)];
    foundation::trace(foundation::formatText("Clicked: %@", {url}));
    // Remembered for buttonOpen or for the "import" segue, which hands it to the sheet in
    // prepareForSegue.
    urlToOpen_ = url;
    if (&view == collectionWorkspaces_.get())
        buttonOpen(nullptr);
    else
        performSegueWithIdentifier("import");
}

std::optional<ui::Size>
FilesViewController::sizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewLayout&, ui::IndexPath) {
    return sizeCollectionCell_;
}

std::optional<ui::EdgeInsets> FilesViewController::insetForSectionAtIndex(ui::CollectionView&,
                                                                          ui::CollectionViewLayout&, int) {
    // The same 20 as the strip margin used for the scroll bar and the grid height in layoutScreen.
    return ui::EdgeInsets{kStripInset, kStripInset, kStripInset, kStripInset};
}

// --- deletion mode

void FilesViewController::activateDeletionModeWorkspace(ui::GestureRecognizer& recognizer) {
    activateDeletionMode(recognizer, *collectionWorkspaces_);
}

void FilesViewController::activateDeletionModeText(ui::GestureRecognizer& recognizer) {
    activateDeletionMode(recognizer, *collectionTexts_);
}

void FilesViewController::activateDeletionMode(ui::GestureRecognizer& recognizer, ui::CollectionView& view) {
    // Only the press's start counts, and only when it lands on an item.
    if (recognizer.state() != ui::GestureState::Began)
        return;
    if (!view.indexPathForItemAtPoint(recognizer.locationInView(&view)))
        return;
    (&view == collectionWorkspaces_.get() ? deletionWorkspace_ : deletionText_) = true;
    // The layout is redone so that SpringboardLayout asks isDeletionModeActiveForCollectionView
    // again and draws the items accordingly.
    view.invalidateLayout();
}

void FilesViewController::endDeletionMode(ui::GestureRecognizer&) {
    deletionWorkspace_ = false;
    deletionText_ = false;
    collectionWorkspaces_->invalidateLayout();
    collectionTexts_->invalidateLayout();
}

bool FilesViewController::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& recognizer,
                                                              const ui::Touch& touch) {
    // Only the tap that ends deletion mode is filtered; long presses always get their touches.
    if (!dynamic_cast<ui::TapGestureRecognizer*>(&recognizer))
        return true;
    // Taps on items, badges and the two controls keep their own meaning.
    for (auto* grid : {collectionWorkspaces_.get(), collectionTexts_.get()})
        if (grid->indexPathForItemAtPoint(touch.locationInView(grid)))
            return false;
    for (auto* control : {buttonEnter_.get(), buttonExample_.get()})
        if (control->bounds().contains(touch.locationInView(control)))
            return false;
    return true;
}

bool FilesViewController::isDeletionModeActiveForCollectionView(ui::CollectionView& view,
                                                                SpringboardLayout&) {
    return &view == collectionWorkspaces_.get() ? deletionWorkspace_ : deletionText_;
}

bool FilesViewController::isOpenWorkspace(const std::string& path) const {
    const auto open = model_->currentStore();
    // Also true for another spelling of the open store's path, through samePlace; false when no
    // store is open.
    return open && samePlace(path, *open);
}

void FilesViewController::deleteFile(ui::Control& sender) {
    WorkspaceCell* cell = nullptr;
    // Walks up from the badge to the first WorkspaceCell above it, then to the grid holding that
    // cell.
    for (ui::View* v = sender.superview(); v && !cell; v = v->superview())
        cell = dynamic_cast<WorkspaceCell*>(v);
    auto* grid = cell ? dynamic_cast<ui::CollectionView*>(cell->superview()) : nullptr;
    const auto index = grid ? grid->indexPathForCell(cell) : std::nullopt;
    // Only the two grids of this screen are accepted; anything else clears a pending delete and
    // stops.
    if (!grid || !index || (grid != collectionWorkspaces_.get() && grid != collectionTexts_.get())) {
        foundation::log("Tried to delete unknown collection view");
        dictDelete_.reset();
        return;
    }
    deleteFileAt(*grid, *index);
}

void FilesViewController::deleteFileAt(ui::CollectionView& grid, ui::IndexPath index) {
    const std::string type = typeOf(grid);
    // The row is looked up in a fresh listing; an out-of-range row gives an empty path and nothing
    // is deleted.
    const auto files = lsDocumentsOfType(type);
    const std::string url = index.row >= 0 && static_cast<size_t>(index.row) < files.size()
                                ? files[size_t(index.row)]
                                : std::string();
    foundation::trace(
        foundation::formatText(type == "workspace" ? "Delete workspace: %@" : "Delete text: %@", {url}));
    // Any earlier pending delete is dropped before this one is asked about.
    dictDelete_.reset();
    if (url.empty())
        return;

    // The open workspace cannot be deleted: the alert offers only Cancel.
    if (isOpenWorkspace(url)) {
        auto alert = std::make_shared<ui::AlertController>(
            tr("Confirm Delete"), tr("Cannot delete open workspace:"), ui::AlertControllerStyle::Alert);
        alert->addAction({tr("Cancel"), ui::AlertActionStyle::Cancel, {}});
        presentViewController(alert, true);
        return;
    }
    // Kept until the user confirms; removeConfirmed takes the path, row and grid from here.
    dictDelete_ = PendingDelete{url, index, &grid};
    auto alert = std::make_shared<ui::AlertController>(
        tr("Confirm Delete"),
        foundation::formatText(tr("Really delete file\n%@? \nCannot be undone."), {nameOf(url)}),
        ui::AlertControllerStyle::Alert);
    alert->addAction({tr("Cancel"), ui::AlertActionStyle::Cancel, {}});
    alert->addAction({tr("Delete"), ui::AlertActionStyle::Destructive,
                      [this](const ui::AlertAction&) { removeConfirmed(); }});
    presentViewController(alert, true);
}

void FilesViewController::removeConfirmed() {
    foundation::trace("Delete!");
    if (!dictDelete_)
        return;
    const PendingDelete pending = *dictDelete_;
    std::error_code ec;
    // A workspace goes with its store companions through removeWorkspace; a data file is removed
    // alone.
    const bool removed = extensionOf(pending.url) == "ov" ? files_.removeWorkspace(pending.url, ec)
                                                          : files_.removeItem(pending.url, ec);
    if (!removed) {
        // The count is read from disk: the file is still there, so its item stays.
        foundation::log("Unable to delete file: " + pending.url + ": " + ec.message());
        // Reloading makes the grid match the disk again, where the file is still listed.
        pending.cv->reloadData();
        return;
    }
    // Only the confirmed row is removed from the grid, which then holds one item fewer, as the
    // fresh listing does.
    pending.cv->performBatchUpdates([&] { pending.cv->deleteItemsAtIndexPaths({pending.index}); },
                                    [](bool) {});
}

// --- help

void FilesViewController::dismissTips(bool animated) {
    for (auto* tip : {ptv_.get(), ptExample_.get()})
        if (tip)
            tip->dismissAnimated(animated);
}

void FilesViewController::displayHelp() {
    // Tips still shown from before go first, so that each is shown once.
    dismissTips(false);
    ptExample_ = CMPopTipView::initWithMessage(tr("Get started with these sample data and analyses"));
    styleHelpTip(*ptExample_);
    ptExample_->setTextFont(gfx::Font::system(12));
    // Beside the example's icon, where the screen is free, before below it.
    presentHelpTip(*ptExample_, *buttonExample_, view(), true, {3, 1, 2, 4});

    ptv_ = CMPopTipView::initWithTitle(
        tr("How to import data"),
        tr("1) Put a data file in the Ovrida folder of your documents, or open it with Ovrida from your file "
           "manager.\n2) Click it under Import Data Files.\n*Ovrida supports csv, txt, xls and xlsx files."));
    // Styled like the other help tips, then left-aligned and narrower, as this tip has a title and
    // several lines.
    styleHelpTip(*ptv_);
    ptv_->setTextAlignment(gfx::TextAlignment::Left);
    ptv_->setMaxWidth(280);
    ptv_->setTextFont(gfx::Font::system(12));
    ptv_->setTitleFont(gfx::Font::boldSystem(14));
    // The example tip counts among what the import tip must not cover.
    presentHelpTip(*ptv_, *buttonHowToImport_, view(), true, {3, 2, 1, 4});
}

void FilesViewController::showHelp(ui::Control*) {
    // The button toggles: while the import tip is in this view, both tips are dismissed; otherwise
    // both are shown.
    if (ptv_ && ptv_->superview() == &view()) {
        dismissTips(true);
        return;
    }
    displayHelp();
}

// --- segues

void FilesViewController::prepareForSegue(const std::string& identifier, ui::ViewController& destination) {
    if (identifier == "status") {
        // The status screen keeps this controller and, on its first appearance, calls beginImport
        // on it.
        if (auto* status = dynamic_cast<FileImportViewController*>(&destination))
            status->setFilesViewController(this);
        return;
    }
    auto* nav = dynamic_cast<ui::NavigationController*>(&destination);
    // The other segues must lead to a navigation controller whose root is the new-file sheet; any
    // other destination is left unset.
    auto* sheet = nav && !nav->viewControllers().empty()
                      ? dynamic_cast<NewFileViewController*>(nav->viewControllers().front().get())
                      : nullptr;
    if (!sheet)
        return;
    // With this delegate, the sheet's closing refreshes the status line through
    // popoverPresentationControllerDidDismissPopover.
    destination.popoverPresentationController().delegate = this;
    if (identifier == "newBlank") {
        sheet->setUrl(blankResource());
        sheet->setIsBlank(true);
    } else if (identifier == "example") {
        sheet->setUrl(exampleResource());
        sheet->setIsExample(true);
    } else if (identifier == "import") {
        // The data file chosen in the text grid, set by didSelectItemAtIndexPath.
        sheet->setUrl(urlToOpen_);
    } else {
        // An unknown identifier leaves the sheet without a model or controller.
        return;
    }
    sheet->setModel(model_);
    sheet->setFilesViewController(this);
}
