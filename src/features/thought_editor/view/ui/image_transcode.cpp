/*
 * Decodes the bytes in memory with a gdk-pixbuf loader and encodes the frame as PNG; empty,
 * undecodable or frameless input and a failed encode give no value.
 */
#include "features/thought_editor/view/ui/image_transcode.h"

#include <gdkmm/pixbufloader.h>

namespace kestrova::thought_editor::view {

std::optional<std::vector<std::uint8_t>> transcodeImageToPng(
    const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    try {
        auto loader = Gdk::PixbufLoader::create();
        loader->write(bytes.data(), bytes.size());
        // Tells the loader that no more bytes come; incomplete data can throw here.
        loader->close();
        // An animation gives its first frame here.
        auto frame = loader->get_pixbuf();
        if (!frame) {
            return std::nullopt;
        }
        gchar* buffer = nullptr;
        gsize size = 0;
        frame->save_to_buffer(buffer, size, "png");
        std::vector<std::uint8_t> png(reinterpret_cast<std::uint8_t*>(buffer),
                                      reinterpret_cast<std::uint8_t*>(buffer) + size);
        // save_to_buffer() allocates with GLib, so the buffer is freed with g_free once copied.
        g_free(buffer);
        return png;
    } catch (const Glib::Error&) {
        return std::nullopt;
    }
}

}  // namespace kestrova::thought_editor::view
