// The inline editor that takes a user message's place while the user rewrites it: a multi-line
// field, the notice that sending replaces what follows, Cancel and Send. Ctrl+Enter (or
// Meta+Enter) sends, Escape cancels; the text stays in the editor until it is sent.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <functional>
#include <string>

namespace kestrova::ai {

struct AiChatMessageEditorInputs {
    std::string initialText;
    std::function<void(const std::string& text)> onSend;
    std::function<void()> onCancel;
    bool enabled = true;
    bool allowEmpty = false;
    bool showReplaceNotice = false;
};

class AiChatMessageEditor : public Gtk::Box {
  public:
    explicit AiChatMessageEditor(AiChatMessageEditorInputs inputs);

    void setEnabled(bool enabled);
    bool sendAllowed() const;
    std::string text() const;
    Gtk::TextView& field() { return field_; }
    Gtk::Button& sendButton() { return send_; }
    Gtk::Button& cancelButton() { return cancel_; }

  private:
    void refresh();
    void send();
    bool onKey(GdkEventKey* event);

    AiChatMessageEditorInputs inputs_;
    Gtk::Frame frame_;
    Gtk::ScrolledWindow scroll_;
    Gtk::TextView field_;
    Gtk::Label notice_;
    Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Button cancel_{"Cancel"};
    Gtk::Button send_{"Send"};
};

}  // namespace kestrova::ai
