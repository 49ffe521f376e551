// Start-up wiring of the theme: read the snapshot before the first frame, keep the theme state
// and the desktop's appearance, and install the shown theme whenever either changes. The host
// view is the root of the interface: it names the window and holds the application frame.
#pragma once

#include <gtkmm/box.h>

#include <memory>

#include "design/chrome/pointer_modality.h"
#include "design/density.h"
#include "design/theme/theme_preferences.h"
#include "design/widgets/system_appearance.h"

namespace kestrova::design {

class ThemeSession {
  public:
    // Reads the snapshot from `store` (may be null), installs the first theme at once (no
    // animation) and schedules the persisted loads for the next turn of the main loop.
    ThemeSession(std::shared_ptr<PreferencesStore> store, ThemeSettingsPort& settings);
    ~ThemeSession();
    ThemeSession(const ThemeSession&) = delete;
    ThemeSession& operator=(const ThemeSession&) = delete;

    ThemeState& state() { return state_; }
    SystemAppearance& appearance() { return appearance_; }
    // The mode on screen now.
    AppThemeMode shownMode() const;

  private:
    void refresh(bool animate);

    ThemeState state_;
    SystemAppearance appearance_;
    int listenerId_ = 0;
    sigc::connection appearanceConnection_;
    sigc::connection idle_;
};

// Adds our own SVGs (assets/icons) to the default icon theme's search path, once, so that every
// widget finds "pin-symbolic" and the rest by name. The theme session and the host view call it.
void addAppIconsToTheme();

// The small function the app shell calls once GTK is up and before the first frame.
std::unique_ptr<ThemeSession> startThemeSession(std::shared_ptr<PreferencesStore> store,
                                                ThemeSettingsPort& settings);

// The root of the interface and the window's density host: it names the window, holds the
// application frame, feeds every pointer event of the window to PointerModality, and tells
// dependents when the window's density changes (only then).
class AppHostView : public Gtk::Box {
  public:
    static constexpr const char* kTitle = "Kestrova";
    // `frame` is the application frame that wraps every routed page.
    explicit AppHostView(Gtk::Widget& frame);
    ~AppHostView() override;

    AppDensity density() const noexcept { return density_; }
    sigc::signal<void(AppDensity)>& signalDensityChanged() { return densityChanged_; }

  protected:
    void on_realize() override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

  private:
    bool onWindowEvent(GdkEvent* event);
    void updateDensity();

    AppDensity density_ = AppDensity::pointer;
    int modalityListener_ = 0;
    sigc::connection windowEvents_;
    sigc::signal<void(AppDensity)> densityChanged_;
};

// The device kind of a GDK input source (touchscreen and pen are touch; mouse and touchpad are
// not; anything else leaves the modality alone).
PointerDeviceKind pointerDeviceKindOf(GdkInputSource source);
// Down and hover decide; other events are ignored.
PointerEventKind pointerEventKindOf(GdkEventType type);

}  // namespace kestrova::design
