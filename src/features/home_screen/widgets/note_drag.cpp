/*
 * Turns dragged note ids, or one folder id, into selection text and back. The drag source offers a
 * target and fills the selection under it; the receiving side checks the target before it parses
 * the text. Data that does not fit comes back as an empty list or 0, not as an error.
 */
#include "features/home_screen/widgets/note_drag.h"

#include <charconv>
#include <string>

namespace kestrova::home {

std::vector<Gtk::TargetEntry> noteDragTargets() {
    return {Gtk::TargetEntry(kNoteDragTarget, Gtk::TARGET_SAME_APP, 0)};
}

void setNoteDragData(Gtk::SelectionData& selection, const std::vector<std::int64_t>& ids) {
    const std::string text = notes::encodeNoteDragIds(ids);
    selection.set(kNoteDragTarget, 8, reinterpret_cast<const guint8*>(text.data()),
                  static_cast<int>(text.size()));
}

std::vector<std::int64_t> noteDragIds(const Gtk::SelectionData& selection) {
    // GTK reports a negative length when the source could not supply the data.
    if (selection.get_target() != kNoteDragTarget || selection.get_length() <= 0) {
        return {};
    }
    return notes::decodeNoteDragIds(selection.get_data_as_string());
}

std::vector<Gtk::TargetEntry> folderDragTargets() {
    return {Gtk::TargetEntry(kFolderDragTarget, Gtk::TARGET_SAME_APP, 1)};
}

std::vector<Gtk::TargetEntry> noteAndFolderDragTargets() {
    return {Gtk::TargetEntry(kNoteDragTarget, Gtk::TARGET_SAME_APP, 0),
            Gtk::TargetEntry(kFolderDragTarget, Gtk::TARGET_SAME_APP, 1)};
}

void setFolderDragData(Gtk::SelectionData& selection, std::int64_t riverId) {
    const std::string text = std::to_string(riverId);
    selection.set(kFolderDragTarget, 8, reinterpret_cast<const guint8*>(text.data()),
                  static_cast<int>(text.size()));
}

std::int64_t folderDragId(const Gtk::SelectionData& selection) {
    if (selection.get_target() != kFolderDragTarget || selection.get_length() <= 0) {
        return 0;
    }
    const std::string text = selection.get_data_as_string();
    std::int64_t id = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The whole text must be one positive number: "42" gives 42, while "42x" leaves a rest, "-3"
    // is not above 0 and an overflowing number sets ec, so those give 0.
    return ec == std::errc() && ptr == text.data() + text.size() && id > 0 ? id : 0;
}

bool askForCarried(Gtk::Widget& widget, const Glib::RefPtr<Gdk::DragContext>& context, guint time) {
    const GdkAtom target = gtk_drag_dest_find_target(widget.gobj(), context->gobj(), nullptr);
    if (target == GDK_NONE) {
        return false;
    }
    // The data arrives later through the widget's drag-data-received signal, so true means asked
    // for, not received.
    gtk_drag_get_data(widget.gobj(), context->gobj(), target, time);
    return true;
}

}  // namespace kestrova::home
