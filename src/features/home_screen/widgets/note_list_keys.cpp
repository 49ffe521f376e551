// The note list from the keyboard: Tab reaches it like any other control, Up and Down move a row
// marked by a focus ring through its notes and folders, and Enter opens the marked one as a click
// would. Characters typed while it has the keyboard are writing, and go to the open note.
#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"
#include "features/home_screen/widgets/note_list_view.h"

namespace kestrova::home {

namespace {

bool takesTheKeyboard(const NoteListEntry& e) {
    return e.kind == NoteListEntryKind::thought || e.kind == NoteListEntryKind::folder;
}

}  // namespace

void NoteListView::attachKeyboard() {
    canvas_.set_can_focus(true);
    canvas_.add_events(Gdk::KEY_PRESS_MASK | Gdk::FOCUS_CHANGE_MASK);
    canvas_.signal_key_press_event().connect(sigc::mem_fun(*this, &NoteListView::onKey));
    // Reached with Tab, the list marks its first row in view at once, so the ring shows where
    // the keyboard landed.
    canvas_.signal_focus_in_event().connect([this](GdkEventFocus*) {
        if (data_ && keyboardRow() < 0) {
            moveKeyboardRow(1);
        }
        canvas_.queue_draw();
        return false;
    });
    canvas_.signal_focus_out_event().connect([this](GdkEventFocus*) {
        canvas_.queue_draw();
        return false;
    });
}

bool NoteListView::onKey(GdkEventKey* event) {
    if (!data_) {
        return false;
    }
    // Shift makes a capital; Ctrl, Alt and Super make a shortcut, which is not typing.
    constexpr unsigned kShortcutMods =
        GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_HYPER_MASK | GDK_META_MASK;
    const gunichar typed = gdk_keyval_to_unicode(event->keyval);
    if ((event->state & kShortcutMods) == 0 && typed != 0 && g_unichar_isprint(typed) &&
        callbacks_.typedIntoList) {
        return callbacks_.typedIntoList(event);
    }
    if ((event->state & gtk_accelerator_get_default_mod_mask()) != 0) {
        return false;
    }
    switch (event->keyval) {
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up:
            moveKeyboardRow(-1);
            return true;
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down:
            moveKeyboardRow(1);
            return true;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
            return openKeyboardRow();
        default:
            return false;
    }
}

int NoteListView::keyboardRow() const {
    if (!keyboardMark_ || !data_) {
        return -1;
    }
    return keyboardMark_->folder ? folderIndex(keyboardMark_->id) : thoughtIndex(keyboardMark_->id);
}

void NoteListView::markKeyboardRow(int index) {
    const auto& entries = data_->model.entries;
    if (index < 0 || index >= static_cast<int>(entries.size())) {
        return;
    }
    const NoteListEntry& e = entries[static_cast<std::size_t>(index)];
    if (e.kind == NoteListEntryKind::thought) {
        keyboardMark_ = KeyboardMark{false, e.thought->id};
    } else if (e.kind == NoteListEntryKind::folder) {
        keyboardMark_ = KeyboardMark{true, e.river->id};
    }
}

void NoteListView::moveKeyboardRow(int step) {
    const auto& entries = data_->model.entries;
    const int count = static_cast<int>(entries.size());
    int index = keyboardRow();
    if (index < 0) {
        // The first move lands on the first row in view (or the first of all).
        index = std::max(-1, entryAt(0) - 1);
        step = 1;
    }
    for (int next = index + step; next >= 0 && next < count; next += step) {
        if (takesTheKeyboard(entries[static_cast<std::size_t>(next)])) {
            markKeyboardRow(next);
            break;
        }
    }
    const int row = keyboardRow();
    if (row < 0) {
        return;
    }
    const double top = offsets_[row];
    const double bottom = offsets_[row + 1];
    const double page = adjustment_->get_page_size();
    // Clear of what lies over the list's padding (the phone's header and composer).
    if (top < scrollOffset() + padTop_) {
        scrollTo(top - padTop_ - 6);
    } else if (bottom > scrollOffset() + page - padBottom_) {
        scrollTo(bottom - page + padBottom_ + 6);
    }
    canvas_.queue_draw();
}

bool NoteListView::openKeyboardRow() {
    const int row = keyboardRow();
    if (row < 0) {
        return false;
    }
    // A copy: the callbacks may replace the data.
    const NoteListEntry e = data_->model.entries[static_cast<std::size_t>(row)];
    if (e.kind == NoteListEntryKind::thought && callbacks_.thoughtClicked) {
        callbacks_.thoughtClicked(e.thought->id, NoteClick{});
        return true;
    }
    if (e.kind == NoteListEntryKind::folder && callbacks_.folderSelected) {
        callbacks_.folderSelected(e.river->id);
        return true;
    }
    return false;
}

void NoteListView::paintKeyboardRow(const Cairo::RefPtr<Cairo::Context>& cr, double width) {
    // Only once the keyboard is in use in the window (GTK's visible focus), as every control
    // shows its focus.
    const int row = keyboardRow();
    if (!canvas_.has_visible_focus() || row < 0 || row + 1 >= static_cast<int>(offsets_.size())) {
        return;
    }
    const double top = offsets_[row] - scrollOffset();
    const double height = offsets_[row + 1] - offsets_[row];
    const auto& theme = design::ThemeRuntime::instance().drawn();
    cr->save();
    design::cairo::roundedRect(cr, 4, top + 1.5, width - 8, height - 3, 8);
    design::cairo::setColor(cr, theme.scheme.primary);
    cr->set_line_width(2);
    cr->stroke();
    cr->restore();
}

}  // namespace kestrova::home
