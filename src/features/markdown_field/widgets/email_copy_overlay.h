// The small copy buttons behind the e-mail addresses of a text field. They float over the text
// view as child widgets placed from the buffer's character positions, never in the buffer: the
// field's text is what is saved or sent, so it must not gain a character per button. A letter
// spacing tag on the character after an address leaves the gap the button sits in.
#pragma once

#include <gtkmm/textview.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrova::home {

// Makes the button for one address; the app installs its own copy button once at start-up.
using EmailCopyButtonFactory = std::function<Gtk::Widget*(const std::string& address)>;
void setEmailCopyButtonFactory(EmailCopyButtonFactory factory);

class EmailCopyOverlay {
  public:
    static constexpr int kGap = 18;

    explicit EmailCopyOverlay(Gtk::TextView& view);
    ~EmailCopyOverlay();
    EmailCopyOverlay(const EmailCopyOverlay&) = delete;
    EmailCopyOverlay& operator=(const EmailCopyOverlay&) = delete;

    // Places the buttons again once the view has laid out the latest text (after an edit, a
    // restyle or a new width); several calls before then place them once.
    void schedule();
    // Places the buttons now, from the view's current layout.
    void refresh();

    struct Placed {
        std::string address;
        Gtk::Widget* widget = nullptr;
        // Buffer coordinates: right after the address's last character, or as near it as the
        // view's width lets the whole button show.
        int x = 0;
        int y = 0;
    };
    const std::vector<Placed>& buttons() const { return placed_; }

  private:
    Gtk::Widget* makeButton(const std::string& address);

    Gtk::TextView& view_;
    Glib::RefPtr<Gtk::TextTag> gap_;
    std::vector<Placed> placed_;
    sigc::connection pending_;
    sigc::connection allocated_;
    int lastWidth_ = -1;
};

}  // namespace kestrova::home
