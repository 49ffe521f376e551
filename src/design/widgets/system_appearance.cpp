/*
 * Works out whether the desktop asks for dark or light and reports changes. A GTK_THEME that
 * forces dark settles it at once; otherwise GSettings or GTK's own settings give a first answer,
 * and the desktop portal is then watched and asked asynchronously. Once the portal has given a
 * usable value, portalAnswered_ makes later GSettings changes go unheeded. All sources end in set,
 * which emits only when the brightness differs.
 */
#include "design/widgets/system_appearance.h"

#include <giomm/settingsschemasource.h>
#include <gtkmm/settings.h>

#include <cstdlib>
#include <string_view>

#include "core/log/debug_log.h"

namespace kestrova::design {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";

// The portal wraps the value in one or two variants depending on the method.
std::optional<guint32> unwrapUint(Glib::VariantBase value) {
    // Peels off however many variant layers there are, so a uint32 boxed once or twice gives the
    // same number. Another type inside gives nullopt.
    while (value && value.is_of_type(Glib::VariantType("v"))) {
        Glib::Variant<Glib::VariantBase> boxed;
        boxed = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::VariantBase>>(value);
        value = boxed.get();
    }
    if (value && value.is_of_type(Glib::VARIANT_TYPE_UINT32)) {
        return Glib::VariantBase::cast_dynamic<Glib::Variant<guint32>>(value).get();
    }
    return std::nullopt;
}

}  // namespace

// Values other than 1 and 2, such as 0, mean no preference. Both callers turn that into light, so
// a portal without a preference still counts as an answer.
std::optional<Brightness> SystemAppearance::fromPortalValue(guint32 value) {
    if (value == 1) {
        return Brightness::dark;
    }
    if (value == 2) {
        return Brightness::light;
    }
    return std::nullopt;
}

// Other strings, such as "default", give nullopt, which set shows as light without marking the
// brightness as known.
std::optional<Brightness> SystemAppearance::fromGSettingsValue(const Glib::ustring& value) {
    if (value == "prefer-dark") {
        return Brightness::dark;
    }
    if (value == "prefer-light") {
        return Brightness::light;
    }
    return std::nullopt;
}

// Only the exact text after the last colon counts: "Adwaita:dark" is dark, while "Adwaita-dark"
// and "Adwaita:light" give nullopt. An unset variable arrives as null.
std::optional<Brightness> SystemAppearance::fromGtkThemeValue(const char* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    const std::string_view theme(value);
    const auto colon = theme.rfind(':');
    if (colon != std::string_view::npos && theme.substr(colon + 1) == "dark") {
        return Brightness::dark;
    }
    return std::nullopt;
}

SystemAppearance::SystemAppearance() {
    // GTK itself draws dark under GTK_THEME=<name>:dark whatever the desktop says, so the app's
    // own colours follow it too.
    if (const auto forced = fromGtkThemeValue(std::getenv("GTK_THEME"))) {
        set(forced);
        // Leaves before any source is connected, so nothing can override the forced theme later.
        return;
    }
    // Runs before the portal is asked, so there is a brightness to use while its answer is pending
    // or if none comes.
    useFallback();
    try {
        bus_ = Gio::DBus::Connection::get_sync(Gio::DBus::BUS_TYPE_SESSION);
    } catch (const Glib::Error& e) {
        debugLog("No session bus for the appearance portal: " + std::string(e.what()), "THEME");
    }
    if (!bus_) {
        return;
    }
    // Subscribes before the first read, so a change made between the two is not missed.
    subscription_ = bus_->signal_subscribe(
        [this](const Glib::RefPtr<Gio::DBus::Connection>&, const Glib::ustring&,
               const Glib::ustring&, const Glib::ustring&, const Glib::ustring&,
               const Glib::VariantContainerBase& parameters) {
            if (parameters.get_n_children() < 3) {
                return;
            }
            Glib::Variant<Glib::ustring> ns, key;
            parameters.get_child(ns, 0);
            parameters.get_child(key, 1);
            // The signal carries namespace, key and value, and reports other settings too; those
            // are dropped here.
            if (ns.get() != kNamespace || key.get() != kKey) {
                return;
            }
            Glib::VariantBase value;
            parameters.get_child(value, 2);
            if (auto v = unwrapUint(value)) {
                portalAnswered_ = true;
                set(fromPortalValue(*v).value_or(Brightness::light));
            }
        },
        kPortalName, kSettingsInterface, "SettingChanged", kPortalPath);
    readPortal();
}

SystemAppearance::~SystemAppearance() {
    if (bus_ && subscription_ != 0) {
        bus_->signal_unsubscribe(subscription_);
    }
}

void SystemAppearance::readPortal() {
    const auto args =
        Glib::VariantContainerBase::create_tuple({Glib::Variant<Glib::ustring>::create(kNamespace),
                                                  Glib::Variant<Glib::ustring>::create(kKey)});
    // The answer may come after this object is gone (a short-lived splash): it then only
    // finishes the call.
    std::weak_ptr<char> alive = alive_;
    // The callback holds its own reference to the connection, because it may need to finish the
    // call after bus_ is gone with this object.
    auto bus = bus_;
    bus_->call(
        kPortalPath, kSettingsInterface, "Read", args,
        [this, alive, bus](const Glib::RefPtr<Gio::AsyncResult>& result) {
            try {
                // Finishing comes before the alive check, so the reply is collected in either
                // case. Past that check members may be used. An error or the 2000 ms timeout
                // throws and leaves the fallback's answer in place.
                const Glib::VariantContainerBase reply = bus->call_finish(result);
                if (alive.expired()) {
                    return;
                }
                Glib::VariantBase value;
                reply.get_child(value, 0);
                if (auto v = unwrapUint(value)) {
                    portalAnswered_ = true;
                    set(fromPortalValue(*v).value_or(Brightness::light));
                }
            } catch (const Glib::Error&) {
                // No portal on this desktop: the GSettings answer stands.
            }
        },
        kPortalName, 2000);
}

void SystemAppearance::useFallback() {
    auto source = Gio::SettingsSchemaSource::get_default();
    // Both schema and key are checked first because GSettings aborts the program when asked for
    // one that is not installed.
    if (source && source->lookup("org.gnome.desktop.interface", true)) {
        auto schema = source->lookup("org.gnome.desktop.interface", true);
        if (schema->has_key("color-scheme")) {
            gsettings_ = Gio::Settings::create("org.gnome.desktop.interface");
            auto read = [this] {
                if (!portalAnswered_) {
                    set(fromGSettingsValue(gsettings_->get_string("color-scheme")));
                }
            };
            gsettings_->signal_changed("color-scheme").connect([read](const Glib::ustring&) {
                read();
            });
            // Must follow the connect: GSettings reports changes to a key only once it has been
            // read with a handler attached.
            read();
            return;
        }
    }
    // Reached only without that schema or key, and read once. A theme name without "dark" proves
    // nothing, so it gives nullopt and not light.
    if (auto settings = Gtk::Settings::get_default()) {
        const bool dark = settings->property_gtk_application_prefer_dark_theme().get_value() ||
                          settings->property_gtk_theme_name().get_value().lowercase().find(
                              "dark") != Glib::ustring::npos;
        set(dark ? std::optional<Brightness>(Brightness::dark) : std::nullopt);
    }
}

// An empty value means light but leaves known_ alone. A first answer of light can set known_
// without a signal, since the brightness itself did not change.
void SystemAppearance::set(std::optional<Brightness> brightness) {
    if (brightness) {
        known_ = true;
    }
    const Brightness next = brightness.value_or(Brightness::light);
    if (next != brightness_) {
        brightness_ = next;
        changed_.emit(next);
    }
}

}  // namespace kestrova::design
