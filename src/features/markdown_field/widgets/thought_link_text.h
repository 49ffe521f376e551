// A one-line text whose web links (markdown links and bare http, https or "www." addresses) can
// be clicked; everything else is plain text in the label's own style. A click asks the platform's
// URL launcher to open the address; when that fails, `showError` says "Unable to open link"
// (only while this view still exists). The insight sources list shows its titles with it.
#pragma once

#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/title_link_utils.h"

namespace kestrova::platform {
class UrlLauncher;
}

namespace kestrova::home {

struct ThoughtLinkTextPorts {
    std::shared_ptr<platform::UrlLauncher> urls;
    std::function<void(Gtk::Widget& context, const std::string& message)> showError;
};

class ThoughtLinkText : public Gtk::Label {
  public:
    ThoughtLinkText(const std::string& text, ThoughtLinkTextPorts ports);
    ~ThoughtLinkText() override;

    // Rebuilds the pieces only when the text differs.
    void setText(const std::string& text);
    const std::string& text() const { return text_; }
    // The plain and link pieces shown; empty when the text holds no link.
    const std::vector<thought_editor::LinkSegment>& segments() const { return segments_; }
    // The window-relative rectangle of link `index` (counting links only), for tests and
    // assistive use; empty when there is no such link.
    Gdk::Rectangle linkArea(std::size_t index);

  private:
    void applyMarkup();
    void openAddress(const std::string& address);

    std::string text_;
    bool built_ = false;
    bool linkActivated_ = false;  // by the click whose release is under way
    ThoughtLinkTextPorts ports_;
    std::vector<thought_editor::LinkSegment> segments_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::home
