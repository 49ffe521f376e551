/*
 * Turns the download states of one asset into a small panel: a ring or an icon, a title, a message
 * and a button. The view subscribes to the download source, and show() takes each state it gets,
 * works out the texts, picks the icon and hands the fraction to the ring. The ring animates on its
 * own: setFraction() sets a target, onTick() moves the arc towards it, and on_draw() paints the
 * result. The subscription and the idle callbacks share a flag that the view's destructor clears,
 * so one that runs late leaves the view alone.
 */
#include "features/thought_editor/media/ui/media_download_status_view.h"

#include <glibmm/main.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "core/text/whitespace.h"

namespace kestrova::media {

// The share of kEase that has passed is held to 0..1, so a late frame lands on `to` and never
// overshoots. From 0 to 0.8 after 130 ms, t is 0.5, eased is 1 - 0.125 = 0.875 and the arc is 0.7.
double downloadRingArcAt(double from, double to, std::chrono::microseconds elapsed) {
    const double t =
        std::clamp(static_cast<double>(elapsed.count()) /
                       static_cast<double>(
                           std::chrono::microseconds(MediaDownloadProgressRing::kEase).count()),
                   0.0, 1.0);
    const double eased = 1 - std::pow(1 - t, 3);  // ease-out
    return from + (to - from) * eased;
}

MediaDownloadProgressRing::MediaDownloadProgressRing(int diameter, double strokeWidth)
    : stroke_(strokeWidth) {
    set_size_request(diameter, diameter);
}

MediaDownloadProgressRing::~MediaDownloadProgressRing() {
    stopTicking();
}

void MediaDownloadProgressRing::setFraction(std::optional<double> fraction) {
    if (fraction) {
        fraction = std::clamp(*fraction, 0.0, 1.0);
    }
    // The clamp comes first, so 1.2 after 1.0 is no change. Two missing values are equal too, so
    // repeated states without a fraction do not restart anything.
    if (fraction == fraction_) {
        return;
    }
    if (!fraction_) {
        shown_ = 0;  // a known value after none (or the first one) grows from empty
    }
    fraction_ = fraction;
    easing_ = fraction_.has_value() && *fraction_ != shown_;
    // A new ease starts from the arc as drawn, not from the old target: at 0.35 on the way to 0.5,
    // a new 0.8 eases from 0.35 without a jump.
    easeFrom_ = shown_;
    // Left empty until onTick() sees a frame time, so an ease set while the ring is unmapped still
    // runs in full once it is mapped.
    easeStart_.reset();
    if (moving() && get_mapped()) {
        startTicking();
    }
    queue_draw();
}

bool MediaDownloadProgressRing::moving() const {
    return !fraction_ || easing_;
}

void MediaDownloadProgressRing::startTicking() {
    // A second callback would double the turning speed and lose the first one's id.
    if (tick_ == 0) {
        tick_ = add_tick_callback(sigc::mem_fun(*this, &MediaDownloadProgressRing::onTick));
    }
}

void MediaDownloadProgressRing::stopTicking() {
    if (tick_ != 0) {
        remove_tick_callback(tick_);
        tick_ = 0;
    }
}

bool MediaDownloadProgressRing::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
    if (!fraction_) {
        // 0.08 radians a frame makes a full turn in about 79 frames; fmod keeps the angle within
        // one turn.
        turn_ = std::fmod(turn_ + 0.08, 2 * M_PI);
    } else if (easing_) {
        const gint64 now = clock->get_frame_time();
        if (!easeStart_) {
            easeStart_ = now;
        }
        const std::chrono::microseconds elapsed(now - *easeStart_);
        shown_ = downloadRingArcAt(easeFrom_, *fraction_, elapsed);
        if (elapsed >= kEase) {
            // Set to the exact target, free of rounding, because setFraction() compares it with
            // the next fraction.
            shown_ = *fraction_;
            easing_ = false;
        }
    }
    queue_draw();
    if (!moving()) {
        // Returning false makes GTK drop the callback, so the id is cleared here and stopTicking()
        // will not remove it a second time.
        tick_ = 0;  // at rest: no frames until the next change
        return false;
    }
    return true;
}

// setFraction() starts no frames while the ring is unmapped; any movement it left pending begins
// here.
void MediaDownloadProgressRing::on_map() {
    Gtk::DrawingArea::on_map();
    if (moving()) {
        startTicking();
    }
}

void MediaDownloadProgressRing::on_unmap() {
    stopTicking();
    Gtk::DrawingArea::on_unmap();
}

bool MediaDownloadProgressRing::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double size = std::min(get_allocated_width(), get_allocated_height());
    // Cairo centres a stroke on its path, so half the width lies outside the radius: size 30 and
    // stroke 2.6 give 13.7, and the outer edge meets the 15 px half size.
    const double radius = (size - stroke_) / 2;
    // The theme's primary colour (the selection's, which the app's theme sets to it).
    Gdk::RGBA colour;
    if (!get_style_context()->lookup_color("theme_selected_bg_color", colour)) {
        colour = get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
    }
    cr->set_line_width(stroke_);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), 0.16);
    cr->arc(size / 2, size / 2, radius, 0, 2 * M_PI);
    cr->stroke();
    cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(),
                        colour.get_alpha());
    // Cairo measures angles clockwise from three o'clock, so -M_PI / 2 is the top. A fraction of
    // 0.25 runs from there to three o'clock; without a fraction, a quarter arc starts at `turn_`.
    const double start = fraction_ ? -M_PI / 2 : turn_;
    const double sweep = fraction_ ? 2 * M_PI * shown_ : M_PI / 2;
    if (sweep > 0) {
        cr->arc(size / 2, size / 2, radius, start, start + sweep);
        cr->stroke();
    }
    return true;
}

MediaDownloadStatusView::MediaDownloadStatusView(std::shared_ptr<MediaDownloadSource> downloads,
                                                 std::string assetId,
                                                 std::optional<db::MediaAsset> asset, bool compact,
                                                 bool autoDownload,
                                                 std::function<void()> onAvailable)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, compact ? 8 : 6),
      downloads_(downloads ? std::move(downloads) : idleMediaDownloadSource()),
      assetId_(text::trim(assetId)),
      asset_(std::move(asset)),
      compact_(compact),
      autoDownload_(autoDownload),
      onAvailable_(std::move(onAvailable)),
      ring_(compact ? 22 : 30, 2.6) {
    get_style_context()->add_class("kv-media-status");
    set_border_width(compact ? 10 : 18);
    set_valign(Gtk::ALIGN_CENTER);
    set_halign(Gtk::ALIGN_CENTER);
    ring_.set_halign(Gtk::ALIGN_CENTER);
    icon_.set_pixel_size(compact ? 22 : 30);
    title_.set_justify(Gtk::JUSTIFY_CENTER);
    title_.set_line_wrap(true);
    title_.set_max_width_chars(36);
    message_.set_justify(Gtk::JUSTIFY_CENTER);
    message_.set_line_wrap(true);
    message_.set_max_width_chars(40);
    message_.get_style_context()->add_class("dim-label");
    action_.set_relief(Gtk::RELIEF_NONE);
    action_.set_halign(Gtk::ALIGN_CENTER);
    pack_start(ring_, false, false);
    pack_start(icon_, false, false);
    pack_start(title_, false, false);
    pack_start(message_, false, false);
    pack_start(action_, false, false);
    action_.signal_clicked().connect([this] {
        if (!assetId_.empty()) {
            downloads_->retry(assetId_);
        }
    });
    show_all();
    // A blank id has nothing to follow, so the panel stays at "unavailable" and the source gets
    // neither a listener nor a request.
    if (assetId_.empty()) {
        MediaDownloadState gone;
        gone.stage = MediaDownloadStage::unavailable;
        show(gone);
        return;
    }
    // Listening begins before the current state is read below, so a change between the two is not
    // missed.
    subscription_ =
        downloads_->listen(assetId_, [this, alive = alive_](const MediaDownloadState& state) {
            if (*alive) {
                show(state);
            }
        });
    show(downloads_->stateFor(assetId_));
    if (autoDownload_) {
        // Asked once the panel is on screen, after the frame that shows it.
        Glib::signal_idle().connect_once([this, alive = alive_] {
            if (*alive) {
                downloads_->request(assetId_, false);
            }
        });
    }
}

MediaDownloadStatusView::~MediaDownloadStatusView() {
    *alive_ = false;
}

void MediaDownloadStatusView::show(const MediaDownloadState& state) {
    // Going back to idle from another stage means the file has arrived. A first state of idle does
    // not count, as there is no earlier stage, and neither does idle after idle.
    if (lastStage_ && *lastStage_ != MediaDownloadStage::idle &&
        state.stage == MediaDownloadStage::idle && onAvailable_) {
        // Called from the main loop, so show() finishes first even if the callback removes this
        // view.
        Glib::signal_idle().connect_once([this, alive = alive_] {
            if (*alive && onAvailable_) {
                onAvailable_();
            }
        });
    }
    lastStage_ = state.stage;
    const auto remaining = downloads_->remainingFileBytes();
    const auto notice = mediaAvailabilityNotice(asset_, state, remaining);
    const auto texts = mediaStatusTexts(notice, state, autoDownload_);
    ring_.set_visible(texts.progress);
    icon_.set_visible(!texts.progress);
    ring_.setFraction(state.fraction());
    // Full storage outranks the stage: the offline icon stays, whatever the switch would have
    // picked.
    const bool full = storageFullNotice(asset_, remaining).has_value();
    const char* iconName = "network-offline-symbolic";
    if (!full) {
        switch (state.stage) {
            case MediaDownloadStage::awaitingUpload:
                iconName = "computer-symbolic";
                break;
            case MediaDownloadStage::blocked:
                iconName = "system-lock-screen-symbolic";
                break;
            case MediaDownloadStage::idle:
                iconName = "folder-download-symbolic";
                break;
            default:
                break;
        }
    }
    icon_.set_from_icon_name(iconName, Gtk::ICON_SIZE_DND);
    // The compact form has a single text of at most four lines. Its message and button are hidden
    // on every pass, since show_all() in the constructor made them visible.
    if (compact_) {
        title_.set_text(texts.compactText);
        title_.set_lines(4);
        title_.set_ellipsize(Pango::ELLIPSIZE_END);
        message_.hide();
        action_.hide();
        return;
    }
    title_.set_markup("<b>" + Glib::Markup::escape_text(texts.title) + "</b>");
    message_.set_text(texts.message);
    // A notice can carry a label without a retry; the button then shows it but cannot be clicked.
    const bool button = !texts.progress && notice.actionLabel.has_value();
    action_.set_visible(button);
    if (button) {
        action_.set_label(*notice.actionLabel);
        action_.set_sensitive(notice.action == MediaAvailabilityAction::retry);
    }
}

}  // namespace kestrova::media
