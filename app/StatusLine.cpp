// The status line's words over the numbers the Model gives.
#include "app/StatusLine.h"

#include "model/Model.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"

namespace statusLine {

namespace {

// This setting is shared by setIdiom, idiom and text. It stays Phone until setIdiom is called.
Idiom currentIdiom = Idiom::Phone;

} // namespace

void setIdiom(Idiom idiom) {
    currentIdiom = idiom;
}

Idiom idiom() {
    return currentIdiom;
}

std::string text(Model& model) {
    using foundation::tr;
    const Model::WorkspaceSummary summary = model.workspaceSummary();
    const std::string name = summary.fileName.value_or(tr("None"));
    // Manual entry wins over any source name. A workspace without a file shows "None", and one
    // without a source shows "N/A".
    const std::string source =
        summary.enteredManually ? tr("Entered Manually") : summary.sourceName.value_or(tr("N/A"));
    const std::string variables = std::to_string(summary.variables);
    const std::string observations = std::to_string(summary.observations);
    // Only the Pad form names the source file. The phone form takes three operands, giving, for
    // example, "data.ov, 5 Variables, 120 Observations".
    if (currentIdiom == Idiom::Pad)
        return foundation::formatText(
            tr("Open Workspace: %@, Source File: %@, Variables: %u, Observations: %u"),
            {name, source, variables, observations});
    return foundation::formatText(tr("%@, %u Variables, %u Observations"), {name, variables, observations});
}

} // namespace statusLine
