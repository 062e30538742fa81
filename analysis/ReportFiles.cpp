// A report's files written whole through the app's file road, read back for mail, and the alert of an
// export that failed.
#include "analysis/ReportFiles.h"

#include "analysis/QVPDFWriter.h"
#include "common/TextFormat.h"
#include "platform/foundation/FileWriting.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Tr.h"
#include "platform/ui/Environment.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using foundation::tr;

namespace reportfiles {

namespace {

std::optional<std::string> readFile(const std::string& path, std::error_code& ec) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ec = {errno ? errno : EIO, std::generic_category()};
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        ec = std::make_error_code(std::errc::io_error);
        return std::nullopt;
    }
    return bytes;
}

} // namespace

savefiles::Writer reportWriter(std::weak_ptr<ui::ViewController> page, bool pdf) {
    return [page = std::move(page), pdf](const std::string& path, std::error_code& ec) {
        auto* source = dynamic_cast<ReportSource*>(page.lock().get());
        return source && (pdf ? source->writePDFReport(path, ec) : source->writeCSVReport(path, ec));
    };
}

bool writeReport(ReportSource& page, bool pdf, const std::string& path, std::error_code& ec) {
    return foundation::files::writeWhole(
        path,
        [&](const std::string& place, std::error_code& cause) {
            return pdf ? page.writePDFReport(place, cause) : page.writeCSVReport(place, cause);
        },
        ec);
}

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

std::optional<std::string> exportData(ReportSource& page, bool pdf, const std::string& name,
                                      const std::string& logFormat, std::error_code& ec) {
    const std::string folder = ui::Environment::shared().temporaryFolder;
    if (folder.empty()) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return std::nullopt;
    }
    const std::string path = (fs::path(folder) / name).string();
    foundation::log(formatText(logFormat, {path}));
    if (!writeReport(page, pdf, path, ec))
        return std::nullopt;
    return readFile(path, ec);
}

void presentExportFailed(ui::ViewController& presenter, const std::error_code& ec) {
    const std::string message =
        ec ? formatText(tr("The report could not be written: %@."), {foundation::files::reasonOf(ec)})
           : tr("The report could not be written.");
    foundation::log("Export failed: " + message);
    auto alert =
        std::make_shared<ui::AlertController>(tr("Export Failed"), message, ui::AlertControllerStyle::Alert);
    alert->addAction({tr("OK"), ui::AlertActionStyle::Default, {}});
    presenter.presentViewController(alert, true);
}

host::PrintJob printJob(std::shared_ptr<ui::ViewController> output, const std::string& printer, int copies) {
    host::PrintJob job;
    job.options.printerName = printer;
    job.options.documentName = "Ovrida";
    job.options.copies = copies;
    job.pageBox = {0, 0, QVPDFWriter::kPageWidth, QVPDFWriter::kPageHeight};
    const gfx::Size page = job.pageBox.size;
    job.draw = [output = std::move(output), page](gfx::Context& context) {
        gfx::Size paper = context.deviceBounds().size;
        if (!(paper.width > 0 && paper.height > 0))
            paper = page;
        QVPDFWriter writer;
        writer.drawPages(output->view(), context, paper);
    };
    return job;
}

} // namespace reportfiles
