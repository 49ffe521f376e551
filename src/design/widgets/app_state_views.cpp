/*
 * Builds two centred placeholders, a padded loader and an error column, and keeps the error column
 * in step with the theme. The error constructor packs and shows its widgets, settles whether the
 * details label is visible, styles everything once, and then subscribes so that a theme change
 * runs the same restyle. The subscription ends with the widget.
 */
#include "design/widgets/app_state_views.h"

#include <gtkmm/stylecontext.h>

#include "design/widgets/theme_runtime.h"
#include "design/widgets/view_styling.h"

namespace kestrova::design {

AppLoadingState::AppLoadingState() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    loader_.set_margin_start(24);
    loader_.set_margin_end(24);
    loader_.set_margin_top(24);
    loader_.set_margin_bottom(24);
    loader_.set_halign(Gtk::ALIGN_CENTER);
    loader_.set_valign(Gtk::ALIGN_CENTER);
    pack_start(loader_, Gtk::PACK_EXPAND_WIDGET);
    loader_.show();
}

AppErrorState::AppErrorState(std::string message, std::optional<std::string> details,
                             std::function<void()> onRetry, std::string retryLabel)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), onRetry_(std::move(onRetry)) {
    column_.set_halign(Gtk::ALIGN_CENTER);
    column_.set_valign(Gtk::ALIGN_CENTER);
    message_.set_text(message);
    message_.set_justify(Gtk::JUSTIFY_CENTER);
    message_.set_line_wrap(true);
    details_.set_text(details.value_or(""));
    details_.set_justify(Gtk::JUSTIFY_CENTER);
    details_.set_line_wrap(true);
    retry_.set_label(retryLabel);
    retry_.set_halign(Gtk::ALIGN_CENTER);
    retry_.set_margin_top(6);
    retry_.get_style_context()->add_class("tonal");
    retry_.signal_clicked().connect([this] {
        if (onRetry_) {
            onRetry_();
        }
    });
    column_.pack_start(icon_, Gtk::PACK_SHRINK);
    column_.pack_start(message_, Gtk::PACK_SHRINK);
    column_.pack_start(details_, Gtk::PACK_SHRINK);
    column_.pack_start(retry_, Gtk::PACK_SHRINK);
    pack_start(column_, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
    // show_all_children has just shown the label, so its visibility is settled afterwards. The
    // no-show-all flag keeps a later show_all on a parent from revealing absent details; an empty
    // string passed in still counts as present.
    details_.set_no_show_all(true);
    details_.set_visible(details.has_value());
    restyle();
    themeConnection_ =
        design::ThemeRuntime::instance().signalChanged().connect([this] { restyle(); });
}

AppErrorState::~AppErrorState() {
    // The handler captures a bare this, which sigc++ cannot track, so without the disconnect a
    // later theme change would call restyle on a destroyed widget.
    themeConnection_.disconnect();
}

void AppErrorState::restyle() {
    const auto& scheme = design::ThemeRuntime::instance().drawn().scheme;
    setTintedIcon(icon_, "emblem-important-symbolic", 48, design::withOpacity(scheme.error, 0.8));
    applyLook(message_, lookOf(design::TextRole::titleMedium, scheme.onSurface));
    // Dimmer than the message, in the smaller body style.
    applyLook(details_, lookOf(design::TextRole::bodyMedium,
                               design::withOpacity(scheme.onSurfaceVariantOrOnSurface(), 0.72)));
}

}  // namespace kestrova::design
