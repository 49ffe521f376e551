// The view on screen while start-up runs: the ink surface of the desktop's brightness with the
// application's mark drawn full in the middle. Nothing of the application exists yet, so it takes
// its colours straight from the ink tokens, not from the theme.
#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <optional>

#include "app/startup/startup_screen_rules.h"
#include "design/color_scheme.h"

namespace kestrova::design {
class KestrovaLoader;
}  // namespace kestrova::design

namespace kestrova::app {

class StartupSplash : public Gtk::Box {
  public:
    // `brightness` absent: light.
    explicit StartupSplash(std::optional<design::Brightness> brightness);
    ~StartupSplash() override;

    const SplashColors& colors() const noexcept { return colors_; }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    SplashColors colors_;
    std::unique_ptr<design::KestrovaLoader> loader_;
};

}  // namespace kestrova::app
