// The Browse tab: the open workspace's data as a spreadsheet grid with pinned column names and row
// numbers; edit mode for values, names, new rows and columns, with the edited columns' statistics
// recomputed in the background afterwards; a per-column filter; and the CSV export by mail, to
// another app or saved where the user chooses. A row-per-table-row presentation of the same data is kept
// beside the grid, hidden.
#pragma once

#include "app/BrowseCell.h"
#include "app/BrowseGridCells.h"
#include "app/GridRows.h"
#include "app/SpreadsheetLayout.h"
#include "common/WhereColumnViewController.h"
#include "model/Model.h"
#include "platform/foundation/FileWriting.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/host/Services.h"
#include "platform/store/FetchedResultsController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

class CMPopTipView;

class BrowseViewController : public ui::ViewController,
                             public ui::CollectionViewDataSource,
                             public ui::CollectionViewDelegate,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate,
                             public store::FetchedResultsControllerDelegate,
                             public SpreadsheetLayoutDelegate,
                             public ui::TextFieldDelegate,
                             public BrowseCellDelegate,
                             public WhereColumnViewControllerDelgate {
  public:
    static constexpr uint64_t kVariableLimit = 500;
    // The grid's sizes in points: the names' row and the data rows, the row numbers (at least; wider where
    // the largest row number shown needs it) and the columns.
    static constexpr double kNamesHeight = 50, kRowHeight = 40, kRowNumbersWidth = 50, kColumnWidth = 150;
    static constexpr int kRowTableTag = 101;
    static constexpr int kHeaderTableTag = 102;
    static constexpr int kOverlayTag = 1001;
    static constexpr int kOverlayLabelTag = 1002;
    enum ExportMode { ExportMail = 0, ExportOpenIn = 1, ExportSave = 2 };

    // The services the export hands its file to.
    BrowseViewController(host::Launcher& launcher, host::MailService& mail);
    ~BrowseViewController() override;

    // --- State
    Model* model() const { return model_; }
    // The workspace's columns in display order.
    const std::vector<std::shared_ptr<Column>>& columns() const { return columns_; }
    // For the columns taken in ascending num, each one's index in columns().
    const std::vector<size_t>& order() const { return order_; }
    std::set<int64_t>& changedColumns() override { return changedColumns_; }
    // The Browse filter, one condition per column, keyed by the column's num.
    const std::map<int64_t, WhereClauseObj>& wheres() const override { return wheres_; }
    void setWheres(std::map<int64_t, WhereClauseObj> wheres) { wheres_ = std::move(wheres); }
    // The rows the grid shows, and the cells it holds: those of a block around the part in view.
    const GridRows& gridRows() const { return gridRows_; }
    // The fetch of the cells held (null before the first).
    store::FetchedResultsController* fetchedResultsController() const { return gridRows_.results(); }
    uint64_t widthCell() const { return widthCell_; }
    uint64_t heightCell() const { return heightCell_; }
    // When set, the next appearance enters edit mode (a new blank workspace).
    bool isInitialEdit() const { return isInitialEdit_; }
    void setIsInitialEdit(bool on) { isInitialEdit_ = on; }
    // The help tip while one is shown (null otherwise).
    CMPopTipView* ptv() const { return ptv_.get(); }
    // Whether a background task (the recomputation after editing, an export) is running.
    bool isBusy() const { return busy_; }

    // --- Outlets
    ui::CollectionView& collectionView() { return *collectionView_; }
    ui::TableView& tableView() { return *tableView_; }
    BrowseHeader& header() { return *header_; }
    ui::Label& labelFileInfo() { return *labelFileInfo_; }
    ui::Label& labelFilter() { return *labelFilter_; }
    ui::BarButtonItem& editButton() { return *editButton_; }
    ui::BarButtonItem& shareButton() { return *shareButton_; }
    // The overlay of long work while it is shown, else null.
    ui::View* overlay() const { return overlay_.get(); }

    // --- Life cycle
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillTransitionToSize(ui::Size size) override;
    void setEditing(bool editing, bool animated) override;
    void prepareForSegue(const std::string& identifier, ui::ViewController& destination) override;
    // Derives the whole display from the workspace and the filter again (each appearance, and after
    // rows, columns or the filter change).
    void refresh(bool animated);

    // --- Actions
    // The export menu, anchored at the share item.
    void share();
    void addRow();
    void addColumn();
    // The end of editing of a value's field and of a column name's field.
    void editData(ui::TextField& field);
    void editColumn(ui::TextField& field);
    // A new column, or at the variable limit the alert that says so.
    void addEmptyColumn() override;
    // The filter editor for the column, in a popover at the button.
    void popWhereForColumn(Column& column, ui::Button& button) override;
    // The filter editor's answer for one column.
    void where(const WhereClauseObj& clause) override;
    std::string filterDescription();
    // Mail writes into the temporary folder, Open In into a folder of its own in the hand-over folder
    // (the other program may read it after the app has ended); Save asks where first (the save dialog).
    void exportDataWithMode(ExportMode mode, bool filtered);
    // The written file, not yet in place, as a mail attachment: put in place with the message.
    void mailOutput(const std::shared_ptr<foundation::files::NewFile>& file);
    // The written file, in place, to another app.
    void openIn(const std::string& path);
    // Scrolls the grid so that the item is at its right edge, then puts its field into editing.
    void scrollAndEditIndexPath(ui::IndexPath indexPath);
    // Gives the target the source's sideways (turned) scroll position.
    void syncScrollView(ui::ScrollView& target, ui::ScrollView& source);
    // Room for the keyboard below the grid (both keyboard notifications).
    virtual void updateBottomConstraintWithNotification(const foundation::Notification& notification);
    // For the end of the app: in edit mode the open field commits and is saved (with its column's cached
    // statistics cleared, as every edit is), and edits that could not be saved are tried once more.
    void prepareForTermination();

    // --- The grid
    int numberOfSectionsInCollectionView(ui::CollectionView& view) override;
    int numberOfItemsInSection(ui::CollectionView& view, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& view,
                                                                   ui::IndexPath ip) override;
    double width(uint64_t column, ui::CollectionView* collectionView) override;
    // The width of the row numbers' column: kRowNumbersWidth, or what the largest row number shown needs.
    double rowNumbersWidth() const { return rowNumbersWidth_; }
    double height(uint64_t row, ui::CollectionView* collectionView) override;
    // Return moves the editing on through the grid.
    bool textFieldShouldReturn(ui::TextField& field) override;

    // --- The row table, the header strip's and the rows' inner tables
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             ui::IndexPath indexPath) override;
    double heightForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) override;
    bool canEditRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) override;
    ui::TableViewCellEditingStyle editingStyleForRowAtIndexPath(ui::TableView& tableView,
                                                                ui::IndexPath indexPath) override;
    void commitEditingStyle(ui::TableView& tableView, ui::TableViewCellEditingStyle style,
                            ui::IndexPath indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void controllerDidChangeContent(store::FetchedResultsController& controller) override;

    // --- The grid as a spreadsheet (the keyboard's side)
    // A block of grid items: rows (sections) and columns (items) from the first to the last.
    struct CellBlock {
        int firstSection = 0, lastSection = -1, firstItem = 0, lastItem = -1;
        bool empty() const { return lastSection < firstSection || lastItem < firstItem; }
        bool contains(ui::IndexPath ip) const;
    };
    // The selected cell (a column's name or a value), and the block from it to where Shift and the arrows
    // took the selection.
    std::optional<ui::IndexPath> selectedCell() const { return anchor_; }
    CellBlock selectedBlock() const;
    // Selects a cell (or, with `extend`, the block from the selected one to it), scrolled into sight; the
    // grid takes the keys unless a cell is being edited.
    void selectCell(ui::IndexPath ip, bool extend);
    void clearSelection();
    // A key the grid or the field of a cell being edited did not take: the arrows, Tab and Return move
    // the selection (committing an edit first), Escape reverts an edit, a character typed on a selected
    // cell in edit mode starts editing it; Ctrl+C and Ctrl+V copy and paste.
    bool gridKey(const ui::KeyPress& press);
    // The selected cells as lines of tab-separated values onto the pasteboard.
    bool copySelection();
    // Tab-separated lines into the grid from the selected cell on, adding the rows and columns they need
    // (edit mode only; an alert says why when nothing can be pasted).
    bool pasteText(const std::string& text);
    // A right-click on the grid item at `ip`: a cell outside the selection is selected first; "Copy",
    // and "Paste" where Ctrl+V would paste (edit mode, text on the pasteboard), act on the selection as
    // those keys do. No menu on the row numbers and the add items.
    std::vector<ui::MenuAction> cellMenu(ui::IndexPath ip);
    // A block of values pasted into the field of a cell being edited goes into the grid instead.
    bool shouldChangeCharactersInRange(ui::TextField& field, ui::TextRange range,
                                       const std::string& replacement) override;
    void didSelectItemAtIndexPath(ui::CollectionView& view, ui::IndexPath ip) override;

    // For tests: told every text the long-work overlay shows, as it shows it.
    void setProgressHook(std::function<void(const std::string&)> hook) { progressHook_ = std::move(hook); }

  private:
    // The grid's keyboard side (BrowseGridKeys.cpp).
    int dataRowCount() const;
    bool isSelectableCell(ui::IndexPath ip) const;
    void showSelection(ui::CollectionViewCell& cell, ui::IndexPath ip);
    void updateSelectionDisplay();
    void revealItem(ui::IndexPath ip);
    EditCell* editingCell() const;
    void beginEditingCell(ui::IndexPath ip, const std::optional<std::string>& typed);
    void fieldDidBeginEditing(ui::TextField& field);
    void endEditingCell(bool revert);
    // What a cell holds (a name, or a value as shown), its block fetched first when it is not held.
    std::string storedText(ui::IndexPath ip, const std::optional<GridRows::Block>& around = std::nullopt);
    // For a pass over a block of the grid from the item on: the cells to fetch with it.
    std::optional<GridRows::Block> blockFrom(ui::IndexPath ip, const CellBlock& block) const;
    std::optional<ui::IndexPath> cellBeside(ui::IndexPath from, int down, int across, bool wrap) const;
    // Takes a new name unless it is empty or a column's already; false when refused.
    bool renameColumn(size_t index, const std::string& name);
    void showPasteRefusal(const std::string& message);

    void setConstants();
    // Reads the rows shown (the workspace's, or the filter's) and the columns again; no cell is held.
    void loadRows();
    // The rows and columns of the grid that the rectangle of its content meets (nothing when none).
    std::optional<GridRows::Block> blockIn(const ui::Rect& rect) const;
    // Makes the grid hold the cells in view and a view's worth around them on every side.
    void holdCellsInView();
    // A stored cell of the grid (data row and column from 0), its block fetched first when it is not
    // held: `around`, or the part in view when it is there, else a view's worth around it. Null where
    // the row has no cell there, and after a failed read.
    std::shared_ptr<Cell> storedCell(size_t row, size_t column,
                                     const std::optional<GridRows::Block>& around = std::nullopt);
    // What the grid shows for that cell (its text, or the edit of it not saved yet), fetched the same way;
    // its object is made only when something may have changed it since it was read.
    std::string shownTextAt(size_t row, size_t column,
                            const std::optional<GridRows::Block>& around = std::nullopt);
    // Whether the cell is held, its block fetched first when it is not.
    bool holdCell(size_t row, size_t column, const std::optional<GridRows::Block>& around);
    bool fetchBlock(GridRows& rows, const GridRows::Block& block);
    // A read that failed is told once (`report`: unless the Model told it as it failed); the grid then
    // shows no rows until the next refresh, never some of a row's cells.
    void readFailed(const store::Error& error, bool report);
    void reloadPresentations();
    // While a task works on the workspace in the background (the statistics of changed variables, an
    // export), the grid takes no touches and the tabs, Edit and the export button are off; after it, they
    // follow the workspace again.
    void setBusy(bool busy);
    void setTabsEnabled(bool enabled);
    void showOverlay(const std::string& text, ui::Rect labelFrame, int lines);
    void setOverlayText(const std::string& text);
    void removeOverlay();
    void recomputeChangedColumns(bool animated);
    // What the grid shows for a stored cell: its text, or the edit of it that could not be saved yet.
    const std::string& shownText(const Cell& cell) const;
    // That edit's text, if the cell has one.
    const std::string* unsavedText(int64_t colNum, int64_t rowNum) const;
    // Saves the edits not saved yet, each on its own; an edit of a cell that another window changed
    // first is dropped (the grid shows that window's text), a failure keeps the rest for the next try.
    // Either is told with a message.
    void saveEdits();
    // Notes a new text for a cell as an edit to save (false: it reads so already).
    bool noteEdit(const Cell& stored, const std::string& text);
    // The cell's number or date column when its type cannot read the text (never for an empty one).
    const Column* unreadingColumn(const Cell& stored, const std::string& text) const;
    // Tells that `count` entered values, the first `first` in `column`, are kept as texts that statistics
    // leave out; `more` follows in the same alert.
    void tellUnreadable(size_t count, const std::string& first, const Column& column, bool pasted,
                        const std::string& more = {});
    void finishEditing(bool animated);
    // The export itself, as a new file that takes `path` once whole (with `fileMode` where given); a
    // failure is told, naming its cause, and leaves nothing.
    void startExport(ExportMode mode, bool filtered, const std::string& path,
                     std::optional<mode_t> fileMode = std::nullopt);
    void finishExport(ExportMode mode, const std::shared_ptr<foundation::files::NewFile>& file,
                      const std::optional<std::string>& failure);
    // Why the export to `path` failed, for its alert: the writer's cause in words.
    static std::string exportFailure(ExportMode mode, const std::string& path, const std::error_code& ec);
    // Shows the tip when the edit button is on screen; false when it is not there yet.
    bool presentTip(bool animated);
    void dismissTip(bool animated);
    // The screen's table cells: a row of the row table.
    std::shared_ptr<ui::TableViewCell> rowCell(ui::TableView& tableView, ui::IndexPath indexPath);
    // The cells of the row table's row in display order (null where a column has no cell).
    std::vector<std::shared_ptr<Cell>> cellsInDisplayOrder(size_t row);
    double editingHeightChange() const;
    std::string workspaceBaseName() const;

    host::Launcher& launcher_;
    host::MailService& mail_;
    Model* model_ = nullptr;
    std::vector<std::shared_ptr<Column>> columns_;
    std::vector<size_t> order_;
    std::set<int64_t> changedColumns_;
    // Edits that could not be saved (the file was locked, full or read-only), by (colNum, rowNum): the
    // text the cell held when this window read it, and the text typed. They stay on screen and are
    // tried again at the next edit, at "Done" and at the end of the app.
    struct UnsavedEdit {
        std::string read, typed;
    };
    std::map<std::pair<int64_t, int64_t>, UnsavedEdit> unsavedEdits_;
    // Cells by (colNum, rowNum) as the user finds them: "“Age” in row 3, “Sex” in row 5".
    std::string describeCells(const std::vector<std::pair<int64_t, int64_t>>& cells) const;
    std::map<int64_t, WhereClauseObj> wheres_;
    // The grid's rows and cells; the row table's, which follow the rows it shows while it is shown.
    GridRows gridRows_, tableRows_;
    double rowNumbersWidth_ = kRowNumbersWidth;
    bool readFailed_ = false;
    // Set when another workspace was opened (the grid starts from its first row and column) or the
    // filter changed (from the first row): the next refresh scrolls there and clears the selection.
    bool toFirstCell_ = false, toFirstRow_ = false;
    uint64_t widthCell_ = 0, heightCell_ = 0;
    bool isInitialEdit_ = false;
    bool busy_ = false;

    std::shared_ptr<ui::CollectionView> collectionView_;
    std::shared_ptr<BrowseGrid> grid_; // the same view as collectionView_
    std::optional<ui::IndexPath> anchor_, extent_;
    std::shared_ptr<SpreadsheetLayout> layout_;
    std::shared_ptr<ui::ScrollBar> verticalBar_, horizontalBar_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<BrowseHeader> header_;
    std::shared_ptr<ui::Label> labelFileInfo_, labelFilter_;
    std::shared_ptr<ui::BarButtonItem> editButton_, shareButton_;
    std::shared_ptr<ui::View> overlay_;
    std::shared_ptr<CMPopTipView> ptv_;

    // One pair, replaced on every refresh, so each keyboard notification runs the handler once.
    foundation::ObserverToken keyboardShowObserver_, keyboardHideObserver_;
    foundation::ObserverToken columnRemovedObserver_, storeChangedObserver_;
    // Where the next "where" segue comes from.
    std::shared_ptr<Column> segueColumn_;
    ui::Button* segueButton_ = nullptr;
    std::function<void(const std::string&)> progressHook_;
};
