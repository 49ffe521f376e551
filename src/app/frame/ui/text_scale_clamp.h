// Keeps the desktop's text scale (GTK's Xft resolution) within 0.85..2.0 for the whole
// application, and follows the desktop when it changes. What the desktop asked for is kept, so
// a later change inside the range is applied as is.
#pragma once

#include <gtkmm/settings.h>

#include <optional>

#include "app/frame/frame_media.h"

namespace kestrova::app {

class TextScaleClamp {
  public:
    // Starts clamping the default screen's settings (nothing without a display).
    TextScaleClamp();
    ~TextScaleClamp();
    TextScaleClamp(const TextScaleClamp&) = delete;
    TextScaleClamp& operator=(const TextScaleClamp&) = delete;

    // The desktop's own factor (none: it sets none) and what every page measures with.
    std::optional<double> platformScale() const { return platform_; }
    FrameMediaInfo mediaInfo() const { return frameMediaInfo(platform_); }

  private:
    void onDpiChanged();

    Glib::RefPtr<Gtk::Settings> settings_;
    sigc::connection connection_;
    std::optional<double> platform_;
    std::optional<int> written_;  // the value this clamp wrote last
    std::optional<int> original_;
};

}  // namespace kestrova::app
