// Writing and sharing a report's files: a page writes its PDF report and CSV results straight into the
// place it is given, and this road makes each a whole file (unnamed until whole, so a failed or killed
// export never leaves half a file where the last good one was), with the cause of a failure for the
// message; a page that shares its report (an analysis screen, a variable's page) mails, prints and saves
// it through SharedReport.
#pragma once

#include "common/SaveFiles.h"
#include "import/CHCSVWriter.h"
#include "platform/host/Services.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace host {
class PrintSheetViewController;
}

namespace reportfiles {

// A page that has a report: the PDF document and the CSV results, each written straight into `path`
// (a new file's place); false with the cause in `ec` where one is known.
class ReportSource {
  public:
    virtual ~ReportSource() = default;
    virtual bool writePDFReport(const std::string& path, std::error_code& ec) = 0;
    virtual bool writeCSVReport(const std::string& path, std::error_code& ec) = 0;

    // Each writes the whole file at `path`, in place only when whole; false (with the file at the path
    // untouched) when anything failed.
    bool writePDFOutputAtPath(const std::string& path);
    bool writeCSVOutputAtPath(const std::string& path);
    // The bytes of a fresh export; nothing when it failed.
    std::optional<std::string> dataForExport();
    std::optional<std::string> dataForCSVExport();
};

// The report and the results written afresh as "export.pdf" and "results.csv" in the temporary folder.
struct ExportedFiles {
    std::string pdf, csv;
};
// Nothing (with the cause in `ec`) when either failed.
std::optional<ExportedFiles> exportFiles(ReportSource& page, std::error_code& ec);
// An attachment's file name from a report name: "/", NUL and control characters become "-", and it is
// cut to 200 bytes on a character boundary.
std::string safeFileName(const std::string& name);

// The save dialog's writer of the page's report (pdf) or results (not pdf), asked of the page while it
// is there.
savefiles::Writer reportWriter(std::weak_ptr<ui::ViewController> page, bool pdf);
// The page's report (pdf) or results as the whole file at `path`: in place only when whole, any file
// there untouched otherwise; false with the cause in `ec`.
bool writeReport(ReportSource& page, bool pdf, const std::string& path, std::error_code& ec);
// The lines `lines` writes, as CSV straight into `path`; false with the cause of a failed write in `ec`.
bool writeCSV(const std::string& path, const std::function<void(CHCSVWriter&)>& lines, std::error_code& ec);
// The file `name` in the temporary folder written whole by the page (its path logged through
// `logFormat`, a text with one %@), then read back; nothing, with the cause, when anything failed.
std::optional<std::string> exportData(ReportSource& page, bool pdf, const std::string& name,
                                      const std::string& logFormat, std::error_code& ec);
// "Export Failed" over the presenter: the report could not be written, and why when that is known.
void presentExportFailed(ui::ViewController& presenter, const std::error_code& ec);

// The job that prints a report's page-layout controller on the printer (copies as given), each page
// fitted to the printer's paper.
host::PrintJob printJob(std::shared_ptr<ui::ViewController> output, const std::string& printer, int copies);

// A page (a view controller) whose share item offers its report by mail, on paper and as files: the share
// sheet, the mail with the report and the results named after the report, the print sheet and the
// printing, the save dialogs. Mail and print go to the desktop's services unless a test gives its own.
class SharedReport : public ReportSource {
  public:
    ~SharedReport() override;

    void setMailService(host::MailService* mail) { mail_ = mail; }
    void setPrintService(host::PrintService* print) { print_ = print; }

    // The page's share item (the print sheet stands by it), and its report's name.
    virtual const std::shared_ptr<ui::BarButtonItem>& shareItem() const = 0;
    virtual std::string fileNameOutput() const = 0;

    // "Share": Email, Print and Save..., each for the page while it is there. Each does nothing while
    // the share item is off (a run under way, a failed read, nothing chosen), when it was chosen before.
    void share(ui::BarButtonItem& sender);
    void mailOutput();
    void printOutput();
    // The PDF report and the CSV results side by side where the user chooses (the save dialog).
    void saveOutput();
    // The PDF report alone (the print sheet's file, or a print that failed).
    void savePDFOutput();
    // The print sheet while it shows.
    host::PrintSheetViewController* printInteraction() const { return printSheet_.get(); }

  protected:
    // The print sheet, where the share item is enabled; false otherwise.
    bool printWhenShareable();
    // Closes the print sheet (the page is leaving).
    void closePrintSheet(bool animated);
    // The report's page-layout controller to print; nothing when there is none.
    virtual std::shared_ptr<ui::ViewController> outputForPrint() const = 0;
    // Whether the report can be written before it is printed; false with the cause in `ec`.
    virtual bool readyToPrint(std::error_code& ec) { return true; }

  private:
    ui::ViewController& page();
    bool shareable() const;
    void printTo(const std::string& printer, int copies);

    host::MailService* mail_ = nullptr;
    host::PrintService* print_ = nullptr;
    std::shared_ptr<host::PrintSheetViewController> printSheet_;
};

} // namespace reportfiles
