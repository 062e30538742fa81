// The general pasteboard for text: the desktop's clipboard once a host gives it, else one kept in the
// process (headless runs and tests). Main thread only.
#pragma once

#include <memory>
#include <string>

namespace ui {

class Pasteboard {
  public:
    // Where the text lives: the host's clipboard.
    class Store {
      public:
        virtual ~Store() = default;
        virtual std::string text() const = 0;
        virtual void setText(const std::string& text) = 0;
    };

    static Pasteboard& general();
    std::string string() const;
    void setString(const std::string& text);
    // The host's clipboard; null puts back the one kept in the process.
    void setStore(std::shared_ptr<Store> store);

  private:
    Pasteboard();
    std::shared_ptr<Store> store_;
};

} // namespace ui
