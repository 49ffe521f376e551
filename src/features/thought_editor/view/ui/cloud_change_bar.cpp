/*
 * Wires a strip of header buttons to the editor state and picks which of them show. The
 * constructor connects each click to a state call, packs the preview buttons into one box beside
 * the marker and ends with a first refresh(). refresh() derives visibility from two state queries,
 * so the widget keeps no mode of its own. The side switch and cancel call refresh() themselves;
 * the other buttons hand the state's work to spawn(), so its result shows at a later refresh()
 * from outside.
 */
#include "features/thought_editor/view/ui/cloud_change_bar.h"

namespace kestrova::thought_editor::view {
namespace {

void iconButton(Gtk::Button& button, const char* icon, const char* tooltip) {
    button.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    button.set_tooltip_text(tooltip);
    button.set_relief(Gtk::RELIEF_NONE);
    button.get_accessible()->set_name(tooltip);
}

}  // namespace

CloudChangeBar::CloudChangeBar(ThoughtEditorState& state)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4), state_(state) {
    get_style_context()->add_class("kv-cloud-change");
    markerIcon_.set_from_icon_name("folder-download-symbolic", Gtk::ICON_SIZE_BUTTON);
    markerLabel_.set_markup("<b>Cloud</b>");
    markerBox_.pack_start(markerIcon_, false, false);
    markerBox_.pack_start(markerLabel_, false, false);
    marker_.add(markerBox_);
    marker_.get_style_context()->add_class("kv-cloud-marker");
    marker_.get_accessible()->set_name("Cloud change");
    marker_.signal_clicked().connect(
        [this] { spawn(state_.startRemoteChangePreview(), "cloud change preview"); });

    side_.set_relief(Gtk::RELIEF_NONE);
    // GTK may leave out a button's image when it also has a label; this keeps the icon beside
    // "Cloud" or "Local".
    side_.set_always_show_image(true);
    side_.signal_clicked().connect([this] {
        state_.toggleRemoteChangePreviewSide();
        refresh();
    });
    iconButton(accept_, "object-select-symbolic", "Accept cloud version");
    accept_.signal_clicked().connect(
        [this] { spawn(state_.acceptRemoteChange(), "accept cloud version"); });
    iconButton(merge_, "media-playlist-shuffle-symbolic", "Merge local and cloud");
    merge_.signal_clicked().connect(
        [this] { spawn(state_.mergeRemoteChange(), "merge cloud version"); });
    iconButton(discard_, "window-close-symbolic", "Discard cloud version");
    discard_.signal_clicked().connect(
        [this] { spawn(state_.discardRemoteChange(), "discard cloud version"); });
    iconButton(cancel_, "edit-undo-symbolic", "Cancel preview");
    cancel_.signal_clicked().connect([this] {
        state_.cancelRemotePreview();
        refresh();
    });
    for (Gtk::Button* button : {&side_, &accept_, &merge_, &discard_, &cancel_}) {
        preview_.pack_start(*button, false, false);
    }
    pack_start(marker_, false, false);
    pack_start(preview_, false, false);
    // Must come before the flags below: show_all() skips a widget marked no-show-all. Once set,
    // they keep a parent's show_all() from undoing what refresh() chose.
    show_all_children();
    set_no_show_all(true);
    marker_.set_no_show_all(true);
    preview_.set_no_show_all(true);
    refresh();
}

void CloudChangeBar::refresh() {
    const bool previewing = state_.isPreviewingRemoteChange();
    // The preview wins over a waiting change, so the marker and the preview box are never visible
    // together.
    const bool waiting = !previewing && state_.hasCloudChange();
    marker_.set_visible(waiting);
    preview_.set_visible(previewing);
    if (previewing) {
        const bool cloud = state_.remoteChangePreviewSide() == RemoteChangePreviewSide::cloud;
        side_.set_label(cloud ? "Cloud" : "Local");
        side_.set_image_from_icon_name(
            cloud ? "folder-download-symbolic" : "document-edit-symbolic", Gtk::ICON_SIZE_BUTTON);
    }
    set_visible(waiting || previewing);
}

}  // namespace kestrova::thought_editor::view
