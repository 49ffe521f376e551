// The picture the user chose for the theme, behind every full screen: the screens that stand on
// the app's backdrop (the style class "app-gradient-background") show it covering their area at
// its opacity over the theme's backdrop colour, and every AppGradientBackground that was given no
// picture of its own draws it.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/cssprovider.h>
#include <sigc++/signal.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::design {

class ThemePicture {
  public:
    static ThemePicture& instance();

    // The stored picture (none: no picture) and its opacity (clamped to 0..1). The bytes are
    // written to `file` for the style sheet; bytes that do not decode count as no picture.
    void set(const std::optional<std::vector<std::uint8_t>>& bytes, double opacity,
             const std::filesystem::path& file);
    Glib::RefPtr<Gdk::Pixbuf> picture() const { return picture_; }
    double opacity() const { return opacity_; }
    sigc::signal<void()>& signalChanged() { return changed_; }

  private:
    ThemePicture() = default;
    void installStyle(const std::optional<std::filesystem::path>& file);

    std::optional<std::vector<std::uint8_t>> bytes_;
    Glib::RefPtr<Gdk::Pixbuf> picture_;
    double opacity_ = 0.3;
    Glib::RefPtr<Gtk::CssProvider> style_;
    sigc::signal<void()> changed_;
};

// The style rule that lays the picture at `file` under the theme's backdrop colour, so the
// picture shows at `opacity`.
std::string themePictureCss(const std::filesystem::path& file, double opacity);

}  // namespace kestrova::design
