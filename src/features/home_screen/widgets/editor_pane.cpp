#include "features/home_screen/widgets/editor_pane.h"

#include "features/home_screen/logic/shortcut_label.h"
#include "features/home_screen/widgets/note_drag.h"

namespace kestrova::home {

EditorPaneView::EditorPaneView(ProviderContainer& container, EditorFactory factory,
                               std::function<void()> newNote,
                               std::function<void(std::int64_t thoughtId)> noteDropped)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      container_(container),
      factory_(std::move(factory)),
      newNote_(std::move(newNote)) {
    set_name(kName);
    set_hexpand(true);
    set_vexpand(true);
    start_.set_valign(Gtk::ALIGN_CENTER);
    start_.set_halign(Gtk::ALIGN_CENTER);
    startTitle_.set_markup("<big><b>No note open</b></big>");
    startHint_.set_text("Pick a note from the list, or start a new one (" +
                        shortcutLabel({"n", true}) + ").");
    startHint_.get_style_context()->add_class("dim-label");
    startHint_.set_line_wrap(true);
    startHint_.set_justify(Gtk::JUSTIFY_CENTER);
    startNew_.set_label("New note");
    startNew_.get_style_context()->add_class("suggested-action");
    startNew_.set_halign(Gtk::ALIGN_CENTER);
    startNew_.signal_clicked().connect([this] {
        if (newNote_) {
            newNote_();
        }
    });
    start_.pack_start(startTitle_, Gtk::PACK_SHRINK);
    start_.pack_start(startHint_, Gtk::PACK_SHRINK);
    start_.pack_start(startNew_, Gtk::PACK_SHRINK, 6);
    start_.show_all();
    drag_dest_set(noteDragTargets(), Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_MOVE);
    signal_drag_data_received().connect([this, noteDropped = std::move(noteDropped)](
                                            const Glib::RefPtr<Gdk::DragContext>&, int, int,
                                            const Gtk::SelectionData& data, guint, guint) {
        const auto ids = noteDragIds(data);
        if (!ids.empty() && noteDropped) {
            // The first note of a group opens here; the pane holds one note.
            const std::int64_t id = ids.front();
            Glib::signal_idle().connect_once([noteDropped, id] { noteDropped(id); });
        }
    });
    showStart();
}

EditorPaneView::~EditorPaneView() {
    if (editor_ && editor_->get_parent() == this) {
        remove(*editor_);
    }
}

void EditorPaneView::showStart() {
    if (start_.get_parent() == nullptr) {
        pack_start(start_, Gtk::PACK_EXPAND_WIDGET);
    }
}

void EditorPaneView::open(std::optional<std::int64_t> thoughtId, bool focus) {
    if (thoughtId == thoughtId_ && editor_) {
        if (focus) {
            editor_->child_focus(Gtk::DIR_TAB_FORWARD);
        }
        return;
    }
    if (editor_) {
        remove(*editor_);
        editor_.reset();  // the stand-in saves as it goes
    }
    thoughtId_ = thoughtId;
    if (!thoughtId) {
        showStart();
        return;
    }
    if (start_.get_parent() == this) {
        remove(start_);
    }
    editor_ = factory_ ? factory_(*thoughtId) : makePlainNoteEditor(container_, *thoughtId);
    if (!editor_) {
        editor_ = makePlainNoteEditor(container_, *thoughtId);
    }
    pack_start(*editor_, Gtk::PACK_EXPAND_WIDGET);
    editor_->show_all();
    if (focus) {
        editor_->child_focus(Gtk::DIR_TAB_FORWARD);
    }
}

}  // namespace kestrova::home
