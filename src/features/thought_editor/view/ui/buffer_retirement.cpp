#include "features/thought_editor/view/ui/buffer_retirement.h"

#include <glibmm/main.h>
#include <gtkmm/textbuffer.h>

#include <chrono>
#include <deque>

#include "core/platform/memory_release.h"

namespace kestrova::thought_editor::view {

namespace {

using Clock = std::chrono::steady_clock;

// A turn stops deleting past this, so keys and frames of the next note go between turns.
constexpr std::chrono::milliseconds kRetireTurnBudget{6};
// Lines deleted at a time within a turn: small enough that one step stays well inside the budget.
constexpr int kLinesPerStep = 400;
// A buffer of fewer characters is freed at once, as a short note's always was.
constexpr int kRetireFromChars = 200 * 1000;

struct Retiring {
    std::deque<Glib::RefPtr<Gtk::TextBuffer>> buffers;
    bool cleared = false;  // the front one's handlers are dropped
    sigc::connection idle;
};

Retiring& retiring() {
    static Retiring r;
    return r;
}

// Drops every handler connected to the buffer: what connected them (the view, its binding, the
// find marks) is gone, and deleting the text emits the buffer's signals.
void dropHandlers(GtkTextBuffer* buffer) {
    for (GType type : {GTK_TYPE_TEXT_BUFFER, G_TYPE_OBJECT}) {
        guint count = 0;
        guint* ids = g_signal_list_ids(type, &count);
        for (guint i = 0; i < count; ++i) {
            // By id alone: g_signal_handlers_disconnect_matched needs a closure, function or data.
            while (const gulong handler = g_signal_handler_find(buffer, G_SIGNAL_MATCH_ID, ids[i],
                                                                0, nullptr, nullptr, nullptr)) {
                g_signal_handler_disconnect(buffer, handler);
            }
        }
        g_free(ids);
    }
}

bool retireSlice() {
    Retiring& r = retiring();
    const auto until = Clock::now() + kRetireTurnBudget;
    while (!r.buffers.empty()) {
        GtkTextBuffer* buffer = r.buffers.front()->gobj();
        if (!r.cleared) {
            dropHandlers(buffer);
            r.cleared = true;
        }
        const int lines = gtk_text_buffer_get_line_count(buffer);
        if (lines <= 1 && gtk_text_buffer_get_char_count(buffer) == 0) {
            r.buffers.pop_front();  // an empty buffer finalizes at once
            r.cleared = false;
            if (r.buffers.empty()) {
                releaseFreedMemory();
            }
            continue;
        }
        // From the end: the lines before keep their places, so nothing is walked twice.
        GtkTextIter start;
        GtkTextIter end;
        gtk_text_buffer_get_iter_at_line(buffer, &start, std::max(0, lines - kLinesPerStep));
        gtk_text_buffer_get_end_iter(buffer, &end);
        gtk_text_buffer_delete(buffer, &start, &end);
        if (Clock::now() >= until) {
            return true;
        }
    }
    r.idle.disconnect();
    return false;
}

}  // namespace

void retireBuffer(Glib::RefPtr<Gtk::TextBuffer> buffer) {
    if (!buffer || buffer->get_char_count() < kRetireFromChars) {
        return;
    }
    Retiring& r = retiring();
    r.buffers.push_back(std::move(buffer));
    if (!r.idle.connected()) {
        r.idle = Glib::signal_idle().connect(&retireSlice, Glib::PRIORITY_LOW);
    }
}

std::size_t buffersRetiring() {
    return retiring().buffers.size();
}

}  // namespace kestrova::thought_editor::view
