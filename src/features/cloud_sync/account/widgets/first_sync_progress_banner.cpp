/*
 * Follows the sync indicator and slides a progress card in or out to match. Each change runs
 * refresh, which derives the texts afresh and picks one of three looks: hidden, a bar at a known
 * fraction, or a bar pulsed by a timer.
 */
#include "features/cloud_sync/account/widgets/first_sync_progress_banner.h"

#include <glibmm/main.h>

#include "features/cloud_sync/account/sync_progress_texts.h"
#include "features/cloud_sync/account/widgets/account_styles.h"

namespace kestrova::cloud_account {

FirstSyncProgressBanner::FirstSyncProgressBanner(ProviderContainer& container)
    : container_(container) {
    ensureAccountStyles();
    set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_UP);
    set_transition_duration(320);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_END);
    set_margin_bottom(16);
    // On the design system's anodised surface, like the terms dialog.
    card_.get_style_context()->add_class("account-anodized-content");
    card_.set_border_width(16);
    card_.set_size_request(360, -1);
    first_.set_xalign(0);
    first_.set_line_wrap(true);
    second_.set_xalign(0);
    second_.set_line_wrap(true);
    card_.pack_start(first_, Gtk::PACK_SHRINK);
    card_.pack_start(second_, Gtk::PACK_SHRINK);
    bar_.set_size_request(-1, 3);
    card_.pack_start(bar_, Gtk::PACK_SHRINK);
    surface_.add(card_);
    add(surface_);
    show_all();
    subscription_ = container_.listen(cloud_sync::syncIndicatorProvider,
                                      [this](const cloud_sync::SyncIndicatorState&) { refresh(); });
    // Shows the state that already holds now, without waiting for the next change.
    refresh();
}

FirstSyncProgressBanner::~FirstSyncProgressBanner() {
    // The timer and the listener both capture `this`, so both must end before the members they
    // touch are gone.
    pulse_.disconnect();
    subscription_.close();
}

void FirstSyncProgressBanner::refresh() {
    const auto texts = firstSyncBannerTexts(container_.read(cloud_sync::syncIndicatorProvider));
    set_reveal_child(texts.has_value());
    // No texts means nothing to show. The labels keep their last words, so the card does not go
    // blank as it slides away.
    if (!texts) {
        pulse_.disconnect();
        return;
    }
    // Escaped because this label takes markup: a "&" or "<" in the text would otherwise break it.
    first_.set_markup("<b>" + Glib::Markup::escape_text(texts->firstLine) + "</b>");
    second_.set_text(texts->secondLine);
    card_.set_tooltip_text(texts->firstLine + ". " + texts->secondLine);
    if (texts->fraction) {
        pulse_.disconnect();
        bar_.set_fraction(*texts->fraction);
    } else if (!pulse_.connected()) {
        // Started only when no timer runs, so repeated changes without a fraction do not stack
        // timers and speed up the bar. Returning true repeats the pulse every 120 ms until it is
        // disconnected.
        pulse_ = Glib::signal_timeout().connect(
            [this] {
                bar_.pulse();
                return true;
            },
            120);
    }
}

}  // namespace kestrova::cloud_account
