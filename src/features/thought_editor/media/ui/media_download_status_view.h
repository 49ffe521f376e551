// The panel a media block shows while its file is not on this device: why, the download's
// progress (a ring), and "Try again" where a retry helps. It follows the asset's download state,
// asks for the download once shown, and says when the file has arrived.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/thought_editor/media/media_availability.h"

namespace kestrova::media {

// A small circular progress indicator; indeterminate (a turning arc) without a fraction.
class MediaDownloadProgressRing : public Gtk::DrawingArea {
  public:
    MediaDownloadProgressRing(int diameter, double strokeWidth);
    ~MediaDownloadProgressRing() override;
    void setFraction(std::optional<double> fraction);

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    std::optional<double> fraction_;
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
