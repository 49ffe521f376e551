#include "design/widgets/theme_picture.h"

#include <gdkmm/pixbufloader.h>
#include <gdkmm/screen.h>
#include <glibmm/convert.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <fstream>

#include <fmt/format.h>

#include "core/log/debug_log.h"

namespace kestrova::design {

ThemePicture& ThemePicture::instance() {
    static ThemePicture picture;
    return picture;
}

std::string themePictureCss(const std::filesystem::path& file, double opacity) {
    // The backdrop colour over the picture at 1 - opacity gives the picture at `opacity`.
    const double veil = 1.0 - std::clamp(opacity, 0.0, 1.0);
    return fmt::format(
        ".app-gradient-background {{ background-color: @kv_scaffold; background-image: "
        "linear-gradient(alpha(@kv_scaffold, {0:.3f}), alpha(@kv_scaffold, {0:.3f})), "
        "url(\"{1}\"); background-size: cover, cover; background-position: center; "
        "background-repeat: no-repeat; }}\n",
        veil, std::string(Glib::filename_to_uri(file.string())));
}

void ThemePicture::set(const std::optional<std::vector<std::uint8_t>>& bytes, double opacity,
                       const std::filesystem::path& file) {
    const double clamped = std::clamp(opacity, 0.0, 1.0);
    if (bytes == bytes_ && clamped == opacity_) {
        return;
    }
    const bool newBytes = bytes != bytes_;
    bytes_ = bytes;
    opacity_ = clamped;
    if (newBytes) {
        picture_.reset();
        if (bytes_ && !bytes_->empty()) {
            try {
                auto loader = Gdk::PixbufLoader::create();
                loader->write(bytes_->data(), bytes_->size());
                loader->close();
                picture_ = loader->get_pixbuf();
                std::ofstream out(file, std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(bytes_->data()),
                          static_cast<std::streamsize>(bytes_->size()));
                if (!out) {
                    debugLog("Theme picture not written", "THEME");
                }
            } catch (const Glib::Error& e) {
                // A picture that does not decode leaves the plain backdrop.
                debugLog("Theme picture not decoded: " + std::string(e.what()), "THEME");
                picture_.reset();
            }
        }
    }
    installStyle(picture_ ? std::optional(file) : std::nullopt);
    changed_.emit();
}

void ThemePicture::installStyle(const std::optional<std::filesystem::path>& file) {
    auto screen = Gdk::Screen::get_default();
    if (!screen) {
        return;
    }
    if (style_) {
        Gtk::StyleContext::remove_provider_for_screen(screen, style_);
        style_.reset();
    }
    if (!file) {
        return;
    }
    style_ = Gtk::CssProvider::create();
    try {
        style_->load_from_data(themePictureCss(*file, opacity_));
    } catch (const Glib::Error& e) {
        debugLog("Theme picture style not loaded: " + std::string(e.what()), "THEME");
        style_.reset();
        return;
    }
    // Above the theme's own rules, which give these screens no background of their own.
    Gtk::StyleContext::add_provider_for_screen(screen, style_,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

}  // namespace kestrova::design
