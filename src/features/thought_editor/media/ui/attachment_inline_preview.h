// The preview inside a file card, under its header: a spinner while the file is read, the
// download panel while it is not on this device, the first page of a PDF, the first 18 lines of a
// text or Word document fading out, or a notice that there is none. It takes no pointer input,
// so presses reach the card and scrolling the editor.
#pragma once

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/thought_editor/media/media_availability.h"
#include "features/thought_editor/media/media_preview.h"

namespace kestrova::media {

enum class InlinePreviewState { loading, missing, pdf, text, unsupported };

class AttachmentInlinePreview : public Gtk::Box {
  public:
    AttachmentInlinePreview();
    InlinePreviewState state() const { return state_; }
    // The text shown for a text or Word document: its first 18 lines at most ("This file is
    // empty." for none).
    const std::string& text() const { return text_; }

    void showLoading();
    void showMissing(std::shared_ptr<MediaDownloadSource> downloads, const std::string& assetId,
                     std::optional<db::MediaAsset> asset, std::function<void()> onAvailable);
    // `iconName`: the attachment kind's icon, for the notice of a file without a preview.
    void showPrepared(const PreparedAttachmentPreview& prepared, std::vector<std::uint8_t> bytes,
                      const std::string& iconName);

  private:
    void replace(Gtk::Widget* content, int height);

    InlinePreviewState state_ = InlinePreviewState::loading;
    std::string text_;
};

}  // namespace kestrova::media
