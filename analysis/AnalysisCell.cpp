// The row of the saved-analyses list: three labels, laid out to the row's width.
#include "analysis/AnalysisCell.h"

namespace {

// The label gets no frame here: layoutSubviews places it on every layout.
std::shared_ptr<ui::Label> makeCellLabel(const char* identifier, gfx::Font font) {
    auto label = std::make_shared<ui::Label>();
    label->setIdentifier(identifier);
    label->setFont(std::move(font));
    return label;
}

} // namespace

AnalysisCell::AnalysisCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
    labelType_ = makeCellLabel("labelType", gfx::Font::boldSystem(17));
    labelDescription_ = makeCellLabel("labelDescription", gfx::Font::system(15));
    labelWhere_ = makeCellLabel("labelWhere", gfx::Font::system(13));
    labelWhere_->setTextColor(ui::Color::gray(0.4));
    // The three labels exist from construction on, which the header's accessors rely on when they
    // dereference them.
    for (const auto& label : {labelType_, labelDescription_, labelWhere_})
        contentView().addSubview(label);
}

void AnalysisCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    // There is a 15-point margin on each side: content 320 wide gives labels 290 wide. They stack
    // at y 6, 31 and 52 with heights 24, 20 and 18, ending at 70 inside the list's 76-point rows.
    const double w = contentView().bounds().width() - 30;
    labelType_->setFrame({15, 6, w, 24});
    labelDescription_->setFrame({15, 31, w, 20});
    labelWhere_->setFrame({15, 52, w, 18});
}
