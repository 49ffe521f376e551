// The panel a media block shows while its file is not on this device: why, the download's
// progress (a ring), and "Try again" where a retry helps. It follows the asset's download state,
// asks for the download once shown, and says when the file has arrived.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/thought_editor/media/media_availability.h"

namespace kestrova::media {

// The ring's arc `elapsed` into its 260 ms ease-out from `from` to `to` (fractions 0..1).
double downloadRingArcAt(double from, double to, std::chrono::microseconds elapsed);

// A small circular progress indicator in the primary colour over a track of it at 16 %, with
// round ends: a known fraction eases to each new value (from 0 when first shown); without one
// an arc turns. Its frame callback runs only while something moves.
class MediaDownloadProgressRing : public Gtk::DrawingArea {
  public:
    static constexpr std::chrono::milliseconds kEase{260};

    MediaDownloadProgressRing(int diameter, double strokeWidth);
    ~MediaDownloadProgressRing() override;
    void setFraction(std::optional<double> fraction);

    // The arc as drawn now, and whether frames are asked for.
    double shownFraction() const { return shown_; }
    bool ticking() const { return tick_ != 0; }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_map() override;
    void on_unmap() override;

  private:
    bool moving() const;
    void startTicking();
    void stopTicking();
    bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);

    std::optional<double> fraction_;
    double shown_ = 0;                 // the arc drawn, on its way to `fraction_`
    double easeFrom_ = 0;              // where the running ease started
    std::optional<gint64> easeStart_;  // frame time of its first frame; none until then
    bool easing_ = false;
    double stroke_;
    double turn_ = 0;
    guint tick_ = 0;
};

class MediaDownloadStatusView : public Gtk::Box {
  public:
    MediaDownloadStatusView(std::shared_ptr<MediaDownloadSource> downloads, std::string assetId,
                            std::optional<db::MediaAsset> asset, bool compact, bool autoDownload,
                            std::function<void()> onAvailable);
    ~MediaDownloadStatusView() override;

    const Gtk::Label& title() const { return title_; }
    const Gtk::Label& message() const { return message_; }
    Gtk::Button& action() { return action_; }

  private:
    void show(const MediaDownloadState& state);

    std::shared_ptr<MediaDownloadSource> downloads_;
    std::string assetId_;
    std::optional<db::MediaAsset> asset_;
    bool compact_;
    bool autoDownload_;
    std::function<void()> onAvailable_;
    std::optional<MediaDownloadStage> lastStage_;
    std::shared_ptr<void> subscription_;
    MediaDownloadProgressRing ring_;
    Gtk::Image icon_;
    Gtk::Label title_;
    Gtk::Label message_;
    Gtk::Button action_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::media
