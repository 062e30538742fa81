// The general pasteboard and the store it keeps in the process until a host gives the desktop's.
#include "platform/ui/Pasteboard.h"

namespace ui {

namespace {
class ProcessStore : public Pasteboard::Store {
  public:
    std::string text() const override { return text_; }
    void setText(const std::string& text) override { text_ = text; }

  private:
    std::string text_;
};
} // namespace

Pasteboard::Pasteboard() : store_(std::make_shared<ProcessStore>()) {}

Pasteboard& Pasteboard::general() {
    static Pasteboard pasteboard;
    return pasteboard;
}

std::string Pasteboard::string() const {
    return store_->text();
}

void Pasteboard::setString(const std::string& text) {
    store_->setText(text);
}

void Pasteboard::setStore(std::shared_ptr<Store> store) {
    store_ = store ? std::move(store) : std::make_shared<ProcessStore>();
}

} // namespace ui
