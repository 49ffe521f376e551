// The full-window preview of an attachment: a PDF drawn page by page with poppler, the text of a
// text file or Word document, or a notice that there is no preview; "Open Externally" hands the
// file to the desktop. Also the full-window view of a picture.
#pragma once

#include <gtkmm/dialog.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "features/thought_editor/media/image_probe.h"
#include "features/thought_editor/media/media_preview.h"

namespace kestrova::media {

struct AttachmentPreviewContent {
    std::string fileName;
    std::string subtitle;  // kind label • size
    std::string iconName;
    PreparedAttachmentPreview prepared;
    std::vector<std::uint8_t> bytes;
    // The open button's text and the second line of the notice a file without a preview
    // shows; a stored file (rather than a note's attachment) is opened, not downloaded.
    std::string openLabel = "Open Externally";
    std::string unsupportedHint = "Open or download the attachment to view it with another app.";
};

// A dialog as large as `parent`'s window that deletes itself once answered.
Gtk::Dialog* fullWindowDialog(Gtk::Widget& parent, const std::string& title);

// Shows the preview over `parent`'s window; `openExternally` runs from its button.
Gtk::Dialog* showAttachmentPreview(Gtk::Widget& parent, AttachmentPreviewContent content,
                                   std::function<void()> openExternally);
// A picture on black, fitted to the window, with zoom (1x to 5x, wheel or keys), pan, drag down to
// close and a close button. `picture` is decoded already (off the main loop; see
// decodePreviewPicture); none shows the broken-picture mark.
Gtk::Dialog* showImagePreview(Gtk::Widget& parent, const std::string& title, PixbufPtr picture);
// The picture at the size the preview shows it at most (a worker may call it).
PixbufPtr decodePreviewPicture(const std::vector<std::uint8_t>& bytes);
// A stored picture's preview (the media browser's): the same page under a bar, white on black,
// with the file name on at most two lines, "Open" (only with a picture) and the close button;
// without a picture, a broken-image mark instead of the image.
Gtk::Dialog* showImageAssetPreview(Gtk::Widget& parent, const std::string& fileName,
                                   PixbufPtr picture, std::function<void()> open);

}  // namespace kestrova::media
