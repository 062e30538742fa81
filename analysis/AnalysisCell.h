// A row of the list of saved analyses: its kind, its variables and its filter.
#pragma once

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>

class AnalysisCell : public ui::TableViewCell {
  public:
    explicit AnalysisCell(const std::string& reuseIdentifier);
    ui::Label& labelType() { return *labelType_; }
    ui::Label& labelDescription() { return *labelDescription_; }
    ui::Label& labelWhere() { return *labelWhere_; }
    void layoutSubviews() override;

  private:
    std::shared_ptr<ui::Label> labelType_, labelDescription_, labelWhere_;
};
