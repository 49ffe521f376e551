// The note's title at the top of its text: large and bold, wrapping onto as many lines as it
// needs. It is one line of text (Enter moves on into the note, a pasted line break becomes a
// space) with the few calls of a one-line field the page uses.
#pragma once

#include <gtkmm/textview.h>

#include <string>

namespace kestrova::thought_editor::view {

class TitleField : public Gtk::TextView {
  public:
    TitleField();

    Glib::ustring get_text() const;
    void set_text(const Glib::ustring& text);
    void set_placeholder_text(const Glib::ustring& text);
    // Character offsets, as a one-line field gives them.
    bool get_selection_bounds(int& start, int& end) const;
    int get_position() const;
    void select_region(int start, int end);

    sigc::signal<void>& signal_changed() { return changed_; }
    // Enter in the title.
    sigc::signal<void>& signal_activate() { return activate_; }

  protected:
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    void applyLook();

    Glib::ustring placeholder_;
    sigc::signal<void> changed_;
    sigc::signal<void> activate_;
    bool flattening_ = false;
};

}  // namespace kestrova::thought_editor::view
