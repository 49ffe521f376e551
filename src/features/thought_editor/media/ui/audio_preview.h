// The audio preview: a card that plays one recording (microphone badge, "Voice note", status
// line, play/pause, slider and times), and the full-window screen that holds it with the file's
// name, "Audio • size", "Open" and close.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>
#include <gtkmm/spinner.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/thought_editor/media/audio_playback_controller.h"

namespace Gtk {
class Dialog;
}

namespace kestrova::media {

// What the preview plays: one object per prepared preview (another object loads again).
struct AudioPreviewSource {
    std::optional<ResolvedAudioPlaybackSource> source;
};

class AudioPreviewPlayer : public Gtk::Box {
  public:
    explicit AudioPreviewPlayer(std::shared_ptr<const AudioPreviewSource> preview,
                                std::unique_ptr<AudioPlayer> player = nullptr);
    ~AudioPreviewPlayer() override;
    // Loads again only for another preview object.
    void setPreview(std::shared_ptr<const AudioPreviewSource> preview);
    AudioPlaybackController& controller() { return controller_; }
    Gtk::Button& playButton() { return play_; }
    const Gtk::Label& status() const { return status_; }
    const Gtk::Label& errorLine() const { return error_; }
    const Gtk::Scale& slider() const { return slider_; }
    int loads() const { return loads_; }

  private:
    void load();
    void refresh();

    std::shared_ptr<const AudioPreviewSource> preview_;
    AudioPlaybackController controller_;
    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label title_;
    Gtk::Label status_;
    Gtk::Button play_;
    Gtk::Spinner busy_;
    Gtk::Scale slider_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Box times_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Label position_;
    Gtk::Label duration_;
    Gtk::Label error_;
    bool settingSlider_ = false;
    int loads_ = 0;
};

struct AudioAssetPreviewContent {
    std::string fileName;
    std::int64_t byteSize = 0;
    std::shared_ptr<const AudioPreviewSource> preview;
};

// Shows the screen over `parent`'s window; "Open" runs `openFile`.
Gtk::Dialog* showAudioAssetPreview(Gtk::Widget& parent, AudioAssetPreviewContent content,
                                   std::function<void()> openFile);

}  // namespace kestrova::media
