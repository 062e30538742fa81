// A report's files written whole through the app's file road, read back for mail, and the alert of an
// export that failed; the share sheet, mail, print and save dialogs of a page that shares its report.
#include "analysis/ReportFiles.h"

#include "analysis/QVPDFWriter.h"
#include "common/DesktopServices.h"
#include "common/ShareAlerts.h"
#include "platform/foundation/FileWriting.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"
#include "platform/host/PrintSheetViewController.h"
#include "platform/ui/Environment.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;
namespace files = foundation::files;
using foundation::tr;

namespace reportfiles {

namespace {

// The page that shares, while it is there.
SharedReport* sharing(const std::shared_ptr<ui::ViewController>& held) {
    // Null both when the weak page has expired, since `get()` is then null, and when the held
    // controller is not a `SharedReport`; every share callback below checks this and does nothing
    // in either case.
    return dynamic_cast<SharedReport*>(held.get());
}

} // namespace

// The cause of a failure is written to a local `ec` and dropped, so callers learn only whether the
// whole write succeeded.
bool ReportSource::writePDFOutputAtPath(const std::string& path) {
    std::error_code ec;
    return writeReport(*this, true, path, ec);
}

bool ReportSource::writeCSVOutputAtPath(const std::string& path) {
    std::error_code ec;
    return writeReport(*this, false, path, ec);
}

// Writes the report as "export.pdf" in the temporary folder and answers its contents. It answers
// nothing when there is no temporary folder or when writing or reading fails.
std::optional<std::string> ReportSource::dataForExport() {
    std::error_code ec;
    return exportData(*this, true, "export.pdf", "Rendering PDF to: %@", ec);
}

std::optional<std::string> ReportSource::dataForCSVExport() {
    std::error_code ec;
    return exportData(*this, false, "results.csv", "Writing CSV to: %@", ec);
}

namespace {

// The report and the results written afresh for "export.pdf" and "results.csv" in the temporary folder,
// not yet in place.
struct NewExport {
    // Where each file will be once committed; the two `NewFile`s write elsewhere until then.
    ExportedFiles paths;
    std::unique_ptr<files::NewFile> pdf, csv;
};

// The page's report (pdf) or results written into `file`.
bool fillWithReport(ReportSource& page, bool pdf, files::NewFile& file, std::error_code& ec) {
    // The writer is handed `place`, the path `files::fill` gives it, not the final path, so the
    // report lands in the new file's own write location.
    return files::fill(
        file,
        [&](const std::string& place, std::error_code& cause) {
            return pdf ? page.writePDFReport(place, cause) : page.writeCSVReport(place, cause);
        },
        ec);
}

// Nothing (with the cause in `ec`) when either failed.
std::optional<NewExport> writeExport(ReportSource& page, std::error_code& ec) {
    // An empty temporary folder gives no place to write, so this fails with
    // `no_such_file_or_directory` before touching the page.
    const std::string folder = ui::Environment::shared().temporaryFolder;
    if (folder.empty()) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return std::nullopt;
    }
    // Both files start unset and are made in order below. If the PDF fails, the CSV is never
    // started.
    NewExport made{{(fs::path(folder) / "export.pdf").string(), (fs::path(folder) / "results.csv").string()},
                   nullptr,
                   nullptr};
    foundation::trace(foundation::formatText("Rendering PDF to: %@", {made.paths.pdf}));
    made.pdf = std::make_unique<files::NewFile>(made.paths.pdf);
    if (!fillWithReport(page, true, *made.pdf, ec))
        return std::nullopt;
    foundation::trace(foundation::formatText("Writing CSV to: %@", {made.paths.csv}));
    made.csv = std::make_unique<files::NewFile>(made.paths.csv);
    if (!fillWithReport(page, false, *made.csv, ec))
        return std::nullopt;
    // Both files are written but not yet in place. `exportFiles` commits them, and `mailOutput`
    // commits them with the mail.
    return made;
}

} // namespace

// Answers the two final paths only when both files were written and committed together. A failure
// at either step leaves the cause in `ec`.
std::optional<ExportedFiles> exportFiles(ReportSource& page, std::error_code& ec) {
    auto made = writeExport(page, ec);
    if (!made || !files::commitTogether({made->pdf.get(), made->csv.get()}, true, ec))
        return std::nullopt;
    return made->paths;
}

// Makes a name usable as a file name. For example, "a/b\t" becomes "a-b-": a slash, each C0
// control and DEL each become one '-'. A two-byte C1 control (C2 80 to C2 9F) also becomes a
// single '-'.
std::string safeFileName(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // C1 controls are two bytes in UTF-8: C2 80 to C2 9F.
        if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
            out += '-';
            // Skips the second byte of the C1 pair, which was replaced together with its lead
            // byte.
            ++i;
            continue;
        }
        out += (c == '/' || c < 0x20 || c == 0x7F) ? '-' : static_cast<char>(c);
    }
    constexpr size_t kMaxBytes = 200;
    // Cuts the result to at most 200 bytes without splitting a UTF-8 character. If `out[200]` is a
    // continuation byte (10xxxxxx), `end` steps back to that character's lead byte. The cut then
    // drops the whole character.
    if (out.size() > kMaxBytes) {
        size_t end = kMaxBytes;
        while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80)
            --end;
        out.resize(end);
    }
    // An empty name, ".", or ".." would not name an ordinary file, so each becomes "-".
    if (out.empty() || out == "." || out == "..")
        out = "-";
    return out;
}

// Holds the page only weakly, so a save dialog does not keep it alive. The writer fails (false)
// when the page is gone or is not a `ReportSource`.
savefiles::Writer reportWriter(std::weak_ptr<ui::ViewController> page, bool pdf) {
    return [page = std::move(page), pdf](const std::string& path, std::error_code& ec) {
        auto* source = dynamic_cast<ReportSource*>(page.lock().get());
        return source && (pdf ? source->writePDFReport(path, ec) : source->writeCSVReport(path, ec));
    };
}

// The writer gets a working `place` from `writeWhole`, which owns putting the result at `path`.
bool writeReport(ReportSource& page, bool pdf, const std::string& path, std::error_code& ec) {
    return foundation::files::writeWhole(
        path,
        [&](const std::string& place, std::error_code& cause) {
            return pdf ? page.writePDFReport(place, cause) : page.writeCSVReport(place, cause);
        },
        ec);
}

// Every line is written before the stream is closed, and errors surface only at close. When the
// error carries no number, the function answers false and leaves `ec` as it was.
bool writeCSV(const std::string& path, const std::function<void(CHCSVWriter&)>& lines, std::error_code& ec) {
    CHCSVWriter writer(path);
    lines(writer);
    if (auto error = writer.closeStream()) {
        foundation::log("Writing CSV failed: " + error->description());
        if (const int number = CHCSVWriter::errorNumberOf(*error))
            ec = {number, std::generic_category()};
        return false;
    }
    return true;
}

// `logFormat` receives the full path as its single argument.
std::optional<std::string> exportData(ReportSource& page, bool pdf, const std::string& name,
                                      const std::string& logFormat, std::error_code& ec) {
    const std::string folder = ui::Environment::shared().temporaryFolder;
    if (folder.empty()) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return std::nullopt;
    }
    const std::string path = (fs::path(folder) / name).string();
    foundation::trace(foundation::formatText(logFormat, {path}));
    if (!writeReport(page, pdf, path, ec))
        return std::nullopt;
    return files::contentsOf(path, ec);
}

// A set `ec` adds its reason to the message. An empty one, as `printTo` passes when there is no
// output, gives the plain message.
void presentExportFailed(ui::ViewController& presenter, const std::error_code& ec) {
    const std::string message = ec ? foundation::formatText(tr("The report could not be written: %@."),
                                                            {foundation::files::reasonOf(ec)})
                                   : tr("The report could not be written.");
    foundation::log("Export failed: " + message);
    auto alert =
        std::make_shared<ui::AlertController>(tr("Export Failed"), message, ui::AlertControllerStyle::Alert);
    alert->addAction({tr("OK"), ui::AlertActionStyle::Default, {}});
    presenter.presentViewController(alert, true);
}

// The page box is the PDF writer's page size. The draw callback holds `output`, keeping that view
// controller alive as long as the job.
host::PrintJob printJob(std::shared_ptr<ui::ViewController> output, const std::string& printer, int copies) {
    host::PrintJob job;
    job.options.printerName = printer;
    job.options.documentName = "Ovrida";
    job.options.copies = copies;
    job.pageBox = {0, 0, QVPDFWriter::kPageWidth, QVPDFWriter::kPageHeight};
    const gfx::Size page = job.pageBox.size;
    job.draw = [output = std::move(output), page](gfx::Context& context) {
        gfx::Size paper = context.deviceBounds().size;
        // Falls back to the page box when the device reports no usable size; the negated test also
        // catches NaN.
        if (!(paper.width > 0 && paper.height > 0))
            paper = page;
        QVPDFWriter writer;
        writer.drawPages(output->view(), context, paper);
    };
    return job;
}

// --- Share, mail and print

SharedReport::~SharedReport() = default;

ui::ViewController& SharedReport::page() {
    // Throws `std::bad_cast` if the object sharing the report is not also a view controller.
    return dynamic_cast<ui::ViewController&>(*this);
}

// Each action holds the page weakly, so the sheet does not keep the page alive, and an action
// chosen after the page is gone does nothing.
void SharedReport::share(ui::BarButtonItem& sender) {
    auto sheet =
        std::make_shared<ui::AlertController>(tr("Share"), "", ui::AlertControllerStyle::ActionSheet);
    std::weak_ptr<ui::ViewController> weak = page().weak_from_this();
    sheet->addAction({tr("Cancel"), ui::AlertActionStyle::Cancel, {}});
    sheet->addAction({tr("Email"), ui::AlertActionStyle::Default, [weak](const ui::AlertAction&) {
                          if (auto held = weak.lock(); auto* self = sharing(held))
                              self->mailOutput();
                      }});
    sheet->addAction({tr("Print"), ui::AlertActionStyle::Default, [weak](const ui::AlertAction&) {
                          if (auto held = weak.lock(); auto* self = sharing(held))
                              self->printOutput();
                      }});
    sheet->addAction({tr("Save\u2026"), ui::AlertActionStyle::Default, [weak](const ui::AlertAction&) {
                          if (auto held = weak.lock(); auto* self = sharing(held))
                              self->saveOutput();
                      }});
    sheet->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
    sheet->popoverPresentationController().barButtonItem = &sender;
    page().presentViewController(sheet, true);
}

// Every output path below (save, mail, print) returns early unless the share item exists and is
// enabled.
bool SharedReport::shareable() const {
    return shareItem() && shareItem()->isEnabled();
}

void SharedReport::saveOutput() {
    if (!shareable())
        return;
    std::weak_ptr<ui::ViewController> weak = page().weak_from_this();
    // One dialog offers both kinds, each written through its own weak `reportWriter`.
    savefiles::saveWithDialog(page(), safeFileName(fileNameOutput()), tr("PDF report and CSV results"),
                              {{"pdf", reportWriter(weak, true)}, {"csv", reportWriter(weak, false)}});
}

void SharedReport::savePDFOutput() {
    if (!shareable())
        return;
    // Offers the PDF alone; this is the fallback when printing is declined or fails.
    savefiles::saveWithDialog(page(), safeFileName(fileNameOutput()), tr("PDF report"),
                              {{"pdf", reportWriter(page().weak_from_this(), true)}});
}

void SharedReport::mailOutput() {
    if (!shareable())
        return;
    std::error_code ec;
    // The export is written first but left uncommitted; its write paths are the source of the
    // copies below.
    auto made = writeExport(*this, ec);
    if (!made) {
        presentExportFailed(page(), ec);
        return;
    }
    // The mail service names attachments after their files: copies named after the report, in a
    // folder of their own so that two reports of one name never meet.
    std::string pattern = (fs::path(ui::Environment::shared().temporaryFolder) / "mail-XXXXXX").string();
    // `mkdtemp` replaces the XXXXXX in `pattern` in place, so `pattern` then holds the new
    // folder's path used for the attachment names. A failure reports `errno`.
    if (!::mkdtemp(pattern.data())) {
        presentExportFailed(page(), {errno, std::generic_category()});
        return;
    }
    const std::string base = safeFileName(fileNameOutput());
    const std::string pdf = (fs::path(pattern) / (base + ".pdf")).string();
    const std::string csv = (fs::path(pattern) / (base + ".csv")).string();
    files::NewFile pdfCopy(pdf, 0600), csvCopy(csv, 0600);
    // The PDF copy is tried first; the CSV copy is tried only when the PDF copy succeeded, and the
    // first failure's cause is reported.
    if (!files::fillWithCopy(pdfCopy, made->pdf->writePath(), ec) ||
        !files::fillWithCopy(csvCopy, made->csv->writePath(), ec)) {
        presentExportFailed(page(), ec);
        return;
    }
    host::MailMessage message;
    message.subject = fileNameOutput();
    message.attachments = {pdf, csv};
    // A `mail_` that is set takes precedence over the standard mail service.
    host::MailService& mail = mail_ ? *mail_ : standardMailService();
    std::weak_ptr<ui::ViewController> weak = page().weak_from_this();
    // The export and its copies are put in place with the message, so that the disk's flushes serve all.
    mail.sendWith(message, {made->pdf.get(), made->csv.get(), &pdfCopy, &csvCopy},
                  mailResultPresenter(
                      page(),
                      [weak] {
                          // The fallback given to the mail result presenter opens the save dialog
                          // instead.
                          if (auto held = weak.lock(); auto* self = sharing(held))
                              self->saveOutput();
                      },
                      presentExportFailed));
}

// Answers whether printing was started, which it is only when the report is shareable.
bool SharedReport::printWhenShareable() {
    if (!shareable())
        return false;
    printOutput();
    return true;
}

void SharedReport::printOutput() {
    if (!shareable())
        return;
    host::PrintService& service = print_ ? *print_ : standardPrintService();
    std::weak_ptr<ui::ViewController> weak = page().weak_from_this();
    // Choosing a printer prints through `printTo`. The other callback drops the held sheet and
    // offers the PDF for saving instead.
    auto sheet = std::make_shared<host::PrintSheetViewController>(
        service.printers(), service.defaultPrinter(),
        [weak](const std::string& printer, int copies) {
            if (auto held = weak.lock(); auto* self = sharing(held))
                self->printTo(printer, copies);
        },
        [weak] {
            if (auto held = weak.lock(); auto* self = sharing(held)) {
                self->printSheet_.reset();
                self->savePDFOutput();
            }
        });
    auto nav = std::make_shared<ui::NavigationController>(sheet);
    // On a pad the sheet shows as a popover from the share item. Its height grows by the
    // navigation bar so the sheet keeps its own preferred content size.
    if (page().traitCollection().idiom == ui::UserInterfaceIdiom::Pad) {
        nav->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
        ui::Size size = sheet->preferredContentSize();
        nav->setPreferredContentSize({size.width, size.height + ui::NavigationController::BarHeight});
        nav->popoverPresentationController().barButtonItem = shareItem().get();
    }
    // Held so that `closePrintSheet` can later dismiss the sheet's presentation.
    printSheet_ = sheet;
    page().presentViewController(nav, true);
}

void SharedReport::printTo(const std::string& printer, int copies) {
    // Dropped first, so the sheet is released even when printing stops early below.
    printSheet_.reset();
    if (!shareable())
        return;
    std::error_code ec;
    if (!readyToPrint(ec)) {
        presentExportFailed(page(), ec);
        return;
    }
    auto output = outputForPrint();
    if (!output) {
        presentExportFailed(page(), {});
        return;
    }
    host::PrintService& service = print_ ? *print_ : standardPrintService();
    // Success ends here. On failure, an alert names the printer and offers saving the PDF instead.
    if (service.print(printJob(output, printer, copies)))
        return;
    foundation::log("Error printing");
    std::weak_ptr<ui::ViewController> weak = page().weak_from_this();
    presentPrintFailed(page(), printer, [weak] {
        if (auto held = weak.lock(); auto* self = sharing(held))
            self->savePDFOutput();
    });
}

void SharedReport::closePrintSheet(bool animated) {
    // Moving out clears `printSheet_` whatever follows. From the sheet, the walk climbs to its
    // outermost parent, the container that was presented, and asks that container's presenter to
    // dismiss it.
    if (auto sheet = std::move(printSheet_)) {
        ui::ViewController* container = sheet.get();
        while (container->parentViewController())
            container = container->parentViewController();
        if (ui::ViewController* presenter = container->presentingViewController())
            presenter->dismissViewController(animated);
    }
}

} // namespace reportfiles
