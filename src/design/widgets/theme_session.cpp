#include "design/widgets/theme_session.h"

#include <glibmm/main.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/window.h>

#include "core/prefs/preferences_store.h"
#include "design/icons/app_icon.h"
#include "design/widgets/theme_runtime.h"

namespace kestrova::design {

ThemeSession::ThemeSession(std::shared_ptr<PreferencesStore> store, ThemeSettingsPort& settings)
    : state_(loadThemeStartupSnapshot(store.get()), store, settings) {
    addAppIconsToTheme();
    listenerId_ = state_.addListener([this] { refresh(true); });
    appearanceConnection_ =
        appearance_.signalChanged().connect([this](Brightness) { refresh(true); });
    refresh(false);
    idle_ = Glib::signal_idle().connect([this] {
        state_.loadPersisted();
        return false;
    });
}

ThemeSession::~ThemeSession() {
    idle_.disconnect();
    appearanceConnection_.disconnect();
    state_.removeListener(listenerId_);
}

AppThemeMode ThemeSession::shownMode() const {
    return state_.shownMode(appearance_.brightness());
}

void ThemeSession::refresh(bool animate) {
    ThemeRuntime::instance().apply(shownMode(), animate);
}

std::unique_ptr<ThemeSession> startThemeSession(std::shared_ptr<PreferencesStore> store,
                                                ThemeSettingsPort& settings) {
    return std::make_unique<ThemeSession>(std::move(store), settings);
}

PointerDeviceKind pointerDeviceKindOf(GdkInputSource source) {
    switch (source) {
        case GDK_SOURCE_TOUCHSCREEN:
            return PointerDeviceKind::touch;
        case GDK_SOURCE_PEN:
            return PointerDeviceKind::stylus;
        case GDK_SOURCE_ERASER:
            return PointerDeviceKind::invertedStylus;
        case GDK_SOURCE_MOUSE:
        case GDK_SOURCE_CURSOR:
            return PointerDeviceKind::mouse;
        case GDK_SOURCE_TOUCHPAD:
        case GDK_SOURCE_TRACKPOINT:
            return PointerDeviceKind::trackpad;
        default:
            return PointerDeviceKind::unknown;
    }
}

PointerEventKind pointerEventKindOf(GdkEventType type) {
    switch (type) {
        case GDK_BUTTON_PRESS:
        case GDK_TOUCH_BEGIN:
            return PointerEventKind::down;
        case GDK_MOTION_NOTIFY:
        case GDK_ENTER_NOTIFY:
            return PointerEventKind::hover;
        case GDK_BUTTON_RELEASE:
        case GDK_TOUCH_END:
            return PointerEventKind::up;
        case GDK_SCROLL:
            return PointerEventKind::scroll;
        default:
            return PointerEventKind::other;
    }
}

void addAppIconsToTheme() {
    auto theme = Gtk::IconTheme::get_default();
    if (!theme) {
        return;
    }
    const std::string dir = appIconDir();
    for (const auto& path : theme->get_search_path()) {
        if (path == dir) {
            return;
        }
    }
    theme->append_search_path(dir);
}

AppHostView::AppHostView(Gtk::Widget& frame) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    addAppIconsToTheme();
    pack_start(frame, Gtk::PACK_EXPAND_WIDGET);
    // The modality does not change the density, but dependents rebuild when it changes.
    modalityListener_ = PointerModality::instance().addListener([this](bool) {
        densityChanged_.emit(density_);
        queue_resize();
    });
}

AppHostView::~AppHostView() {
    windowEvents_.disconnect();
    PointerModality::instance().removeListener(modalityListener_);
}

void AppHostView::on_realize() {
    Gtk::Box::on_realize();
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
        window->set_title(kTitle);
        window->add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::TOUCH_MASK |
                           Gdk::ENTER_NOTIFY_MASK);
        windowEvents_.disconnect();
        windowEvents_ = window->signal_event().connect(
            sigc::mem_fun(*this, &AppHostView::onWindowEvent), /*after=*/false);
    }
    updateDensity();
}

bool AppHostView::onWindowEvent(GdkEvent* event) {
    const PointerEventKind kind = pointerEventKindOf(event->type);
    if (kind == PointerEventKind::down || kind == PointerEventKind::hover) {
        if (GdkDevice* device = gdk_event_get_source_device(event)) {
            PointerModality::instance().handleEvent(
                kind, pointerDeviceKindOf(gdk_device_get_source(device)));
        }
    }
    return false;  // observe only
}

void AppHostView::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    updateDensity();
}

void AppHostView::updateDensity() {
    const AppDensity next = ThemeRuntime::densityOf(*this);
    if (next != density_) {
        density_ = next;
        densityChanged_.emit(next);
        // Sizes read the density when they are measured: measure again.
        Glib::signal_idle().connect_once(sigc::mem_fun(*this, &AppHostView::queue_resize));
    }
}

}  // namespace kestrova::design
