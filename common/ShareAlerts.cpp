// The alerts after a message was given to the mail service or a file to the desktop.
#include "common/ShareAlerts.h"

#include "common/SaveFiles.h"
#include "platform/foundation/FileWriting.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"

#include <filesystem>

namespace fs = std::filesystem;
using foundation::tr;

namespace {

void present(ui::ViewController& presenter, const std::string& title, const std::string& message,
             std::function<void()> save);

} // namespace

std::function<void()> saveCopyOf(ui::ViewController& presenter, const std::string& path) {
    // The function keeps only a weak hold on the presenter, so an alert action holding it does not
    // keep the screen alive. If the screen is gone when "Save…" is chosen, nothing happens.
    std::weak_ptr<ui::ViewController> weak = presenter.weak_from_this();
    return [weak, path] {
        auto self = weak.lock();
        if (!self)
            return;
        const fs::path file(path);
        // extension() keeps the leading dot, which the erase below drops: "/tmp/report.pdf" gives
        // "pdf" and the proposed name "report". A file without an extension gets the filter name
        // "File" and an empty extension.
        std::string extension = file.extension().string();
        if (!extension.empty())
            extension.erase(0, 1);
        savefiles::saveWithDialog(*self, file.stem().string(), extension.empty() ? tr("File") : extension,
                                  {{extension, [path](const std::string& to, std::error_code& ec) {
                                        // The copy is read from `path` when the user has chosen a
                                        // place, not when the alert was made.
                                        return foundation::files::copyAt(path, to, ec);
                                    }}});
    };
}

namespace {

void present(ui::ViewController& presenter, const std::string& title, const std::string& message,
             std::function<void()> save) {
    auto alert = std::make_shared<ui::AlertController>(title, message, ui::AlertControllerStyle::Alert);
    // OK takes the cancel style when "Save…" stands beside it, and the default style when it is
    // the only button.
    alert->addAction({tr("OK"), save ? ui::AlertActionStyle::Cancel : ui::AlertActionStyle::Default, {}});
    if (save)
        alert->addAction({tr("Save\u2026"), ui::AlertActionStyle::Default,
                          [save = std::move(save)](const ui::AlertAction&) { save(); }});
    presenter.presentViewController(alert, true);
}

} // namespace

bool presentMailResult(ui::ViewController& presenter, const host::MailResult& result,
                       std::function<void()> save) {
    // The cases are tried in order. When the message was not written, the service's error is shown
    // with no "Save…", since there is no file to keep. When it was handed over, no alert is shown
    // and the answer is false. Otherwise the alert names the written file.
    if (!result.written) {
        present(presenter, tr("Mail Failed"), result.error, {});
        return true;
    }
    if (result.handedOver)
        return false;
    present(
        presenter, tr("Message Saved"),
        foundation::formatText(tr("No mail program took the message. It was saved as:\n%@"), {result.path}),
        save ? std::move(save) : saveCopyOf(presenter, result.path));
    return true;
}

host::MailDone mailResultPresenter(ui::ViewController& presenter, std::function<void()> save,
                                   FilesFailed filesFailed) {
    std::weak_ptr<ui::ViewController> weak = presenter.weak_from_this();
    return
        [weak, save = std::move(save), filesFailed = std::move(filesFailed)](const host::MailResult& result) {
            auto self = weak.lock();
            // A files error goes to `filesFailed` only when one is given. Without it, the ordinary
            // mail alert is shown.
            if (self && result.filesError && filesFailed)
                filesFailed(*self, result.filesError);
            else if (self)
                presentMailResult(*self, result, save);
        };
}

host::LaunchDone launchResultPresenter(ui::ViewController& presenter, const std::string& path,
                                       std::function<void()> save) {
    std::weak_ptr<ui::ViewController> weak = presenter.weak_from_this();
    return [weak, path, save = std::move(save)](const host::LaunchResult& result) {
        if (result.opened)
            return;
        // The log is written before the presenter is checked, so the reason is kept even when no
        // alert can be shown.
        foundation::log("No program took " + path + ": " + result.reason);
        auto self = weak.lock();
        if (!self)
            return;
        present(*self, tr("Not Opened"),
                foundation::formatText(
                    tr("No program opened %@: %@. The file is at:\n%@"),
                    {"\u201c" + fs::path(path).filename().string() + "\u201d", result.reason, path}),
                save ? save : saveCopyOf(*self, path));
    };
}

void presentPrintFailed(ui::ViewController& presenter, const std::string& printer,
                        std::function<void()> save) {
    // With an empty `save`, the alert offers only OK.
    present(presenter, tr("Print Failed"),
            foundation::formatText(
                tr("The report could not be printed on %@. It can be saved as a PDF file instead."),
                {"\u201c" + printer + "\u201d"}),
            std::move(save));
}
