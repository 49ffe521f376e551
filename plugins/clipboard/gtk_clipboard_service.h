// The clipboard service over the toolkit's CLIPBOARD selection, and the factory of drop targets
// and drag sources. Writes and reads run on the main loop; reads use the toolkit's asynchronous
// requests, so a slow owner never blocks the UI.
#pragma once

#include "engine/plugins/clipboard.h"

#include <gtk/gtk.h>

namespace kestrova::platform::plugin {

class GtkClipboardService final : public Clipboard {
  public:
    // `selection` is the selection to use; tests may pass a private one.
    explicit GtkClipboardService(GdkAtom selection = GDK_SELECTION_CLIPBOARD);

    void write(ClipboardContent content, StatusCallback callback) override;
    void writeText(std::string text, StatusCallback callback) override;
    void writeHtml(std::string html, std::string plainText, StatusCallback callback) override;
    void writeImage(EncodedImage image, StatusCallback callback) override;

    void availableFormats(FormatsCallback callback) override;
    void readText(TextCallback callback) override;
    void readHtml(TextCallback callback) override;
    void readImage(BytesCallback callback) override;
    void readFormat(std::string format, BytesCallback callback) override;
    void readFiles(FormatsCallback callback) override;

    std::unique_ptr<DropTarget> createDropTarget(GtkWidget* widget,
                                                 std::vector<std::string> formats,
                                                 DropDelegate delegate) override;
    std::unique_ptr<DragSource> createDragSource(
        GtkWidget* widget, std::function<std::optional<DragPayload>()> payload,
        DropOperation operation) override;

  private:
    GdkAtom selection_;
};

// The toolkit's action for an operation (0 for none).
GdkDragAction dragActionFor(DropOperation operation);

}  // namespace kestrova::platform::plugin
