/*
 * Builds the shared widgets of the hub's pages and the style sheet they draw on. HubPage supplies
 * the title bar and a scrolling body, HubSection stacks rows in a card, and ActionDetailScreen
 * fills a page's body using tintedBox and accentButton. The looks come from style classes: one for
 * the kind of widget, joined by one for the accent from accentClass. Inner widgets are managed by
 * the container they are packed in, so a returned reference is valid only while that container
 * keeps the widget.
 */
#include "features/settings_screen/data_hub/ui/hub_widgets.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

namespace kestrova::settings_data {
namespace {

// The names must match the classes in kCss. HubAccent::none gives null, which callers test for
// before adding a class.
const char* accentClass(HubAccent accent) {
    switch (accent) {
        case HubAccent::orange:
            return "hub-orange";
        case HubAccent::red:
            return "hub-red";
        case HubAccent::green:
            return "hub-green";
        case HubAccent::none:
            break;
    }
    return nullptr;
}

// An accent class means something different on each kind of widget: hub-red colours the text of a
// label, gives a hub-tint box a faint fill and border, and paints a hub-fill button solid with
// white text. The neutral borders and fills are mixed from currentColor, so they follow the
// theme's text colour, light or dark.
constexpr const char* kCss = R"(
.hub-section-card { border-radius: 14px; border: 1px solid alpha(currentColor, 0.12);
  background-color: alpha(currentColor, 0.04); }
.hub-row { padding: 10px 12px; border-radius: 0; }
.hub-row-title { font-weight: bold; }
.hub-section-title { font-weight: bold; font-size: smaller; opacity: 0.7; }
label.hub-orange, image.hub-orange { color: #e67e22; }
label.hub-red, image.hub-red { color: #d93a3a; }
label.hub-green, image.hub-green { color: #2e9d57; }
.hub-tint { border-radius: 10px; padding: 10px 12px; }
.hub-tint.hub-red { background-color: alpha(#d93a3a, 0.12); border: 1px solid alpha(#d93a3a, 0.35); color: #d93a3a; }
.hub-tint.hub-orange { background-color: alpha(#e67e22, 0.12); border: 1px solid alpha(#e67e22, 0.35); color: #c0650f; }
.hub-tint.hub-green { background-color: alpha(#2e9d57, 0.12); border: 1px solid alpha(#2e9d57, 0.35); }
button.hub-fill { color: white; font-weight: 600; background-image: none; border: none;
  padding: 8px 14px; border-radius: 10px; }
button.hub-fill.hub-red { background-color: #d93a3a; }
button.hub-fill.hub-orange { background-color: #e67e22; }
button.hub-fill.hub-green { background-color: #2e9d57; }
button.hub-fill image, button.hub-fill label { color: white; }
.hub-panel { border-radius: 16px; padding: 16px; border: 1px solid alpha(currentColor, 0.12);
  background-color: alpha(currentColor, 0.04); }
.hub-title { font-weight: bold; font-size: larger; }
.hub-bar { min-height: 6px; border-radius: 3px; }
)";

}  // namespace

// Called by each page and section constructor; calls after the first return at once. It needs the
// default screen, so GTK must be initialised before the first hub widget is built.
void ensureHubStyles() {
    static bool installed = false;  // one provider for the screen, like the app's other sheets
    if (installed) {
        return;
    }
    installed = true;
    auto css = Gtk::CssProvider::create();
    css->load_from_data(kCss);
    // The provider covers the whole screen, not just the hub, so a rule without a hub- class would
    // restyle the rest of the app. Application priority puts these rules above the theme's.
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Derived pages add their content through body(). onBack is called without a test for empty,
// unlike the callbacks of rows and action buttons, so a callable must be passed.
HubPage::HubPage(const std::string& title, std::function<void()> onBack)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), title_(title) {
    ensureHubStyles();
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    bar->set_border_width(8);
    back_.set_image_from_icon_name("go-previous-symbolic");
    back_.set_tooltip_text("Back");
    back_.set_relief(Gtk::RELIEF_NONE);
    back_.signal_clicked().connect([onBack = std::move(onBack)] { onBack(); });
    bar->pack_start(back_, Gtk::PACK_SHRINK);
    auto* heading = Gtk::make_managed<Gtk::Label>(title);
    heading->get_style_context()->add_class("hub-title");
    // As the centre widget the title is centred on the bar itself, not on the space left beside
    // the back button.
    bar->set_center_widget(*heading);
    pack_start(*bar, Gtk::PACK_SHRINK);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    // No sideways scrolling: long texts have to wrap, which is why the labels in the body turn
    // line wrap on.
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_vexpand(true);
    // At most 720 wide and centred: a wider column than that is hard to read.
    auto* clamp = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    body_.set_border_width(16);
    body_.set_size_request(300, -1);
    body_.set_hexpand(true);
    body_.set_halign(Gtk::ALIGN_FILL);
    // Centring keeps the clamp from being stretched over the full width, while the body inside it
    // expands to fill the clamp.
    clamp->set_halign(Gtk::ALIGN_CENTER);
    clamp->pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
    scroll->add(*clamp);
    // The width request follows the scroller: at 500 px the clamp asks for 500, at 1200 px for
    // 720, and centring shares out what is left. The raw pointer holds because the clamp sits
    // inside the scroller that sends the signal.
    scroll->signal_size_allocate().connect(
        [clamp](Gtk::Allocation& a) { clamp->set_size_request(std::min(720, a.get_width()), -1); });
    pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
}

// Rows go into card_, below the title, so the border encloses the rows alone.
HubSection::HubSection(const std::string& title) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6) {
    ensureHubStyles();
    auto* label = Gtk::make_managed<Gtk::Label>(title);
    label->set_xalign(0);
    label->get_style_context()->add_class("hub-section-title");
    pack_start(*label, Gtk::PACK_SHRINK);
    card_.get_style_context()->add_class("hub-section-card");
    pack_start(card_, Gtk::PACK_SHRINK);
}

// Rows appear in the order they are added. An empty subtitle leaves its label out, and an empty
// onPressed gives a row that can be clicked but does nothing.
Gtk::Button& HubSection::addRow(const std::string& iconName, const std::string& title,
                                const std::string& subtitle, HubAccent accent,
                                std::function<void()> onPressed) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_relief(Gtk::RELIEF_NONE);
    button->get_style_context()->add_class("hub-row");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(iconName, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* t = Gtk::make_managed<Gtk::Label>(title);
    t->set_xalign(0);
    t->get_style_context()->add_class("hub-row-title");
    // Icon and title take the accent; the subtitle stays dim. With HubAccent::none both keep the
    // theme's colour.
    if (const char* c = accentClass(accent)) {
        t->get_style_context()->add_class(c);
        icon->get_style_context()->add_class(c);
    }
    texts->pack_start(*t, Gtk::PACK_SHRINK);
    if (!subtitle.empty()) {
        auto* s = Gtk::make_managed<Gtk::Label>(subtitle);
        s->set_xalign(0);
        s->set_line_wrap(true);
        s->get_style_context()->add_class("dim-label");
        texts->pack_start(*s, Gtk::PACK_SHRINK);
    }
    auto* chevron = Gtk::make_managed<Gtk::Image>();
    chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_MENU);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    // The texts take the spare width, which holds the chevron at the row's far end whatever the
    // title's length.
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    row->pack_end(*chevron, Gtk::PACK_SHRINK);
    button->add(*row);
    button->signal_clicked().connect([onPressed = std::move(onPressed)] {
        if (onPressed) {
            onPressed();
        }
    });
    card_.pack_start(*button, Gtk::PACK_SHRINK);
    return *button;
}

// With HubAccent::none the box keeps its padding and rounding but gets no tint.
Gtk::Box& tintedBox(Gtk::Box& parent, HubAccent accent, const std::string& text,
                    const std::string& iconName) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    box->get_style_context()->add_class("hub-tint");
    if (const char* c = accentClass(accent)) {
        box->get_style_context()->add_class(c);
    }
    if (!iconName.empty()) {
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name(iconName, Gtk::ICON_SIZE_BUTTON);
        // Keeps the icon beside the first line when the text wraps over several.
        icon->set_valign(Gtk::ALIGN_START);
        box->pack_start(*icon, Gtk::PACK_SHRINK);
    }
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    // Limits the width the label asks for, so a long warning wraps rather than widening the page.
    label->set_max_width_chars(60);
    box->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    parent.pack_start(*box, Gtk::PACK_SHRINK);
    return *box;
}

// hub-fill makes the text white and the accent class supplies the background, so pass an accent
// other than none. The click handler is left to the caller.
Gtk::Button& accentButton(Gtk::Box& parent, HubAccent accent, const std::string& iconName,
                          const std::string& label) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(iconName, Gtk::ICON_SIZE_BUTTON);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    row->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
    button->add(*row);
    button->set_halign(Gtk::ALIGN_START);
    button->get_style_context()->add_class("hub-fill");
    if (const char* c = accentClass(accent)) {
        button->get_style_context()->add_class(c);
    }
    parent.pack_start(*button, Gtk::PACK_SHRINK);
    return *button;
}

// The Spec is taken by value, so its action can be moved into the button's handler; its icon name
// serves both the heading and the button.
ActionDetailScreen::ActionDetailScreen(Spec spec, std::function<void()> onBack)
    : HubPage(spec.title, std::move(onBack)) {
    auto* panel = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    panel->get_style_context()->add_class("hub-panel");
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(spec.iconName, Gtk::ICON_SIZE_DND);
    icon->set_pixel_size(30);
    if (const char* c = accentClass(spec.accent)) {
        icon->get_style_context()->add_class(c);
    }
    auto* headings = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    // With no heading the panel repeats the bar's title.
    auto* title = Gtk::make_managed<Gtk::Label>(spec.heading.empty() ? spec.title : spec.heading);
    title->set_xalign(0);
    title->get_style_context()->add_class("hub-title");
    headings->pack_start(*title, Gtk::PACK_SHRINK);
    if (!spec.subheading.empty()) {
        auto* sub = Gtk::make_managed<Gtk::Label>(spec.subheading);
        sub->set_xalign(0);
        sub->set_line_wrap(true);
        sub->get_style_context()->add_class("dim-label");
        headings->pack_start(*sub, Gtk::PACK_SHRINK);
    }
    head->pack_start(*icon, Gtk::PACK_SHRINK);
    head->pack_start(*headings, Gtk::PACK_EXPAND_WIDGET);
    panel->pack_start(*head, Gtk::PACK_SHRINK);
    // The line divides the heading block from the description, and is drawn only when that block
    // has a second line.
    if (!spec.subheading.empty()) {
        panel->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    }
    auto* description = Gtk::make_managed<Gtk::Label>(spec.description);
    description->set_xalign(0);
    description->set_line_wrap(true);
    panel->pack_start(*description, Gtk::PACK_SHRINK);
    // Built whatever the warning holds, so a Spec without a warning text would show an empty
    // tinted box.
    tintedBox(*panel, spec.accent, spec.warning, spec.warningIcon);
    // The panel owns the button; button_ is set before the constructor ends, so actionButton() can
    // dereference it without a test.
    button_ = &accentButton(*panel, spec.accent, spec.iconName, spec.buttonLabel);
    button_->signal_clicked().connect([action = std::move(spec.action)] {
        if (action) {
            action();
        }
    });
    // Nothing here shows the widgets, in contrast to ExportNotesScreen, so whoever places this
    // page must show it along with its children.
    body().pack_start(*panel, Gtk::PACK_SHRINK);
}

}  // namespace kestrova::settings_data
