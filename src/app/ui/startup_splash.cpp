/*
 * Paints the start-up background itself and centres the loader over it. The colours are settled
 * once at construction, before the loader that takes its mark colour from them.
 */
#include "app/ui/startup_splash.h"

#include "design/widgets/kestrova_loader.h"

namespace kestrova::app {

StartupSplash::StartupSplash(std::optional<design::Brightness> brightness)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      colors_(splashColorsFor(brightness)),
      loader_(std::make_unique<design::KestrovaLoader>(kSplashLoaderSize, colors_.mark, true)) {
    set_name("kestrova-startup-splash");
    // Nothing of the application exists yet, its locale included.
    set_direction(Gtk::TEXT_DIR_LTR);
    set_hexpand(true);
    set_vexpand(true);
    set_app_paintable(true);
    loader_->set_halign(Gtk::ALIGN_CENTER);
    loader_->set_valign(Gtk::ALIGN_CENTER);
    loader_->set_hexpand(true);
    loader_->set_vexpand(true);
    pack_start(*loader_, Gtk::PACK_EXPAND_WIDGET);
}

StartupSplash::~StartupSplash() = default;

bool StartupSplash::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The colour is packed with red in bits 16 to 23: 0xFF336699 gives 0.2, 0.4, 0.6, and the top
    // byte is dropped. Painting comes before the base call, which draws the loader on top.
    const design::Argb bg = colors_.background;
    cr->set_source_rgb(((bg >> 16) & 0xFF) / 255.0, ((bg >> 8) & 0xFF) / 255.0,
                       (bg & 0xFF) / 255.0);
    cr->paint();
    return Gtk::Box::on_draw(cr);
}

}  // namespace kestrova::app
