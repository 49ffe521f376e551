// The look shared by the account screens and dialogs: the tinted message boxes (success,
// failure, warning, offer, information), the accent links, the red text of errors and the pages'
// header row.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

namespace kestrova::cloud_account {

enum class NoticeTone { success, error, warning, offer, info };

// Installs the stylesheet once per screen.
void ensureAccountStyles();

// A tinted box with an icon and a wrapped text.
class NoticeBox : public Gtk::Box {
  public:
    NoticeBox(NoticeTone tone, const std::string& iconName, const std::string& text);
    void setText(const std::string& text) { label_.set_text(text); }
    const Gtk::Label& label() const { return label_; }

  private:
    Gtk::Label label_;
};

// The header row of an account page: a "Back" arrow that calls `goBack` and the page's title in
// the middle.
Gtk::Box& accountPageBar(const std::string& title, std::function<void()> goBack);

}  // namespace kestrova::cloud_account
