#include "features/thought_editor/view/ui/line_start_places.h"

#include <algorithm>
#include <string_view>

namespace kestrova::thought_editor::view {

namespace {

// A screen holds far fewer marked lines; past this the places kept are let go at once.
constexpr std::size_t kMostPlaces = 4096;
constexpr int kMostNeutralLinesRead = 512;

// The buffer lines a piece of inserted text ends: every paragraph delimiter GTK knows (a CR LF
// counted twice only drops a line more).
int delimitersIn(std::string_view text) {
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            ++count;
        } else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
                   text[i + 2] == '\xA9') {
            ++count;  // U+2029, the paragraph separator
        }
    }
    return count;
}

// The direction of the first strong left-to-right or right-to-left character in `line`, the
// test the text layout makes for the line's own direction (hidden text and all); neutral when
// there is none. Read in slices: a long line usually answers in its first words.
PangoDirection strongDirection(GtkTextBuffer* buffer, int line) {
    GtkTextIter from;
    gtk_text_buffer_get_iter_at_line(buffer, &from, line);
    GtkTextIter end = from;
    if (!gtk_text_iter_ends_line(&end)) {
        gtk_text_iter_forward_to_line_end(&end);
    }
    while (gtk_text_iter_compare(&from, &end) < 0) {
        GtkTextIter to = from;
        gtk_text_iter_forward_chars(&to, 256);
        if (gtk_text_iter_compare(&to, &end) > 0) {
            to = end;
        }
        gchar* slice = gtk_text_iter_get_slice(&from, &to);
        const PangoDirection direction = strongDirectionOf(slice);
        g_free(slice);
        if (direction != PANGO_DIRECTION_NEUTRAL) {
            return direction;
        }
        from = to;
    }
    return PANGO_DIRECTION_NEUTRAL;
}

bool hasStrongDirection(GtkTextBuffer* buffer, int line) {
    return strongDirection(buffer, line) != PANGO_DIRECTION_NEUTRAL;
}

}  // namespace

PangoDirection strongDirectionOf(const char* utf8) {
    // Deprecated in Pango for its layouts' own use, yet the same test GTK 3's text layout makes
    // with its private copy of it: the answer must be GTK's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return pango_find_base_dir(utf8, -1);
#pragma GCC diagnostic pop
}

LineStartPlaces::LineStartPlaces(Gtk::TextView& view)
    : view_(view),
      buffer_(view.get_buffer()->gobj()),
      table_(gtk_text_buffer_get_tag_table(buffer_)) {
    g_object_ref(buffer_);
    g_object_ref(table_);
    // After GTK's own handlers, so a change a handler before them stopped counts for nothing.
    bufferHandlers_[0] = g_signal_connect_after(
        buffer_, "insert-text",
        G_CALLBACK(+[](GtkTextBuffer*, GtkTextIter* at, gchar* text, gint length, gpointer self) {
            // `at` now stands after the text: its first line is the one it went into.
            const auto inserted =
                text != nullptr
                    ? std::string_view(text, length >= 0 ? static_cast<std::size_t>(length)
                                                         : std::string_view(text).size())
                    : std::string_view();
            auto* places = static_cast<LineStartPlaces*>(self);
            const int first = std::max(0, gtk_text_iter_get_line(at) - delimitersIn(inserted));
            places->dropFrom(first);
            places->dropNeutralTopAbove(first);
        }),
        this);
    bufferHandlers_[1] = g_signal_connect_after(
        buffer_, "delete-range",
        G_CALLBACK(+[](GtkTextBuffer*, GtkTextIter* start, GtkTextIter*, gpointer self) {
            auto* places = static_cast<LineStartPlaces*>(self);
            const int first = gtk_text_iter_get_line(start);
            places->dropFrom(first);
            places->dropNeutralTopAbove(first);
        }),
        this);
    bufferHandlers_[2] = g_signal_connect_after(
        buffer_, "insert-child-anchor",
        G_CALLBACK(+[](GtkTextBuffer*, GtkTextIter* at, GtkTextChildAnchor*, gpointer self) {
            static_cast<LineStartPlaces*>(self)->dropFrom(gtk_text_iter_get_line(at));
        }),
        this);
    bufferHandlers_[3] = g_signal_connect_after(
        buffer_, "insert-pixbuf",
        G_CALLBACK(+[](GtkTextBuffer*, GtkTextIter* at, GdkPixbuf*, gpointer self) {
            static_cast<LineStartPlaces*>(self)->dropFrom(gtk_text_iter_get_line(at));
        }),
        this);
    bufferHandlers_[4] =
        g_signal_connect_after(buffer_, "apply-tag", G_CALLBACK(&onTagChanged), this);
    bufferHandlers_[5] =
        g_signal_connect_after(buffer_, "remove-tag", G_CALLBACK(&onTagChanged), this);
    bufferHandlers_[6] = g_signal_connect_after(
        buffer_, "mark-set",
        G_CALLBACK(+[](GtkTextBuffer* buffer, GtkTextIter* at, GtkTextMark* mark, gpointer self) {
            if (mark == gtk_text_buffer_get_insert(buffer)) {
                static_cast<LineStartPlaces*>(self)->caretMoved(at);
            }
        }),
        this);
    tableHandlers_[0] = g_signal_connect(
        table_, "tag-changed",
        G_CALLBACK(+[](GtkTextTagTable*, GtkTextTag*, gboolean sizeChanged, gpointer self) {
            // A new colour moves nothing; GTK lays the lines out again only for a new size.
            if (sizeChanged) {
                static_cast<LineStartPlaces*>(self)->clear();
            }
        }),
        this);
    tableHandlers_[1] = g_signal_connect(
        table_, "tag-removed", G_CALLBACK(+[](GtkTextTagTable*, GtkTextTag*, gpointer self) {
            static_cast<LineStartPlaces*>(self)->clear();
        }),
        this);
    GtkWidget* widget = GTK_WIDGET(view.gobj());
    GtkTextIter caret;
    gtk_text_buffer_get_iter_at_mark(buffer_, &caret, gtk_text_buffer_get_insert(buffer_));
    caretWas_ = gtk_text_buffer_create_mark(buffer_, nullptr, &caret, FALSE);
    g_object_ref(caretWas_);
    keymap_ = gdk_keymap_get_for_display(gtk_widget_get_display(widget));
    g_object_ref(keymap_);
    keymapHandler_ =
        g_signal_connect(keymap_, "direction-changed", G_CALLBACK(+[](GdkKeymap*, gpointer self) {
                             static_cast<LineStartPlaces*>(self)->clear();
                         }),
                         this);
    viewHandlers_[0] =
        g_signal_connect_after(widget, "style-updated", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                                   static_cast<LineStartPlaces*>(self)->clear();
                               }),
                               this);
    viewHandlers_[1] = g_signal_connect_after(
        widget, "screen-changed", G_CALLBACK(+[](GtkWidget*, GdkScreen*, gpointer self) {
            static_cast<LineStartPlaces*>(self)->clear();
        }),
        this);
    viewHandlers_[2] = g_signal_connect_after(widget, "preedit-changed",
                                              G_CALLBACK(+[](GtkTextView*, gchar*, gpointer self) {
                                                  static_cast<LineStartPlaces*>(self)->clear();
                                              }),
                                              this);
    viewHandlers_[3] = g_signal_connect_after(
        widget, "direction-changed", G_CALLBACK(+[](GtkWidget*, GtkTextDirection, gpointer self) {
            static_cast<LineStartPlaces*>(self)->clear();
        }),
        this);
}

LineStartPlaces::~LineStartPlaces() {
    for (const gulong handler : bufferHandlers_) {
        g_signal_handler_disconnect(buffer_, handler);
    }
    for (const gulong handler : tableHandlers_) {
        g_signal_handler_disconnect(table_, handler);
    }
    for (const gulong handler : viewHandlers_) {
        g_signal_handler_disconnect(view_.gobj(), handler);
    }
    g_signal_handler_disconnect(keymap_, keymapHandler_);
    g_object_unref(keymap_);
    if (!gtk_text_mark_get_deleted(caretWas_)) {
        gtk_text_buffer_delete_mark(buffer_, caretWas_);
    }
    g_object_unref(caretWas_);
    g_object_unref(table_);
    g_object_unref(buffer_);
}

void LineStartPlaces::caretMoved(const GtkTextIter* to) {
    GtkTextIter was;
    gtk_text_buffer_get_iter_at_mark(buffer_, &was, caretWas_);
    const int from = gtk_text_iter_get_line(&was);
    const int line = gtk_text_iter_get_line(to);
    if (from != line) {
        dropLines(from, from);
        dropLines(line, line);
    }
    gtk_text_buffer_move_mark(buffer_, caretWas_, to);
}

void LineStartPlaces::dropNeutralTopAbove(int line) {
    if (places_.empty() || places_.begin()->first >= line) {
        return;
    }
    // Past a few hundred such lines, all of them are let go rather than read to the top.
    for (int above = line - 1; above >= 0 && above >= line - kMostNeutralLinesRead; --above) {
        if (hasStrongDirection(buffer_, above)) {
            return;
        }
    }
    dropLines(0, line - 1);
}

void LineStartPlaces::onTagChanged(GtkTextBuffer*, GtkTextTag*, GtkTextIter* start,
                                   GtkTextIter* end, gpointer self) {
    // A range that ends at a line's start reaches that line too: GTK lays it out again.
    static_cast<LineStartPlaces*>(self)->dropLines(gtk_text_iter_get_line(start),
                                                   gtk_text_iter_get_line(end));
}

LineStartPlaces::ViewKey LineStartPlaces::viewKey() const {
    auto& v = view_;
    return {v.get_allocated_width(),
            v.get_left_margin(),
            v.get_right_margin(),
            v.get_indent(),
            v.get_border_window_size(Gtk::TEXT_WINDOW_LEFT),
            v.get_border_window_size(Gtk::TEXT_WINDOW_RIGHT),
            static_cast<int>(v.get_direction()),
            static_cast<int>(v.get_justification()),
            static_cast<int>(v.get_wrap_mode()),
            v.get_pixels_above_lines(),
            v.get_pixels_below_lines(),
            v.get_pixels_inside_wrap()};
}

void LineStartPlaces::dropFrom(int line) {
    places_.erase(places_.lower_bound(line), places_.end());
}

void LineStartPlaces::dropLines(int first, int last) {
    places_.erase(places_.lower_bound(first), places_.upper_bound(last));
}

bool LineStartPlaces::ruledRightToLeft(int line) const {
    if (const PangoDirection own = strongDirection(buffer_, line); own != PANGO_DIRECTION_NEUTRAL) {
        return own == PANGO_DIRECTION_RTL;
    }
    GtkTextIter caret;
    gtk_text_buffer_get_iter_at_mark(buffer_, &caret, gtk_text_buffer_get_insert(buffer_));
    if (gtk_text_iter_get_line(&caret) == line) {
        return gdk_keymap_get_direction(keymap_) == PANGO_DIRECTION_RTL;
    }
    int above = line - 1;
    for (; above >= 0 && above >= line - kMostNeutralLinesRead; --above) {
        if (const PangoDirection d = strongDirection(buffer_, above);
            d != PANGO_DIRECTION_NEUTRAL) {
            return d == PANGO_DIRECTION_RTL;
        }
    }
    if (above < 0) {
        const int lines = gtk_text_buffer_get_line_count(buffer_);
        for (int below = line + 1; below < lines && below <= line + kMostNeutralLinesRead;
             ++below) {
            if (const PangoDirection d = strongDirection(buffer_, below);
                d != PANGO_DIRECTION_NEUTRAL) {
                return d == PANGO_DIRECTION_RTL;
            }
        }
    }
    // No strong line near: the line's style direction (its tags', else the view's).
    GtkTextIter start;
    gtk_text_buffer_get_iter_at_line(buffer_, &start, line);
    GtkTextAttributes* values = gtk_text_view_get_default_attributes(view_.gobj());
    gtk_text_iter_get_attributes(&start, values);
    const bool rightToLeft = values->direction == GTK_TEXT_DIR_RTL;
    gtk_text_attributes_unref(values);
    return rightToLeft;
}

LineStartPlaces::LineStart LineStartPlaces::startOf(int line) {
    if (const ViewKey key = viewKey(); !(key == key_)) {
        places_.clear();
        key_ = key;
    }
    const Gtk::TextIter start = view_.get_buffer()->get_iter_at_line(line);
    const auto measure = [&] {
        LineStart out;
        view_.get_iter_location(start, out.box);
        // The strong cursor at a line's start stands where its text starts, on the side its
        // direction begins; a right-to-left first character's box runs left from its x.
        Gdk::Rectangle strong;
        Gdk::Rectangle weak;
        view_.get_cursor_locations(start, strong, weak);
        out.edge = strong.get_x();
        if (out.box.get_width() < 0 || out.edge > out.box.get_x()) {
            out.rightToLeft = true;
        } else if (out.box.get_width() == 0) {
            out.rightToLeft = ruledRightToLeft(line);
        }
        return out;
    };
    if (gtk_text_iter_get_child_anchor(start.gobj()) != nullptr) {
        places_.erase(line);
        return measure();
    }
    int top = 0;
    int lineHeight = 0;
    view_.get_line_yrange(start, top, lineHeight);
    if (const auto kept = places_.find(line);
        kept != places_.end() && kept->second.lineHeight == lineHeight) {
        const Place& p = kept->second;
        return {{p.x, top + p.dy, p.width, p.height}, p.edge, p.rightToLeft};
    }
    const LineStart fresh = measure();
    if (places_.size() >= kMostPlaces) {
        places_.clear();
    }
    const Gdk::Rectangle& box = fresh.box;
    places_[line] = {box.get_x(), box.get_y() - top, box.get_width(),  box.get_height(),
                     lineHeight,  fresh.edge,        fresh.rightToLeft};
    return fresh;
}

}  // namespace kestrova::thought_editor::view
