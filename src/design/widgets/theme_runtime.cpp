#include "design/widgets/theme_runtime.h"

#include <glibmm/main.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "core/log/debug_log.h"
#include "design/chrome/pointer_modality.h"
#include "design/theme/theme_css.h"

namespace kestrova::design {

ThemeRuntime& ThemeRuntime::instance() {
    static ThemeRuntime runtime;
    return runtime;
}

ThemeRuntime::ThemeRuntime()
    : from_(buildAppThemeData(AppThemeMode::softDark)), target_(from_), drawn_(from_) {}

void ThemeRuntime::apply(AppThemeMode mode, bool animate) {
    AppThemeData next = buildAppThemeData(mode);
    auto screen = Gdk::Screen::get_default();
    auto& provider = providers_[mode];
    if (!provider) {
        provider = Gtk::CssProvider::create();
        try {
            provider->load_from_data(themeCss(next));
        } catch (const Glib::Error& e) {
            debugLog("Theme CSS not loaded: " + std::string(e.what()), "THEME");
        }
    }
    if (screen && installed_ != provider) {
        if (installed_) {
            Gtk::StyleContext::remove_provider_for_screen(screen, installed_);
        }
        Gtk::StyleContext::add_provider_for_screen(screen, provider, kThemeCssPriority);
        installed_ = provider;
    }
    if (next == target_ && !tick_.connected()) {
        return;
    }
    from_ = drawn_;
    target_ = std::move(next);
    tick_.disconnect();
    if (!animate || reducedMotion()) {
        drawn_ = target_;
        changed_.emit();
        return;
    }
    startMicros_ = g_get_monotonic_time();
    // 16 ms steps: the transition is short and drawn views redraw from their own frame clocks.
    tick_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &ThemeRuntime::onTick), 16);
    onTick();
}

bool ThemeRuntime::onTick() {
    const double t =
        std::clamp((g_get_monotonic_time() - startMicros_) / 1e6 / kTransitionSeconds, 0.0, 1.0);
    drawn_ = t >= 1.0 ? target_ : lerpThemeColors(from_, target_, t);
    changed_.emit();
    return t < 1.0;
}

bool ThemeRuntime::reducedMotion() {
    auto settings = Gtk::Settings::get_default();
    if (!settings) {
        return false;
    }
    return !settings->property_gtk_enable_animations().get_value();
}

AppDensity ThemeRuntime::densityOf(const Gtk::Widget& widget) {
    const Gtk::Widget* top = widget.get_toplevel();
    if (top == nullptr || !top->get_is_toplevel()) {
        return AppDensity::pointer;
    }
    return resolveDensity(PointerModality::instance().isTouch(), top->get_allocated_width(),
                          top->get_allocated_height());
}

}  // namespace kestrova::design
