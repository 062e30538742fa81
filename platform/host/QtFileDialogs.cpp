// Qt's file dialog for the desktop window: the desktop's own dialog where a portal or platform theme
// offers one, Qt's widget dialog otherwise; the answer reaches the app through the main queue.
#include "platform/host/FileDialogs.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QWindow>

namespace host {

// parent is the window the dialog is kept above; dialog is a QPointer, which turns null once the
// dialog deletes itself on close, so it tells whether a dialog is open.
struct QtFileDialogService::Impl {
    QWindow* parent = nullptr;
    QPointer<QFileDialog> dialog;
};

QtFileDialogService::QtFileDialogService(void* parentWindow) : impl_(std::make_unique<Impl>()) {
    impl_->parent = static_cast<QWindow*>(parentWindow);
}

// A dialog that has closed has already deleted itself and left the pointer null, so only one still
// open is deleted here.
QtFileDialogService::~QtFileDialogService() {
    if (impl_->dialog)
        delete impl_->dialog.data();
}

void QtFileDialogService::chooseFileToOpen(const FileDialogRequest& request, FileDialogAnswer answer) {
    ask(request, false, std::move(answer));
}

void QtFileDialogService::chooseFileToSave(const FileDialogRequest& request, FileDialogAnswer answer) {
    ask(request, true, std::move(answer));
}

// The dialog now shown, or null when none is, as an untyped pointer.
void* QtFileDialogService::openDialog() const {
    return impl_->dialog.data();
}

void QtFileDialogService::ask(const FileDialogRequest& request, bool save, FileDialogAnswer answer) {
    // Every answer, refusals included, is queued on the main queue, so the caller never hears from
    // inside ask.
    auto answerLater = [answer = std::move(answer)](const std::optional<std::string>& path) {
        dispatch::mainQueue().async([answer, path] { answer(path); });
    };
    // A bare QCoreApplication cannot make widgets, so the request is answered with no path.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        foundation::log("File dialog: Qt's widgets are not set up");
        answerLater(std::nullopt);
        return;
    }
    // Only one dialog at a time: a second request while one is open is answered with no path.
    if (impl_->dialog) {
        answerLater(std::nullopt);
        return;
    }
    // Owned by Qt: it deletes itself once closed.
    auto* dialog = new QFileDialog(nullptr, QString::fromStdString(request.title),
                                   QString::fromStdString(request.folder));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The caller asks about replacing, together with the files it writes beside the chosen one.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    QStringList filters;
    for (const auto& filter : request.filters) {
        QStringList patterns;
        for (const auto& extension : filter.extensions)
            patterns << "*." + QString::fromStdString(extension);
        // Each filter becomes Qt's "name (patterns)" form: name "Images" with extensions png and
        // jpg gives "Images (*.png *.jpg)".
        filters << QString::fromStdString(filter.name) + " (" + patterns.join(' ') + ")";
    }
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    if (save) {
        // Qt adds the default suffix to a typed name that has none: with a first filter of
        // extension "pdf", "report" becomes "report.pdf".
        if (!request.filters.empty() && !request.filters.front().extensions.empty())
            dialog->setDefaultSuffix(QString::fromStdString(request.filters.front().extensions.front()));
        if (!request.proposedName.empty())
            dialog->selectFile(QString::fromStdString(request.proposedName));
    }
    dialog->setWindowModality(Qt::ApplicationModal);
    if (impl_->parent) {
        // winId() makes the native window now, so windowHandle() is non-null and the transient
        // parent can be set before the dialog is shown.
        dialog->winId();
        if (QWindow* handle = dialog->windowHandle())
            handle->setTransientParent(impl_->parent);
    }
    // The dialog is the connection's context, so the connection goes with it; a rejected dialog or
    // an empty selection answers no path.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answerLater](int result) {
        std::optional<std::string> path;
        const QStringList chosen = dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty())
            path = chosen.front().toStdString();
        answerLater(path);
    });
    impl_->dialog = dialog;
    // open() shows the dialog and returns at once; the answer comes only through finished.
    dialog->open();
}

} // namespace host
