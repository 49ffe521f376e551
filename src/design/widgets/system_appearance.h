// The desktop's light or dark preference: a GTK_THEME whose variant is ":dark" (an explicit
// choice for this process), else the settings portal's org.freedesktop.appearance color-scheme,
// falling back to GSettings (org.gnome.desktop.interface color-scheme) and then to GTK's own
// dark-theme settings. The portal and GSettings are followed live.
#pragma once

#include <giomm/dbusconnection.h>
#include <giomm/settings.h>
#include <sigc++/signal.h>

#include <memory>
#include <optional>

#include "design/color_scheme.h"

namespace kestrova::design {

class SystemAppearance {
  public:
    SystemAppearance();
    ~SystemAppearance();
    SystemAppearance(const SystemAppearance&) = delete;
    SystemAppearance& operator=(const SystemAppearance&) = delete;

    // The last known brightness; light when nothing says otherwise.
    Brightness brightness() const noexcept { return brightness_; }
    // Whether any source answered (the family picker treats "no answer" as light).
    bool known() const noexcept { return known_; }
    sigc::signal<void(Brightness)>& signalChanged() { return changed_; }

    // Portal values: 1 prefers dark, 2 prefers light, anything else no preference.
    static std::optional<Brightness> fromPortalValue(guint32 value);
    // GSettings values: "prefer-dark", "prefer-light", "default".
    static std::optional<Brightness> fromGSettingsValue(const Glib::ustring& value);
    // GTK_THEME values: "Adwaita:dark" prefers dark; a name without that variant says nothing.
    static std::optional<Brightness> fromGtkThemeValue(const char* value);

  private:
    void readPortal();
    void useFallback();
    void set(std::optional<Brightness> brightness);

    Glib::RefPtr<Gio::DBus::Connection> bus_;
    // Expires with this object, so a late portal answer finds it gone.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    guint subscription_ = 0;
    Glib::RefPtr<Gio::Settings> gsettings_;
    bool portalAnswered_ = false;
    bool known_ = false;
    Brightness brightness_ = Brightness::light;
    sigc::signal<void(Brightness)> changed_;
};

}  // namespace kestrova::design
