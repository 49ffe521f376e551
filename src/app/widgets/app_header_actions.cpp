/*
 * Builds the header's row of widgets from a plain list of items and keeps it in step with the
 * window size and the environment. Each rebuild reads the environment through a port, asks
 * headerActionItems for the ordered list, turns the entries into widgets and packs them. The
 * toplevel's configure events feed onToplevelConfigured, which updates compact_ and queues a
 * rebuild when the layout flips. Presses leave through the ports, so navigation and sign-in are
 * decided elsewhere. Callbacks that can run after the row is gone hold a weak pointer to alive_
 * and test it first.
 */
#include "app/widgets/app_header_actions.h"

#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/window.h>

#include <cmath>

#include "design/icons/app_icon.h"
#include "design/widgets/theme_runtime.h"
#include "design/widgets/view_styling.h"

namespace kestrova::app {
namespace {

// What tells one section button from another: the section it opens, its icon, and the text used
// both as tooltip and accessible name.
struct SectionLook {
    AppSection section;
    design::AppIcon icon;
    const char* tooltip;
};

// Kinds without a case of their own, homeButton among them, get the Home look, so a result for a
// kind that is no section means nothing until isSectionButton has been asked.
SectionLook sectionLook(HeaderItemKind kind) {
    switch (kind) {
        case HeaderItemKind::tasksButton:
            return {AppSection::todos, design::AppIcon::task, "Tasks"};
        case HeaderItemKind::calendarButton:
            return {AppSection::calendar, design::AppIcon::calendar, "Calendar"};
        case HeaderItemKind::settingsButton:
            return {AppSection::settings, design::AppIcon::settings, "Settings"};
        default:
            return {AppSection::home, design::AppIcon::home, "Home"};
    }
}

bool isSectionButton(HeaderItemKind kind) {
    return kind == HeaderItemKind::homeButton || kind == HeaderItemKind::tasksButton ||
           kind == HeaderItemKind::calendarButton || kind == HeaderItemKind::settingsButton;
}

}  // namespace

// One section button: the current one is dimmed and inert.
class AppHeaderActions::SectionButton : public Gtk::Button {
  public:
    // `current` is fixed for the button's life; a change of section needs a new button, which the
    // row's rebuild makes.
    SectionButton(const SectionLook& look, bool current, const HeaderButtonMetrics& metrics,
                  std::function<void()> onPress)
        : current_(current), onPress_(std::move(onPress)) {
        set_relief(Gtk::RELIEF_NONE);
        set_tooltip_text(look.tooltip);
        get_accessible()->set_name(look.tooltip);
        set_sensitive(!current);
        if (metrics.fixedSize) {
            set_size_request(static_cast<int>(*metrics.fixedSize),
                             static_cast<int>(*metrics.fixedSize));
        }
        if (metrics.zeroPadding) {
            // The compact layout packs its buttons tightly: no padding, no minimum size.
            static const Glib::RefPtr<Gtk::CssProvider> tight = [] {
                // Parsed once, on the first compact button, and then shared by later ones.
                auto css = Gtk::CssProvider::create();
                css->load_from_data("button { padding: 0; min-width: 0; min-height: 0; }");
                return css;
            }();
            get_style_context()->add_provider(tight, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        }
        const auto& theme = design::ThemeRuntime::instance().drawn();
        // A zero app bar colour counts as not set and falls back to the theme's general icon
        // colour.
        const design::Argb headerText = theme.appBar.icons != 0 ? theme.appBar.icons : theme.icon;
        // The current section is dimmed twice: the icon's alpha of 0.35 is multiplied by the
        // widget opacity of 0.45 set below, so roughly 0.16 of an opaque colour remains.
        const design::Argb iconColor =
            current ? design::withOpacity(headerText, kCurrentSectionIconAlpha) : headerText;
        const std::string iconName(design::appIconSource(look.icon).themeName);
        design::setTintedIcon(image_, iconName, static_cast<int>(metrics.iconSize), iconColor);
        add(image_);
        image_.show();
        // A row is built with its current section already dimmed; nothing to animate from.
        set_opacity(current ? kCurrentSectionOpacity : 1.0);
    }
    bool current() const { return current_; }

  protected:
    // An insensitive button gets no pointer clicks; the test of current_ also covers a click
    // emitted from code.
    void on_clicked() override {
        if (!current_ && onPress_) {
            onPress_();
        }
    }

  private:
    bool current_;
    std::function<void()> onPress_;
    Gtk::Image image_;
};

// The first rebuild runs with compact_ false, since the row has no window yet;
// on_hierarchy_changed corrects the layout once it is placed in one. The watch starts after that
// rebuild, and its callback captures `this`, so the subscription must not outlive the row.
AppHeaderActions::AppHeaderActions(AppHeaderActionsConfig config, AppHeaderActionsPorts ports,
                                   Gtk::Widget* extraButton)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2),
      config_(std::move(config)),
      ports_(std::move(ports)),
      extraButton_(extraButton) {
    // The pointer decides, whatever the config said: an extraButton item is therefore listed only
    // when there is a widget to pack.
    config_.hasExtraButton = extraButton_ != nullptr;
    set_hexpand(false);
    set_halign(Gtk::ALIGN_END);
    rebuild();
    if (ports_.watchEnvironment) {
        environmentWatch_ = ports_.watchEnvironment([this] { rebuild(); });
    }
}

// Both sources of callbacks are cut before the widgets go. The screen's button is handed back
// unparented, because the screen owns it; it must still exist at this point, as its parent is read
// here.
AppHeaderActions::~AppHeaderActions() {
    environmentWatch_.close();
    configureConnection_.disconnect();
    if (extraButton_ != nullptr && extraButton_->get_parent() == this) {
        remove(*extraButton_);
    }
}

// Throws the whole row away and builds it anew, so it can be called at any time the row's state
// changes without comparing old and new items. Pointers to earlier item widgets are invalid
// afterwards, except for the screen's own button, which is only taken out and packed again.
void AppHeaderActions::rebuild() {
    if (extraButton_ != nullptr && extraButton_->get_parent() == this) {
        remove(*extraButton_);
    }
    for (auto& w : owned_) {
        remove(*w);
    }
    // Clearing destroys the widgets, which the loop above has already taken out of the box.
    owned_.clear();

    AppHeaderEnvironment env =
        ports_.readEnvironment ? ports_.readEnvironment() : AppHeaderEnvironment{};
    // Overrides whatever the port reported, so the layout follows the row's own window.
    env.compact = compact_;
    items_ = headerActionItems(config_, env);
    for (const HeaderItem& item : items_) {
        // Handled before makeItem and kept out of owned_, or the next rebuild would delete a
        // widget that belongs to the screen.
        if (item.kind == HeaderItemKind::extraButton) {
            pack_start(*extraButton_, Gtk::PACK_SHRINK);
            extraButton_->show();
            continue;
        }
        std::unique_ptr<Gtk::Widget> widget = makeItem(item, env);
        // A missing port or a glyph with nothing to show yields null. The item still stays in
        // items_, so items() can list more entries than the row has widgets.
        if (!widget) {
            continue;
        }
        if (item.kind == HeaderItemKind::syncInvite) {
            widget->set_margin_end(static_cast<int>(syncInviteTrailingSpace(compact_)));
        }
        pack_start(*widget, Gtk::PACK_SHRINK);
        widget->show();
        owned_.push_back(std::move(widget));
    }
}

// Returns a widget the caller owns, or null when the item has nothing to show. Status glyphs,
// badges and the sensitive indicator come from ports; the invitation and section buttons are built
// here.
std::unique_ptr<Gtk::Widget> AppHeaderActions::makeItem(const HeaderItem& item,
                                                        const AppHeaderEnvironment& env) {
    const HeaderButtonMetrics metrics = headerButtonMetrics(env.compact);
    switch (item.kind) {
        case HeaderItemKind::syncProgress:
        case HeaderItemKind::modelDownloads:
        case HeaderItemKind::searchModelDownload:
        case HeaderItemKind::indexingActivity:
            return ports_.statusGlyph ? ports_.statusGlyph(item.kind, env.compact) : nullptr;
        case HeaderItemKind::recapBadges:
            return ports_.recapBadges ? ports_.recapBadges(config_.recapPeriods) : nullptr;
        case HeaderItemKind::sensitiveIndicator:
            return ports_.sensitiveIndicator ? ports_.sensitiveIndicator(metrics) : nullptr;
        case HeaderItemKind::syncInvite: {
            auto button = std::make_unique<Gtk::Button>();
            button->set_relief(Gtk::RELIEF_NONE);
            // A muted cloud that says sync is off; pressing it invites the user to sign in.
            button->set_tooltip_text("Sync is off");
            auto* image = Gtk::make_managed<Gtk::Image>();
            design::setTintedIcon(
                *image, "weather-overcast-symbolic", static_cast<int>(metrics.iconSize),
                design::withOpacity(
                    design::ThemeRuntime::instance().drawn().inkTokens().textPrimary, 0.35));
            button->add(*image);
            image->show();
            // The invitation may answer long after the click, when a rebuild or a closed screen
            // has removed the row. The inner callback must test the weak pointer before it touches
            // get_mapped or ports_, which both go through `this`.
            std::weak_ptr<char> alive = alive_;
            button->signal_clicked().connect([this, alive] {
                if (!ports_.showSyncInvitation) {
                    return;
                }
                ports_.showSyncInvitation([this, alive] {
                    // The sign-in only goes on while the row is still on screen.
                    if (!alive.expired() && get_mapped() && ports_.openNamedRoute) {
                        ports_.openNamedRoute("cloud-auth");
                    }
                });
            });
            return button;
        }
        // Packed directly by rebuild, which owns no part of it.
        case HeaderItemKind::extraButton:
            return nullptr;
        default:
            break;
    }
    const SectionLook look = sectionLook(item.kind);
    if (!isSectionButton(item.kind)) {
        return nullptr;
    }
    // The current section is captured when the button is built, while compact_ is read at the
    // press, so navigation uses the latest known layout even if the queued rebuild has not run
    // yet.
    const AppSection current = config_.activeSection;
    return std::make_unique<SectionButton>(look, item.current, metrics,
                                           [this, current, target = look.section] {
                                               if (ports_.openSection) {
                                                   ports_.openSection(current, target, compact_);
                                               }
                                           });
}

// Runs when the row enters, leaves or changes its window. The old window's connection is dropped
// first, so only the present toplevel can drive the layout. Outside a window compact_ keeps its
// last value.
void AppHeaderActions::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
    Gtk::Box::on_hierarchy_changed(previousToplevel);
    configureConnection_.disconnect();
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (window == nullptr) {
        return;
    }
    // Connected ahead of the default handler; returning false lets the window's own configure
    // handling go on.
    configureConnection_ = window->signal_configure_event().connect(
        [this](GdkEventConfigure*) {
            onToplevelConfigured();
            return false;
        },
        false);
    // The window may already have its final size and send no further configure event, so it is
    // measured at once.
    onToplevelConfigured();
}

// Compares the window's size with the layout in use and does nothing unless it flips: going from
// 1000 x 700 to 1000 x 580 turns compact on, while 1000 x 560 after that changes nothing.
void AppHeaderActions::onToplevelConfigured() {
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (window == nullptr) {
        return;
    }
    int w = 0;
    int h = 0;
    window->get_size(w, h);
    const bool compact = isCompactWindow(w, h);
    if (compact != compact_) {
        compact_ = compact;
        // Rebuilding inside the configure handler would resize mid-allocation.
        std::weak_ptr<char> alive = alive_;
        // compact_ is already new here, but the widgets follow at the next idle. The row can be
        // destroyed in between, hence the weak pointer. If the size flips back before then, the
        // queued rebuilds simply use the latest value.
        Glib::signal_idle().connect_once([this, alive] {
            if (!alive.expired()) {
                rebuild();
            }
        });
    }
}

}  // namespace kestrova::app
