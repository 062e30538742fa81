// The shared dialog service and the headless one: a sheet where the path is typed.
#include "platform/host/FileDialogs.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using foundation::tr;

namespace host {

namespace {

// The typed-path service is a function-local static that lives as long as the program, so
// setShared(nullptr) can always fall back to it and nothing has to own it.
FileDialogService& typedPath() {
    static TypedPathFileDialogService service;
    return service;
}

// Returns a reference to the pointer slot itself, so shared() reads it and setShared() writes it;
// on first use it points at the typed-path service.
FileDialogService*& current() {
    static FileDialogService* service = &typedPath();
    return service;
}

std::string curlyQuoted(const std::string& text) {
    return "\u201c" + text + "\u201d";
}

// The sheet: what the dialog is for, the path field, and a line that says why a path cannot be taken.
class PathSheetViewController : public ui::ViewController {
  public:
    // The answer is held until finish() takes it, so each request gets at most one answer; the
    // preferred size matches the 540×180 root built in loadView.
    PathSheetViewController(FileDialogRequest request, bool save, FileDialogAnswer answer)
        : request_(std::move(request)), save_(save), answer_(std::move(answer)) {
        setPreferredContentSize({540, 180});
    }

    // Three rows at fixed offsets, each inset 16 on both sides and widening with the sheet: the
    // prompt at y 16 (40 high), the field at y 62 (36), the problem line at y 104 (60).
    void loadView() override {
        auto root = ui::View::make(ui::Rect{0, 0, 540, 180});
        root->setBackgroundColor(ui::Color::white());
        const double w = root->bounds().width();
        prompt_ = std::make_shared<ui::Label>(ui::Rect{16, 16, w - 32, 40});
        prompt_->setIdentifier("labelPathPrompt");
        prompt_->setNumberOfLines(2);
        prompt_->setFont(gfx::Font::system(14));
        prompt_->setAutoresizingMask(ui::FlexibleWidth);
        field_ = std::make_shared<ui::TextField>(ui::Rect{16, 62, w - 32, 36});
        field_->setIdentifier("fieldPath");
        field_->setBorderStyle(ui::TextBorderStyle::RoundedRect);
        field_->setFont(gfx::Font::system(15));
        field_->setAutocorrectionType(ui::TextAutocorrectionType::No);
        field_->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
        field_->setAutoresizingMask(ui::FlexibleWidth);
        // Return in the field tries the path just as the bar's Open/Save item does.
        field_->addTarget(ui::EditingDidEndOnExit, [this](ui::Control&) { choose(); });
        problem_ = std::make_shared<ui::Label>(ui::Rect{16, 104, w - 32, 60});
        problem_->setIdentifier("labelPathProblem");
        problem_->setNumberOfLines(3);
        problem_->setFont(gfx::Font::system(13));
        problem_->setTextColor(ui::Color{0.8, 0.1, 0.1, 1});
        problem_->setAutoresizingMask(ui::FlexibleWidth);
        for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{prompt_, field_, problem_})
            root->addSubview(view);
        setView(root);
    }

    void viewDidLoad() override {
        ui::ViewController::viewDidLoad();
        setTitle(request_.title);
        // The first filter names every type the dialog takes.
        std::string prompt = tr("Type the file's path.");
        // Only the first filter goes into the prompt: {"Workspaces and data files", {"ov", "csv"}}
        // gives "Type the file's path. Workspaces and data files: ov, csv."
        if (!request_.filters.empty()) {
            std::string list;
            for (const auto& extension : request_.filters.front().extensions)
                list += (list.empty() ? "" : ", ") + extension;
            prompt += " " + request_.filters.front().name + ": " + list + ".";
        }
        prompt_->setText(prompt);
        // With no proposed name the field starts empty. The placeholder shows the folder with a
        // trailing separator, so "/home/docs" gives "/home/docs/".
        const std::string proposed = request_.proposedName.empty()
                                         ? std::string()
                                         : (fs::path(request_.folder) / request_.proposedName).string();
        field_->setText(proposed);
        field_->setPlaceholder((fs::path(request_.folder) / "").string());
        // Both bar actions capture this, so they are harmless after the sheet answered: finish()
        // and choose() do nothing more once answer_ is empty.
        navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(
            tr("Cancel"), [this](ui::BarButtonItem&) { finish(std::nullopt); }));
        navigationItem().setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(
            save_ ? tr("Save") : tr("Open"), [this](ui::BarButtonItem&) { choose(); }));
    }

    void viewDidAppear(bool animated) override {
        ui::ViewController::viewDidAppear(animated);
        // The container puts the view in the window once it has laid itself out.
        dispatch::mainQueue().async([weak = weak_from_this()] {
            auto self = std::static_pointer_cast<PathSheetViewController>(weak.lock());
            if (!self || !self->field_->window())
                return;
            self->field_->becomeFirstResponder();
            self->field_->setSelectedRange({0, self->field_->text().size()});
        });
    }

  private:
    // The typed path, absolute, or why it cannot be the answer.
    std::optional<std::string> resolve(std::string& why) const {
        // Example: folder "/home/a" with "docs/../x.ov" typed resolves to "/home/a/x.ov". Errors
        // from the filesystem calls go into ec and make them answer false, so a path that cannot
        // be examined is refused like a missing one.
        const std::string typed = field_->text();
        if (typed.empty()) {
            why = tr("Type a path first.");
            return std::nullopt;
        }
        fs::path path(typed);
        if (path.is_relative())
            path = fs::path(request_.folder) / path;
        path = path.lexically_normal();
        std::error_code ec;
        if (!save_) {
            if (!fs::is_regular_file(path, ec)) {
                why = foundation::formatText(fs::is_directory(path, ec) ? tr("%@ is a folder, not a file.")
                                                                        : tr("There is no file %@."),
                                             {curlyQuoted(path.string())});
                return std::nullopt;
            }
            return path.string();
        }
        // A save path ending in a separator has an empty filename, and an existing folder cannot
        // be the file either. An existing file is accepted, because the caller asks about
        // replacing it.
        if (path.filename().empty() || fs::is_directory(path, ec)) {
            why = tr("Type a file name after the folder.");
            return std::nullopt;
        }
        if (!fs::is_directory(path.parent_path(), ec)) {
            why = foundation::formatText(tr("There is no folder %@."),
                                         {curlyQuoted(path.parent_path().string())});
            return std::nullopt;
        }
        return path.string();
    }

    void choose() {
        // On success resolve leaves why empty, so setting it clears a problem shown for an earlier
        // try.
        std::string why;
        auto path = resolve(why);
        problem_->setText(why);
        if (path) {
            finish(path);
            return;
        }
        // The next typing replaces the refused path.
        field_->setSelectedRange({0, field_->text().size()});
    }

    void finish(std::optional<std::string> path) {
        // Runs at most once: answer_ is emptied first, so a second Cancel or Save tap does
        // nothing. keep holds the sheet alive while dismissal may drop its last owner. The
        // outermost parent is the navigation controller that was presented. The answer is called
        // after dismissal starts.
        if (!answer_)
            return;
        auto answer = std::move(answer_);
        answer_ = nullptr;
        auto keep = shared_from_this();
        ui::ViewController* container = this;
        while (container->parentViewController())
            container = container->parentViewController();
        if (ui::ViewController* presenter = container->presentingViewController())
            presenter->dismissViewController(true);
        answer(std::move(path));
    }

    FileDialogRequest request_;
    bool save_;
    FileDialogAnswer answer_;
    std::shared_ptr<ui::Label> prompt_, problem_;
    std::shared_ptr<ui::TextField> field_;
};

} // namespace

FileDialogService& FileDialogService::shared() {
    return *current();
}

void FileDialogService::setShared(FileDialogService* service) {
    current() = service ? service : &typedPath();
}

// The previous service is read before it is replaced, and the destructor puts it back; nested
// scopes therefore have to end in reverse order.
ScopedFileDialogService::ScopedFileDialogService(FileDialogService& service)
    : previous_(&FileDialogService::shared()) {
    FileDialogService::setShared(&service);
}

ScopedFileDialogService::~ScopedFileDialogService() {
    FileDialogService::setShared(previous_);
}

void TypedPathFileDialogService::chooseFileToOpen(const FileDialogRequest& request, FileDialogAnswer answer) {
    present(request, false, std::move(answer));
}

void TypedPathFileDialogService::chooseFileToSave(const FileDialogRequest& request, FileDialogAnswer answer) {
    present(request, true, std::move(answer));
}

void TypedPathFileDialogService::present(const FileDialogRequest& request, bool save,
                                         FileDialogAnswer answer) {
    // With no key window or no root view controller, the request is answered as cancelled at once,
    // before present returns.
    ui::Window* window = ui::Application::shared().keyWindow();
    ui::ViewController* root = window ? window->rootViewController() : nullptr;
    if (!root) {
        answer(std::nullopt);
        return;
    }
    auto sheet = std::make_shared<PathSheetViewController>(request, save, std::move(answer));
    // The navigation controller supplies the bar for Cancel and Open/Save, so its height is the
    // sheet's 180 plus the bar's.
    auto nav = std::make_shared<ui::NavigationController>(sheet);
    nav->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    nav->setPreferredContentSize({540, 180 + ui::NavigationController::BarHeight});
    // Presenting from the front-most presented controller stacks the sheet above any modal that is
    // already open.
    ui::ViewController* front = root->frontmostPresentedViewController();
    (front ? front : root)->presentViewController(nav, true);
}

} // namespace host
