/*
 * Makes a multi-line GTK text view behave like a one-line entry. The text lives in the view's
 * buffer, and each edit passes through the buffer handler set up in the constructor, which cleans
 * the text before listeners are told. Enter is taken ahead of the text view and sent out as a
 * signal instead. Positions are character offsets into the buffer, and the placeholder is only
 * painted, so it never shows up in the text.
 */
#include "features/thought_editor/view/ui/title_field.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/cssprovider.h>

#include <algorithm>

namespace kestrova::thought_editor::view {

TitleField::TitleField() {
    set_name("thought-editor-title");
    get_style_context()->add_class("kv-thought-title");
    set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    // Tab moves the keyboard focus on instead of typing a tab character.
    set_accepts_tab(false);
    set_hexpand(true);
    set_input_hints(Gtk::INPUT_HINT_UPPERCASE_SENTENCES);
    // The line height of a heading: a little room between its wrapped lines.
    set_pixels_inside_wrap(5);
    applyLook();
    get_buffer()->signal_changed().connect([this] {
        // One line of text: a line break pasted or dropped in becomes a space.
        if (!flattening_) {
            // Working on raw bytes is sound here: in UTF-8 a newline byte is never part of a
            // longer character.
            std::string flat = get_buffer()->get_text().raw();
            if (flat.find('\n') != std::string::npos) {
                std::replace(flat.begin(), flat.end(), '\n', ' ');
                // Read before set_text, which moves the caret. One character replaces one, so the
                // offset still fits: "ab\ncd" with the caret at 3 becomes "ab cd", caret at 3.
                const int at = get_position();
                // set_text fires this handler again from inside; the flag makes those nested calls
                // do nothing, so listeners hear once, after the caret is back.
                flattening_ = true;
                get_buffer()->set_text(flat);
                get_buffer()->place_cursor(get_buffer()->get_iter_at_offset(at));
                flattening_ = false;
            }
        }
        if (!flattening_) {
            changed_.emit();
        }
    });
}

void TitleField::applyLook() {
    auto css = Gtk::CssProvider::create();
    css->load_from_data(
        ".kv-thought-title, .kv-thought-title text { background-color: transparent; "
        "font-size: 30px; font-weight: 700; letter-spacing: -0.45px; caret-color: @theme_fg_color; "
        "}\n");
    get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

Glib::ustring TitleField::get_text() const {
    return const_cast<TitleField*>(this)->get_buffer()->get_text();
}

void TitleField::set_text(const Glib::ustring& text) {
    // Goes through the buffer's change handler, so text set from code is flattened and reported
    // just like typing.
    get_buffer()->set_text(text);
}

void TitleField::set_placeholder_text(const Glib::ustring& text) {
    placeholder_ = text;
    queue_draw();
}

bool TitleField::get_selection_bounds(int& start, int& end) const {
    Gtk::TextIter from;
    Gtk::TextIter to;
    if (!const_cast<TitleField*>(this)->get_buffer()->get_selection_bounds(from, to)) {
        // Without a selection, start and end keep the values the caller passed in.
        return false;
    }
    start = from.get_offset();
    end = to.get_offset();
    return true;
}

int TitleField::get_position() const {
    return const_cast<TitleField*>(this)->get_buffer()->get_insert()->get_iter().get_offset();
}

void TitleField::select_region(int start, int end) {
    auto buffer = get_buffer();
    // The first argument is the caret, the second the anchor: after select_region(0, 5),
    // get_position() gives 5.
    buffer->select_range(buffer->get_iter_at_offset(end), buffer->get_iter_at_offset(start));
}

bool TitleField::on_key_press_event(GdkEventKey* event) {
    if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
        event->keyval == GDK_KEY_ISO_Enter) {
        // Returning before the base class runs keeps the line break out of the buffer.
        activate_.emit();
        return true;
    }
    return Gtk::TextView::on_key_press_event(event);
}

// The title lies inside the note's text view: its clicks are its own and go no further, where
// the text would take the caret (and the focus) back.
bool TitleField::on_button_press_event(GdkEventButton* event) {
    grab_focus();
    Gtk::TextView::on_button_press_event(event);
    return true;
}

bool TitleField::on_button_release_event(GdkEventButton* event) {
    Gtk::TextView::on_button_release_event(event);
    return true;
}

bool TitleField::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const bool drawn = Gtk::TextView::on_draw(cr);
    if (placeholder_.empty() || get_buffer()->size() > 0) {
        return drawn;
    }
    // The hint in the title's own size, lighter and a little less bold.
    auto layout = create_pango_layout(placeholder_);
    Pango::FontDescription font = layout->get_context()->get_font_description();
    font.set_weight(Pango::WEIGHT_SEMIBOLD);
    layout->set_font_description(font);
    const Gdk::RGBA fg = get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
    // The alpha comes to about 0.43 of the text colour, so the hint follows the theme.
    cr->set_source_rgba(fg.get_red(), fg.get_green(), fg.get_blue(), 0.62 * 0.7);
    int x = 0;
    int y = 0;
    buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, get_left_margin(), 0, x, y);
    cr->move_to(x, y + get_top_margin());
    layout->show_in_cairo_context(cr);
    return drawn;
}

}  // namespace kestrova::thought_editor::view
