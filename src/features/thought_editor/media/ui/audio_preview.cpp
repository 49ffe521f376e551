/*
 * Plays one recording in a card and can put that card in a full-window dialog. Button and slider
 * only send requests to the controller; its change callback runs refresh, which redraws the
 * widgets from the controller's state, so no widget holds playback state of its own. A new preview
 * object goes through load, which hands its source to the controller. The slider is both input and
 * display, and settingSlider_ tells the two apart.
 */
#include "features/thought_editor/media/ui/audio_preview.h"

#include <gtkmm/dialog.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "features/thought_editor/media/attachment_labels.h"
#include "features/thought_editor/media/audio_status.h"
#include "features/thought_editor/media/ui/attachment_preview.h"

namespace kestrova::media {

// The order at the end matters: the callback is set before the first load so that its changes are
// seen, and show_all comes before it because refresh then hides whichever of the spinner and play
// button doesn't apply.
AudioPreviewPlayer::AudioPreviewPlayer(std::shared_ptr<const AudioPreviewSource> preview,
                                       std::unique_ptr<AudioPlayer> player)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      preview_(std::move(preview)),
      controller_(std::move(player)) {
    get_style_context()->add_class("kv-card");
    set_border_width(16);
    auto* badge = Gtk::manage(new Gtk::Image());
    badge->set_from_icon_name("audio-input-microphone-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    header_.pack_start(*badge, false, false);
    title_.set_markup("<b>Voice note</b>");
    title_.set_xalign(0);
    status_.set_xalign(0);
    status_.get_style_context()->add_class("dim-label");
    texts_.pack_start(title_, false, false);
    texts_.pack_start(status_, false, false);
    header_.pack_start(texts_, true, true);
    header_.pack_start(busy_, false, false);
    play_.set_relief(Gtk::RELIEF_NONE);
    play_.signal_clicked().connect(
        [this] { spawn(controller_.togglePlayback(), "audio preview toggle"); });
    header_.pack_start(play_, false, false);
    pack_start(header_, false, false);
    slider_.set_draw_value(false);
    slider_.signal_value_changed().connect([this] {
        // Only a move by the user seeks; refresh moves the slider too and raises the same signal.
        // Slider values are milliseconds.
        if (!settingSlider_) {
            spawn(controller_.seekToMilliseconds(slider_.get_value()), "audio preview seek");
        }
    });
    pack_start(slider_, false, false);
    times_.pack_start(position_, false, false);
    times_.pack_end(duration_, false, false);
    pack_start(times_, false, false);
    error_.set_text("Could not load this audio preview.");
    error_.set_xalign(0);
    error_.get_style_context()->add_class("error");
    // Keeps the line hidden through show_all, here and in the dialog, so that only refresh decides
    // when it appears.
    error_.set_no_show_all(true);
    pack_start(error_, false, false);
    controller_.setOnChange([this] { refresh(); });
    show_all();
    load();
}

// The body runs before the members are destroyed, so the controller is disposed of while the
// labels and buttons its callback writes to still exist.
AudioPreviewPlayer::~AudioPreviewPlayer() {
    controller_.dispose();
}

// Compares addresses, not contents. Null is accepted and loads no source; null after null does
// nothing.
void AudioPreviewPlayer::setPreview(std::shared_ptr<const AudioPreviewSource> preview) {
    // An equal but different object still loads again: it is another preparation.
    if (preview == preview_) {
        return;
    }
    preview_ = std::move(preview);
    load();
}

void AudioPreviewPlayer::load() {
    // Counts loads started, whether or not they succeed.
    ++loads_;
    // No preview and a preview without a source come to the same thing, an empty optional. The
    // source is copied, so replacing preview_ later doesn't change what this load delivers.
    auto source = preview_ ? preview_->source : std::nullopt;
    spawn(controller_.load(
              [source]() -> Task<std::optional<ResolvedAudioPlaybackSource>> { co_return source; }),
          "audio preview load");
    // Draws the current state at once, without waiting for the controller to report a change.
    refresh();
}

// Rewrites every changing widget from the controller on each call, so it can run at any time and
// as often as needed.
void AudioPreviewPlayer::refresh() {
    const bool playing = controller_.playerState().playing;
    status_.set_text(audioPreviewStatusLine(controller_));
    play_.set_sensitive(controller_.isReady());
    play_.set_tooltip_text(playing ? "Pause" : "Play");
    play_.set_image_from_icon_name(
        playing ? "media-playback-pause-symbolic" : "media-playback-start-symbolic",
        Gtk::ICON_SIZE_BUTTON);
    // While busy a small ring stands in for the icon.
    const bool busy = controller_.isBusy();
    // Visibility and spinning are separate properties, so both follow the busy state. The play
    // button takes the opposite value, and one of the two fills the place.
    busy_.set_visible(busy);
    busy_.property_active() = busy;
    play_.set_visible(!busy);
    const AudioSliderValues slider = audioSliderValues(controller_);
    // Both calls below can raise value-changed: set_range when it clamps the old value, set_value
    // when playback has moved on. With the slider at 9000 and a new recording of 4000, the clamp
    // alone would otherwise send a seek to 4000.
    settingSlider_ = true;
    slider_.set_range(0, slider.maximum);
    slider_.set_value(slider.value);
    settingSlider_ = false;
    slider_.set_sensitive(slider.enabled);
    position_.set_text(formatPlaybackDuration(controller_.positionMs()));
    duration_.set_text(formatPlaybackDuration(controller_.durationMs()));
    // The error line goes away again by itself once a later load makes the controller available.
    error_.set_visible(controller_.isUnavailable());
}

// The file name and size are read before the preview is moved out of `content`. As with other
// dialogs from fullWindowDialog, the returned pointer is valid only until the dialog is answered.
Gtk::Dialog* showAudioAssetPreview(Gtk::Widget& parent, AudioAssetPreviewContent content,
                                   std::function<void()> openFile) {
    auto* dialog = fullWindowDialog(parent, content.fileName);
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    header->set_border_width(12);
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    auto* name = Gtk::manage(new Gtk::Label(content.fileName));
    name->set_xalign(0);
    name->set_line_wrap(true);
    // The limit of two lines takes effect only with both wrapping and ellipsizing on.
    name->set_lines(2);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    auto* sub = Gtk::manage(new Gtk::Label("Audio • " + formatByteSize(content.byteSize)));
    sub->set_xalign(0);
    sub->get_style_context()->add_class("dim-label");
    texts->pack_start(*name, false, false);
    texts->pack_start(*sub, false, false);
    header->pack_start(*texts, true, true);
    auto* open = Gtk::manage(new Gtk::Button("Open"));
    open->set_image_from_icon_name("document-open-symbolic", Gtk::ICON_SIZE_BUTTON);
    open->set_always_show_image(true);
    open->signal_clicked().connect(std::move(openFile));
    header->pack_start(*open, false, false);
    auto* close = Gtk::manage(new Gtk::Button());
    close->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
    close->set_tooltip_text("Close preview");
    // The response leads to the deletion set up in fullWindowDialog, and the player, being
    // managed, goes with the dialog.
    close->signal_clicked().connect([dialog] { dialog->response(Gtk::RESPONSE_CLOSE); });
    header->pack_start(*close, false, false);
    auto* player = Gtk::manage(new AudioPreviewPlayer(std::move(content.preview)));
    player->set_name("audio-preview-player");
    // Fixes the minimum width at 520 pixels and leaves the height to the contents; centring keeps
    // the card from stretching across the window.
    player->set_size_request(520, -1);
    player->set_halign(Gtk::ALIGN_CENTER);
    player->set_valign(Gtk::ALIGN_CENTER);
    player->set_margin_top(20);
    player->set_margin_bottom(20);
    auto* area = dialog->get_content_area();
    area->pack_start(*header, false, false);
    area->pack_start(*player, true, true);
    dialog->show_all();
    return dialog;
}

}  // namespace kestrova::media
