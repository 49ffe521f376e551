// A screen's own CSS keeps winning over the theme's after the theme changes: switching from dark
// back to light once painted the composer's transparent field with the theme's text-view fill.
#include <gtest/gtest.h>

#include <gtkmm/cssprovider.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include "design/widgets/theme_runtime.h"
#include "gallery_support.h"

namespace kestrova::design {
namespace {

Gdk::RGBA backgroundOf(Gtk::Widget& widget) {
    auto context = widget.get_style_context();
    GValue value = G_VALUE_INIT;
    gtk_style_context_get_property(context->gobj(), "background-color", GTK_STATE_FLAG_NORMAL,
                                   &value);
    Gdk::RGBA out(static_cast<GdkRGBA*>(g_value_get_boxed(&value)), true);
    g_value_unset(&value);
    return out;
}

TEST(ThemeCssPriority, AScreensOwnRulesOutliveAThemeSwitch) {
    if (!gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    auto& runtime = ThemeRuntime::instance();
    runtime.apply(AppThemeMode::softWhite, false);
    // As the composer does: its own provider, added after the theme at the application level.
    auto css = Gtk::CssProvider::create();
    css->load_from_data(".probe-field, .probe-field text { background-color: rgba(0,0,0,0); }");
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    Gtk::Window window;
    Gtk::TextView field;
    field.get_style_context()->add_class("probe-field");
    window.add(field);
    window.show_all();
    EXPECT_EQ(backgroundOf(field).get_alpha(), 0.0);
    for (const AppThemeMode mode : {AppThemeMode::softDark, AppThemeMode::softWhite}) {
        runtime.apply(mode, false);
        EXPECT_EQ(backgroundOf(field).get_alpha(), 0.0) << toString(mode);
    }
    Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), css);
}

}  // namespace
}  // namespace kestrova::design
