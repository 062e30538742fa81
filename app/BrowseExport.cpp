// Writing the workspace as CSV: the lines the Model reads, through the CSV writer.
#include "app/BrowseExport.h"

#include "import/CHCSVWriter.h"
#include "model/ModelExport.h"

std::string WorkspaceCSVFailure::message() const {
    // A read failure takes precedence over a write failure; with neither set, the message is
    // empty.
    if (reading)
        return StoreFailure{*reading, StoreFailure::When::reading}.message();
    return writing ? writing->description() : std::string();
}

std::optional<WorkspaceCSVFailure> writeWorkspaceCSV(Model& model, const std::string& path,
                                                     std::optional<std::vector<int64_t>> rows,
                                                     const std::function<void(int64_t, int64_t)>& progress) {
    CHCSVWriter writer(path);
    auto error = readWorkspaceLines(
        model, std::move(rows), [&](std::span<const std::string_view> fields, int64_t line, int64_t total) {
            for (const std::string_view field : fields)
                writer.writeField(field);
            writer.finishLine();
            if (line > 0 && line % 100 == 0 && progress)
                progress(line, total);
        });
    if (error) {
        // The stream is still closed after a failed read, but the read error is what gets reported
        // and any close error is dropped.
        writer.closeStream();
        return WorkspaceCSVFailure{std::move(*error), std::nullopt};
    }
    // Closing can still fail after every line was read, so that error is reported as a write
    // failure.
    if (auto error = writer.closeStream())
        return WorkspaceCSVFailure{std::nullopt, std::move(*error)};
    return std::nullopt;
}
