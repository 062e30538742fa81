// Writing a report's files: a page writes its PDF report and CSV results straight into the place it is
// given, and this road makes each a whole file (unnamed until whole, so a failed or killed export never
// leaves half a file where the last good one was), with the cause of a failure for the message.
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

namespace reportfiles {

// A page that has a report: the PDF document and the CSV results, each written straight into `path`
// (a new file's place); false with the cause in `ec` where one is known.
class ReportSource {
  public:
    virtual ~ReportSource() = default;
    virtual bool writePDFReport(const std::string& path, std::error_code& ec) = 0;
    virtual bool writeCSVReport(const std::string& path, std::error_code& ec) = 0;
};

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

} // namespace reportfiles
