// The widgets of the four media blocks. Each reads its block and the asset's row and file, and
// sends changes back only through the editor (a new width, a new split).
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scale.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/thought_editor/media/audio_playback_controller.h"
#include "features/thought_editor/media/image_controls.h"
#include "features/thought_editor/media/image_probe.h"
#include "features/thought_editor/media/ui/attachment_inline_preview.h"
#include "features/thought_editor/media/ui/image_action_bar.h"
#include "features/thought_editor/media/ui/image_resize_grip.h"
#include "features/thought_editor/media/ui/media_block_support.h"
#include "features/thought_editor/media/ui/media_border.h"
#include "features/thought_editor/media/ui/media_download_status_view.h"
#include "features/thought_editor/media/ui/media_embeds.h"
#include "features/thought_editor/media/ui/media_selection.h"

namespace kestrova::media {

// What a source strip shows of an address: its host, else the text as stored.
std::string sourceStripText(const std::string& source);

// The full-window preview of an asset's picture, once its file was read (`owner` may go meanwhile).
void openImageAssetPreview(MediaEmbeds& embeds, Gtk::Widget& owner, std::shared_ptr<bool> alive,
                           const std::string& assetId);

// A right-click menu of labelled actions on a widget.
void attachContextMenu(Gtk::Widget& widget,
                       std::vector<std::pair<std::string, std::function<void()>>> actions);

// What the image view shows: the picture, a placeholder while loading, or why it cannot.
enum class ImageViewState { loading, shown, broken, missing, remoteNotLoaded };

// One picture from an asset id (or a web address, never fetched by itself), decoded on a worker
// at the size it is shown.
class MediaImageView : public Gtk::Overlay {
  public:
    MediaImageView(MediaEmbeds& embeds, std::string address, int width, int height);
    ~MediaImageView() override;
    ImageViewState viewState() const { return state_; }
    const Gtk::Image& picture() const { return picture_; }
    // The download panel while the file is not on this device.
    Gtk::Widget* statusPanel() const { return status_; }
    void setDisplaySize(int width, int height);
    // Decodes again when the shown width outgrew the decoded pixels.
    void ensureResolution();
    // Runs after the picture was shown or given up.
    void setOnSettled(std::function<void()> onSettled) { onSettled_ = std::move(onSettled); }

  private:
    void load();
    void showState(ImageViewState state, const std::string& text);
    void showMissing(const std::optional<db::MediaAsset>& asset, const std::string& assetId);
    void fadeIn();

    MediaEmbeds& embeds_;
    std::string address_;
    Gtk::Widget* status_ = nullptr;
    int width_;
    int height_;
    ImageViewState state_ = ImageViewState::loading;
    PixbufPtr pixbuf_;
    Gtk::Image picture_;
    Gtk::Label note_;
    std::function<void()> onSettled_;
    // A picture that arrives after the view was built fades in over 180 ms.
    EasedValue fade_{1, 180};
    guint fadeTick_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class ImageBlockWidget : public Gtk::EventBox {
  public:
    ImageBlockWidget(MediaEmbeds& embeds, thought_editor::BlockPtr block);
    ~ImageBlockWidget() override { *alive_ = false; }
    const thought_editor::BlockPtr& block() const { return block_; }
    void setBlock(thought_editor::BlockPtr block);
    MediaImageView& view() { return *view_; }
    int displayWidth() const;
    // The end of a resize with the grip: commits the width (limited to 120..2000).
    void resizeTo(int width);
    // Another picture of the note was dropped on this one: the two become a row.
    void acceptDroppedImage(const std::string& nodeId);
    // The picture full-window (a double click).
    void openPreview();
    const Gtk::Button& sourceStrip() const { return source_; }
    // Copy, View, Source / Add source, Delete: the bar's and the menu's actions.
    std::vector<ImageAction> actions();
    ImageActionBar& actionBar() { return bar_; }
    const Gtk::EventBox& grip() const { return grip_; }
    ImageResizeGripCapsule& gripCapsule() { return *capsule_; }
    // Shows the bar with fresh actions, as the pointer entering does.
    void showActionBar();
    const MediaBorder& border() const { return *border_; }
    // A picture of the note dragged over this one (it would make a row when dropped).
    void setDropHighlighted(bool highlighted);
    // What the pointer carries while this picture is dragged: the picture alone, as wide as the
    // block but at most 260 px, with rounded corners, at 92 %. Null before it is shown.
    Cairo::RefPtr<Cairo::ImageSurface> dragIcon();
    static constexpr int kDragIconMaxWidth = 260;
    // Selected while the editor has focus: the bar and the accent show.
    bool active() const;

  private:
    void updateBorder();
    void followSelection();
    bool onPress(GdkEventButton* event);
    bool onGripPress(GdkEventButton* event);
    bool onGripMotion(GdkEventMotion* event);
    bool onGripRelease(GdkEventButton* event);

    MediaEmbeds& embeds_;
    thought_editor::BlockPtr block_;
    void showSource();

    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Overlay overlay_;
    Gtk::Button source_;  // the web page the picture came from, by its host
    MediaImageView* view_ = nullptr;
    Gtk::EventBox grip_;
    ImageResizeGripCapsule* capsule_ = nullptr;
    MediaBorder* border_ = nullptr;
    bool hovered_ = false;
    bool dropHighlighted_ = false;
    bool draggedAway_ = false;  // this picture is being dragged
    ImageActionBar bar_;
    DoubleTapDetector taps_;
    std::optional<double> dragStartX_;
    int dragStartWidth_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    MediaNodeSelection selection_{embeds_, *this, [this] { followSelection(); }};
};

class ImageRowWidget : public Gtk::Box {
  public:
    ImageRowWidget(MediaEmbeds& embeds, thought_editor::BlockPtr block);
    ~ImageRowWidget() override { *alive_ = false; }
    const thought_editor::BlockPtr& block() const { return block_; }
    // The ends of a drag of the divider or of the bottom edge: commit the new split or height.
    void commitSplit(int percent);
    void commitHeight(int height);
    // The actions of one cell: Copy, View, Source / Add source, Ungroup, Delete.
    std::vector<ImageAction> cellActions(std::size_t index);
    ImageActionBar& actionBar() { return bar_; }
    std::size_t selectedCell() const { return selectedCell_; }
    // A primary press on a cell: it becomes the selected one; a second within 300 ms previews.
    void tapCell(std::size_t index, std::int64_t nowMicros);
    void showActionBar();
    const std::vector<MediaBorder*>& cellBorders() const { return borders_; }

  private:
    void layoutCells(int split, int height);
    void updateBorders();
    void followSelection();

    MediaEmbeds& embeds_;
    thought_editor::BlockPtr block_;
    Gtk::Overlay overlay_;
    ImageActionBar bar_;
    DoubleTapDetector taps_;
    std::size_t selectedCell_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Gtk::Box cells_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::EventBox divider_;
    Gtk::EventBox bottom_;
    std::vector<MediaImageView*> views_;
    std::vector<MediaBorder*> borders_;
    std::optional<double> dragStart_;
    int dragSplit_ = 50;
    int dragHeight_ = 0;
    MediaNodeSelection selection_{embeds_, *this, [this] { followSelection(); }};
};

class FileBlockWidget : public Gtk::EventBox {
  public:
    FileBlockWidget(MediaEmbeds& embeds, thought_editor::BlockPtr block);
    ~FileBlockWidget() override { *alive_ = false; }
    const Gtk::Label& title() const { return title_; }
    const Gtk::Label& subtitle() const { return subtitle_; }
    // Opens the file with the desktop (asking first for anything runnable); a file not on this
    // device tells its availability instead.
    void open();
    // The full-window preview, whose "Open Externally" runs openExternally().
    void preview();
    // The preview's "Open Externally": as open(), but a file that left this device since the
    // preview showed it is an error ("This attachment is not available locally.").
    void openExternally();
    const AttachmentInlinePreview& inlinePreview() const { return inline_; }
    // The primary colour while the block is selected, the outline colour otherwise.
    design::Argb borderColor() const;
    // "Delete attachment": shown while the block is selected and the editor has focus.
    Gtk::Button& deleteButton() { return delete_; }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    void load();
    void followSelection();
    // A file that cannot be previewed: asks for its download and tells why, in the words of its
    // download state.
    void sayWhyNotShown();
    Task<void> showInline(detail::AssetFile file, std::string assetId, int generation);
    // The asset's file on this device; nothing when it is not there.
    std::optional<std::filesystem::path> localFile() const;
    void launch(const std::filesystem::path& path);

    MediaEmbeds& embeds_;
    thought_editor::BlockPtr block_;
    std::optional<db::MediaAsset> asset_;
    int generation_ = 0;  // a load answered after a newer one started changes nothing
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box box_{Gtk::ORIENTATION_HORIZONTAL, 10};
    AttachmentInlinePreview inline_;
    Gtk::Image icon_;
    Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label title_;
    Gtk::Label subtitle_;
    Gtk::Button openButton_;
    Gtk::Overlay overlay_;
    Gtk::Button delete_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    MediaNodeSelection selection_{embeds_, *this, [this] { followSelection(); }};
};

// The voice note card: "Voice note" with its status line and, at the right, play/pause (a
// spinner while busy), a retry while the download failed, or the download's ring; a slider, the
// position and "Transcribe" below. Follows the asset's download and loads again when it arrives.
class AudioBlockWidget : public Gtk::EventBox {
  public:
    AudioBlockWidget(MediaEmbeds& embeds, thought_editor::BlockPtr block);
    ~AudioBlockWidget() override { *alive_ = false; }
    AudioPlaybackController& controller() { return controller_; }
    Gtk::Button& playButton() { return play_; }
    Gtk::Button& retryButton() { return retry_; }
    const Gtk::Label& statusLabel() const { return status_; }
    const Gtk::Label& positionLabel() const { return position_; }
    bool showsProgressRing() const { return ring_.get_visible(); }
    // The voice-note colour while the block is selected, the outline colour otherwise.
    design::Argb borderColor() const;
    // "Delete voice note": shown while the block is selected and the editor has focus.
    Gtk::Button& deleteButton() { return delete_; }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    void load();
    void followSelection();
    void refresh();
    void followDownload(const MediaDownloadState& state);

    MediaEmbeds& embeds_;
    thought_editor::BlockPtr block_;
    std::optional<std::string> assetId_;
    AudioPlaybackController controller_;
    std::optional<db::MediaAsset> asset_;
    MediaDownloadState download_;
    std::shared_ptr<void> downloadSubscription_;
    Gtk::Box box_{Gtk::ORIENTATION_VERTICAL, 10};
    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 10};
    Gtk::Image badge_;
    Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label title_;
    Gtk::Label status_;
    Gtk::Button play_;
    Gtk::Button retry_;
    MediaDownloadProgressRing ring_{18, 2};
    Gtk::Scale slider_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Box footer_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label position_;
    Gtk::Button transcribe_;
    Gtk::Button delete_;
    bool settingSlider_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    MediaNodeSelection selection_{embeds_, *this, [this] { followSelection(); }};
};

}  // namespace kestrova::media
