/*
 * Supplies the stylesheet, the tinted message box and the header row that account pages are built
 * from. The look travels as CSS class names: ensureAccountStyles() registers the rules for the
 * default screen, and a widget picks them up by adding a class such as account-notice. NoticeBox
 * installs the sheet itself and turns its tone into a class through toneClass(), so the names
 * returned there and the selectors in the sheet must stay in step.
 */
#include "features/cloud_sync/account/widgets/account_styles.h"

#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

namespace kestrova::cloud_account {
namespace {

// There is no default branch, so a compiler with switch warnings can point out a tone added
// without a class. info leaves the switch and shares the final return with any value outside the
// enum.
const char* toneClass(NoticeTone tone) {
    switch (tone) {
        case NoticeTone::success:
            return "account-success";
        case NoticeTone::error:
            return "account-error";
        case NoticeTone::warning:
            return "account-warning";
        case NoticeTone::offer:
            return "account-offer";
        case NoticeTone::info:
            break;
    }
    return "account-info";
}

}  // namespace

// Without a default screen this returns and leaves no mark, so a later call tries again.
void ensureAccountStyles() {
    auto screen = Gdk::Screen::get_default();
    if (!screen || screen->get_data("kestrova-account-css") != nullptr) {
        return;
    }
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(R"(
        .account-notice { border-radius: 10px; padding: 10px 12px; }
        .account-card { border: 1px solid alpha(currentColor, 0.16); border-radius: 14px;
                        padding: 16px 20px; }
        .account-success { background-color: alpha(#2e7d32, 0.14); color: #2e7d32; }
        .account-error { background-color: alpha(#c62828, 0.14); color: #c62828; }
        .account-warning { background-color: alpha(#ef6c00, 0.16); }
        .account-offer { background-color: alpha(#ffb300, 0.18); }
        .account-info { background-color: alpha(#1e88e5, 0.14); }
        .account-error-text { color: #c62828; font-size: 12pt; }
        .account-heading { font-size: 20pt; font-weight: bold; }
        .account-link { color: @theme_selected_bg_color; text-decoration-line: underline; }
        .account-danger { color: #c62828; }
        .account-step-spinner { color: @theme_selected_bg_color; }
        .account-overline { font-size: 9pt; letter-spacing: 2px; font-weight: bold; }
        .account-badge { border-radius: 12px; padding: 12px 14px;
                         background-color: alpha(@kv_secondary_container, 0.6);
                         border: 1px solid alpha(@theme_selected_bg_color, 0.22); }
        .account-avatar { border-radius: 22px; min-width: 44px; min-height: 44px;
                          background-color: alpha(@theme_selected_bg_color, 0.18);
                          color: @theme_selected_bg_color; }
        .account-badge-caption { font-size: 9pt; opacity: 0.7; }
        .account-anodized-content, .account-anodized-content label,
        .account-anodized-content checkbutton { color: #eef1f4; }
    )");
    // Application priority ranks above the theme and below the user's own stylesheet.
    Gtk::StyleContext::add_provider_for_screen(screen, provider,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The screen keeps the provider; the mark says it was installed.
    screen->set_data("kestrova-account-css", provider.get());
}

// The text is set as plain text, not markup, so characters such as & and < appear as given.
NoticeBox::NoticeBox(NoticeTone tone, const std::string& iconName, const std::string& text)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10) {
    ensureAccountStyles();
    get_style_context()->add_class("account-notice");
    get_style_context()->add_class(toneClass(tone));
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(iconName, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    icon->set_valign(Gtk::ALIGN_START);
    pack_start(*icon, Gtk::PACK_SHRINK);
    label_.set_text(text);
    label_.set_line_wrap(true);
    label_.set_xalign(0);
    label_.set_max_width_chars(60);
    pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
    // The box is visible from construction on; an owner that wants it hidden at first must hide it
    // afterwards.
    show_all();
}

// The returned row is managed and has no parent yet: the caller must pack it into a container,
// which then owns it. An empty goBack leaves a button that does nothing.
Gtk::Box& accountPageBar(const std::string& title, std::function<void()> goBack) {
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    bar->set_border_width(8);
    auto* back = Gtk::make_managed<Gtk::Button>();
    back->set_image_from_icon_name("go-previous-symbolic");
    back->set_tooltip_text("Back");
    back->set_relief(Gtk::RELIEF_NONE);
    back->signal_clicked().connect([goBack = std::move(goBack)] {
        if (goBack) {
            goBack();
        }
    });
    bar->pack_start(*back, Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(title);
    label->get_style_context()->add_class("title");
    // The centre widget is centred on the whole row, so the button on the left does not push the
    // title aside.
    bar->set_center_widget(*label);
    return *bar;
}

}  // namespace kestrova::cloud_account
