// The system clipboard with several representations per entry (plain text, HTML, an encoded
// image, the app's own formats), and drag and drop with the desktop: drop targets that take
// files and text dropped from other applications, and drag sources that hand them out.
#pragma once

#include "engine/plugins/platform_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Declared as the toolkit declares it, so this header needs no toolkit include.
typedef struct _GtkWidget GtkWidget;

namespace kestrova::platform {

// One representation: a format name (a MIME type such as "image/png", or the app's own name such
// as "app.kestrova.editor-fragment") and its bytes.
struct ClipboardData {
    std::string format;
    std::vector<std::uint8_t> bytes;
};

// An encoded image (PNG, JPEG, GIF, WebP, TIFF, BMP...). An empty `mimeType` is told from the
// leading bytes.
struct EncodedImage {
    std::vector<std::uint8_t> bytes;
    std::string mimeType;
};

// One clipboard entry; every present part becomes one or more formats of the same entry.
struct ClipboardContent {
    std::optional<std::string> text;  // plain text (UTF-8)
    std::optional<std::string> html;  // "text/html"
    // Offered in its own format and, when that is not PNG, also converted to "image/png".
    std::optional<EncodedImage> image;
    std::vector<ClipboardData> data;  // further formats, verbatim
};

enum class DropOperation { none, copy, move, link };

// A drag moving over a drop target. Coordinates are in the target widget's logical pixels.
struct DropEvent {
    double x = 0;
    double y = 0;
    std::vector<std::string> formats;  // what the drag offers
};

// What was dropped, read in the formats that the target registered and the drag offered.
struct DroppedContent {
    double x = 0;
    double y = 0;
    std::vector<std::string> formats;  // what the drag offered
    std::vector<std::string> files;    // local paths of dropped "file://" URIs, in order
    std::vector<std::string> uris;     // every dropped URI, in order
    std::optional<std::string> text;   // dropped plain text
    std::vector<ClipboardData> data;   // other registered formats, verbatim
};

// The four calls a drop target answers. `onOver` decides at once whether the drag may land
// (`none` declines); the others are optional.
struct DropDelegate {
    std::function<DropOperation(const DropEvent&)> onOver;
    std::function<void(DroppedContent)> onDrop;
    std::function<void()> onLeave;
    std::function<void()> onEnded;
};

// A widget taking drops from other applications; stops when destroyed.
class DropTarget {
  public:
    virtual ~DropTarget() = default;
    // Replaces the accepted formats (MIME types; "text/uri-list" for files, "text/plain" for
    // text).
    virtual void setFormats(std::vector<std::string> formats) = 0;
};

// What a drag started from the app carries.
struct DragPayload {
    std::vector<std::string> files;   // local paths, offered as "text/uri-list"
    std::optional<std::string> text;  // offered as plain text
    std::vector<ClipboardData> data;  // further formats
};

// A widget from which the user drags files or text out to other applications; stops when
// destroyed.
class DragSource {
  public:
    virtual ~DragSource() = default;
};

class Clipboard {
  public:
    static constexpr const char* kServiceName = "kestrova.platform.clipboard";

    using StatusCallback = std::function<void(PlatformStatus)>;
    using TextCallback = std::function<void(PlatformResult<std::optional<std::string>>)>;
    using BytesCallback =
        std::function<void(PlatformResult<std::optional<std::vector<std::uint8_t>>>)>;
    using FormatsCallback = std::function<void(PlatformResult<std::vector<std::string>>)>;

    virtual ~Clipboard() = default;

    // Replaces the clipboard with one entry. Errors "invalid_argument" (nothing to write, an image
    // that cannot be decoded) and "platform".
    virtual void write(ClipboardContent content, StatusCallback callback) = 0;
    virtual void writeText(std::string text, StatusCallback callback) = 0;
    // HTML together with its plain-text alternative, for applications that take no HTML.
    virtual void writeHtml(std::string html, std::string plainText, StatusCallback callback) = 0;
    virtual void writeImage(EncodedImage image, StatusCallback callback) = 0;

    // The formats the clipboard offers now (MIME types and the toolkit's own names).
    virtual void availableFormats(FormatsCallback callback) = 0;
    // Each answers none when the clipboard does not offer that kind.
    virtual void readText(TextCallback callback) = 0;
    virtual void readHtml(TextCallback callback) = 0;
    // Any image on the clipboard, as PNG bytes.
    virtual void readImage(BytesCallback callback) = 0;
    // The bytes of one format, verbatim.
    virtual void readFormat(std::string format, BytesCallback callback) = 0;
    // Local paths of the files on the clipboard (copied in a file manager); empty when none.
    virtual void readFiles(FormatsCallback callback) = 0;

    // `widget` must outlive the returned object or the object stops by itself when the widget
    // is destroyed.
    virtual std::unique_ptr<DropTarget> createDropTarget(GtkWidget* widget,
                                                         std::vector<std::string> formats,
                                                         DropDelegate delegate) = 0;
    // `payload` is asked when a drag begins; none cancels the drag.
    virtual std::unique_ptr<DragSource> createDragSource(
        GtkWidget* widget, std::function<std::optional<DragPayload>()> payload,
        DropOperation operation = DropOperation::copy) = 0;
};

}  // namespace kestrova::platform
