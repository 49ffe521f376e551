/*
 * Shows the main settings list: quick actions, grouped rows and a version line, or a loading or
 * error view while the user settings are not there. Changes to the settings providers go through
 * scheduleRebuild to showState, which destroys the old list and builds a new one. Sync progress
 * and the file count change far more often, so they update existing widgets in place through
 * `syncRow_` and `filesCount_`. Those pointers are null whenever their widget does not exist. Rows
 * open pages through factories in the host, with a route or a placeholder page where a factory is
 * absent.
 */
#include "features/settings_screen/ui/shell/settings_body.h"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "design/color.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/max_width_box.h"
#include "design/widgets/theme_runtime.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"
#include "features/settings_screen/providers/preference_controllers.h"
#include "features/settings_screen/providers/settings_repository.h"
#include "features/settings_screen/ui/pages/editor_settings_screen.h"
#include "features/settings_screen/ui/pages/user_preferences_screen.h"
#include "features/settings_screen/ui/shell/settings_list.h"
#include "features/settings_screen/ui/shell/settings_navigator.h"
#include "features/settings_screen/ui/shell/settings_page_frame.h"
#include "features/settings_screen/ui/shell/settings_state_views.h"

namespace kestrova::settings {

namespace {

constexpr int kColumnMaxWidth = 720;
// Height of the strip at the top that the bat is drawn over.
constexpr int kBatBand = 220;

// The 72-pixel circle of a quick action: surface and outline at 72 %, the icon in the middle.
class CircleButton : public Gtk::Button {
  public:
    // `painted` (a managed widget) in place of the named icon when given.
    CircleButton(const std::string& icon, Gtk::Widget* painted) {
        set_relief(Gtk::RELIEF_NONE);
        set_size_request(72, 72);
        // A painted icon replaces the named one entirely, and `icon` is then ignored.
        if (painted != nullptr) {
            painted->set_halign(Gtk::ALIGN_CENTER);
            painted->set_valign(Gtk::ALIGN_CENTER);
            add(*painted);
            return;
        }
        auto* image = Gtk::make_managed<Gtk::Image>();
        image->set_from_icon_name(icon, Gtk::ICON_SIZE_DND);
        image->set_pixel_size(30);
        add(*image);
    }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const auto& scheme = design::ThemeRuntime::instance().drawn().scheme;
        const double w = get_allocated_width();
        const double h = get_allocated_height();
        // One pixel less than half the smaller side keeps the outline inside the widget: 72 by 72
        // gives a radius of 35.
        const double r = std::min(w, h) / 2 - 1;
        cr->arc(w / 2, h / 2, r, 0, 2 * M_PI);
        design::cairo::setColor(cr, design::withOpacity(scheme.surfaceContainerHigh, 0.72));
        cr->fill_preserve();
        design::cairo::setColor(cr, design::withOpacity(scheme.outlineVariant, 0.72));
        cr->set_line_width(1);
        cr->stroke();
        // The base class drawing is not called, so the theme's button background stays away. The
        // icon has to be drawn by hand for the same reason.
        if (Gtk::Widget* child = get_child()) {
            propagate_draw(*child, cr);
        }
        return true;
    }
};

// A circle with an icon, a bold label and a muted subtitle (given back through `subtitleLabel`
// when asked for); the circle runs the action.
Gtk::Widget* circleAction(const std::string& icon, const std::string& label,
                          const std::string& subtitle, std::function<void()> onPressed,
                          Gtk::Widget* painted = nullptr, Gtk::Label** subtitleLabel = nullptr) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    box->set_size_request(104, -1);
    auto* circle = Gtk::make_managed<CircleButton>(icon, painted);
    circle->set_name("settings-circle-action");
    circle->set_halign(Gtk::ALIGN_CENTER);
    circle->set_tooltip_text(label);
    circle->signal_clicked().connect(std::move(onPressed));
    auto* title = Gtk::make_managed<Gtk::Label>();
    // set_markup parses its text, so a label containing "&" or "<" would be invalid markup without
    // the escape.
    title->set_markup("<b>" + Glib::Markup::escape_text(label) + "</b>");
    title->set_line_wrap(true);
    title->set_lines(2);
    title->set_justify(Gtk::JUSTIFY_CENTER);
    auto* sub = Gtk::make_managed<Gtk::Label>(subtitle);
    sub->set_opacity(0.68);
    sub->set_line_wrap(true);
    sub->set_lines(2);
    sub->set_justify(Gtk::JUSTIFY_CENTER);
    // The caller gets a plain pointer that is good only as long as the label lives. SettingsBody
    // keeps it as `filesCount_` and drops it when the list is replaced.
    if (subtitleLabel != nullptr) {
        *subtitleLabel = sub;
    }
    box->pack_start(*circle, Gtk::PACK_SHRINK);
    box->pack_start(*title, Gtk::PACK_SHRINK);
    box->pack_start(*sub, Gtk::PACK_SHRINK);
    box->show_all();
    return box;
}

std::string filesCountText(int files) {
    return std::to_string(files) + " files";
}

// What the "Sync now" row ends with while a sync runs.
Gtk::Widget* syncSpinner() {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(18, 18);
    spinner->start();
    return spinner;
}

// A page whose feature has not reached the settings yet: its name, as the router's placeholders.
std::unique_ptr<Gtk::Widget> placeholderPage(const char* name, std::function<void()> fallback) {
    auto page = std::make_unique<SettingsPageFrame>(name, std::move(fallback));
    auto* label = Gtk::make_managed<Gtk::Label>(name);
    label->get_style_context()->add_class("dim-label");
    page->body().pack_start(*label, Gtk::PACK_SHRINK);
    page->set_name(name);
    page->show_all();
    return page;
}

}  // namespace

// Sets up the scroller and the bat over it, subscribes, and only then builds the first list. The
// host decides which optional parts exist, and an unset callback means that part is left out.
SettingsBody::SettingsBody(std::shared_ptr<SettingsHost> host) : host_(std::move(host)) {
    set_name("settings-body");
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.add(holder_);
    add(scroller_);
    if (host_->settingsBat) {
        bat_ = host_->settingsBat();
        if (bat_) {
            bat_->set_valign(Gtk::ALIGN_START);
            bat_->set_size_request(-1, kBatBand);
            add_overlay(*bat_);
            // The bat lies over the top of the list, so without this it would catch the clicks
            // meant for the rows under it.
            set_overlay_pass_through(*bat_, true);
            bat_->show();
        }
    }
    ProviderContainer& c = *host_->container;
    auto schedule = [this] { scheduleRebuild(); };
    // These three providers decide which rows exist, so a change in one of them rebuilds the list.
    subscriptions_.push_back(
        c.listen(userSettingsProvider, [schedule](const auto&) { schedule(); }));
    subscriptions_.push_back(
        c.listen(userPreferencesProvider, [schedule](const auto&) { schedule(); }));
    subscriptions_.push_back(
        c.listen(advancedViewsSettingsProvider, [schedule](const auto&) { schedule(); }));
    // A sync started anywhere shows on the "Sync now" row until it ends, and its progress in the
    // row's subtitle. The row changes in place: a rebuild replaces every row, and a click that
    // reaches the list in the turn of a sync's start or end (the user opening Account or Data &
    // backups) found rows not laid out yet, and opened nothing.
    subscriptions_.push_back(
        c.listen(cloud_sync::syncActivityProvider, [this](const auto&) { updateSyncRow(); }));
    subscriptions_.push_back(
        c.listen(cloud_sync::syncIndicatorProvider, [this](const auto&) { updateSyncRow(); }));
    if (host_->watchMediaFileCount) {
        // The count comes in while the list shows (a sync bringing files): the same in place.
        mediaWatch_ =
            host_->watchMediaFileCount([this, alive = std::weak_ptr<bool>(alive_)](int files) {
                // The count may arrive after this widget is gone, so `alive` is checked before any
                // member is read. A repeated count is ignored.
                if (auto a = alive.lock(); a && *a && files != mediaFiles_) {
                    // Stored even when no label shows it, as in the loading state, so
                    // addQuickActions starts with the right number later.
                    mediaFiles_ = files;
                    if (filesCount_ != nullptr) {
                        filesCount_->set_text(filesCountText(files));
                    }
                }
            });
    }
    show_all();
    rebuild();
}

SettingsBody::~SettingsBody() {
    // A rebuild waits either as an idle callback or as a frame callback. Both hold a plain `this`,
    // so whichever is waiting must go.
    pending_.disconnect();
    if (pendingFrame_ != 0) {
        remove_tick_callback(pendingFrame_);
    }
    *alive_ = false;
}

// The one place where the list is replaced. It forgets each stored widget pointer before building
// the new state.
void SettingsBody::showState(State state) {
    // Destroyed, not only removed: a managed child taken out of its parent stays alive, and each
    // rebuild kept the whole list before it (its rows, their actions and the host they hold).
    // Only ever from a frame or idle callback or the constructor, never from a row's own handler.
    for (Gtk::Widget* child : holder_.get_children()) {
        gtk_widget_destroy(child->gobj());
    }
    // The widgets behind these are destroyed now. Nulling `syncRow_` and `filesCount_` is what
    // makes updateSyncRow and the file count callback skip their work until a new list sets them.
    rows_.clear();
    syncRow_ = nullptr;
    filesCount_ = nullptr;
    actions_.clear();
    ProviderContainer& c = *host_->container;
    if (state == State::loading) {
        holder_.pack_start(*Gtk::make_managed<SettingsLoadingView>(), Gtk::PACK_EXPAND_WIDGET);
    } else if (state == State::failed) {
        holder_.pack_start(
            *Gtk::make_managed<SettingsErrorView>("Couldn't load settings",
                                                  [&c] { c.invalidate(userSettingsProvider); }),
            Gtk::PACK_EXPAND_WIDGET);
    } else {
        auto* column = Gtk::make_managed<design::MaxWidthBox>(kColumnMaxWidth, 24);
        column->set_halign(Gtk::ALIGN_CENTER);
        column->set_valign(Gtk::ALIGN_START);
        column->set_margin_start(16);
        column->set_margin_end(16);
        column->set_margin_top(16);
        column->set_margin_bottom(24);
        addQuickActions(*column);
        addGroups(*column);
        // The version text can be selected, so a user can copy it.
        auto* footer = Gtk::make_managed<Gtk::Label>(host_->versionText);
        footer->set_selectable(true);
        footer->get_style_context()->add_class("dim-label");
        footer->set_halign(Gtk::ALIGN_CENTER);
        column->pack_start(*footer, Gtk::PACK_SHRINK);
        holder_.pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    }
    holder_.show_all();
}

// `syncBusy_` covers a sync started from this list, from the press until its completion callback.
// The host's answer covers syncs started elsewhere.
bool SettingsBody::syncRunning() const {
    return syncBusy_ || (host_->syncRunning && host_->syncRunning());
}

void SettingsBody::updateSyncRow() {
    // There is no row while the list is loading or failed, or when the account status does not
    // call for one.
    if (syncRow_ == nullptr) {
        return;
    }
    const bool running = syncRunning();
    // The spinner and the action change only when a sync starts or ends. Progress reports in
    // between would otherwise replace the spinner each time and restart its turn.
    if (running != syncRowRunning_) {
        syncRowRunning_ = running;
        syncRow_->setTrailing(running ? syncSpinner() : nullptr);
        // The action is empty while a sync runs and is put back when it ends.
        syncRow_->setOnPressed(running ? std::function<void()>() : syncNowAction());
    }
    const std::string text =
        syncNowSubtitle(running, host_->container->read(cloud_sync::syncIndicatorProvider));
    if (text != syncRow_->subtitle()) {
        syncRow_->setSubtitle(text);
    }
}

// Used both when the row is built and when updateSyncRow restores it after a sync.
std::function<void()> SettingsBody::syncNowAction() {
    return [this, host = host_] {
        if (syncBusy_ || !host->runFullSync) {
            return;
        }
        // Set before the row is updated, because updateSyncRow reads it through syncRunning. It
        // also has to come before runFullSync: if the completion callback came at once, setting
        // the flag afterwards would leave the row busy for good.
        syncBusy_ = true;
        updateSyncRow();
        // The sync can outlast this widget, so the callback checks `alive` before it touches a
        // member.
        host->runFullSync([this, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.expired() && *alive.lock()) {
                syncBusy_ = false;
                updateSyncRow();
            }
        });
    };
}

void SettingsBody::scheduleRebuild() {
    // Changes come in bursts (a row and a preference together), and a row's own tap may ask for
    // one: rebuild once. Shown, in the next frame ahead of its layout: rows built in a turn of
    // their own were there before any layout gave them a place, and a click the app read in
    // between went to no row.
    if (pending_.connected() || pendingFrame_ != 0) {
        return;
    }
    if (get_realized()) {
        pendingFrame_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
            // Cleared before the rebuild, so a change during it can queue another frame, and the
            // destructor does not try to remove a callback that has already finished.
            pendingFrame_ = 0;
            rebuild();
            return false;
        });
        return;
    }
    // A widget that is not realized has no frame clock to wait for, so an idle callback does the
    // work.
    pending_ = Glib::signal_idle().connect([this] {
        rebuild();
        return false;
    });
}

// Only the user settings choose between the three states. An error is tested first, so it shows
// even if an older value were still held.
void SettingsBody::rebuild() {
    const auto settings = host_->container->read(userSettingsProvider);
    if (settings.hasError()) {
        showState(State::failed);
    } else if (!settings.hasValue()) {
        showState(State::loading);
    } else {
        showState(State::ready);
    }
}

void SettingsBody::addQuickActions(Gtk::Box& column) {
    // Two actions at most: one row always holds them.
    auto* wrap = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    wrap->set_halign(Gtk::ALIGN_START);
    // A watched count wins, since it is kept up to date by the callback from the constructor.
    // Without a watcher the host is asked once for each rebuild, and with neither the count is 0.
    const int files = host_->watchMediaFileCount ? mediaFiles_
                      : host_->mediaFileCount    ? host_->mediaFileCount()
                                                 : 0;
    auto* filesAction = circleAction(
        "folder-pictures-symbolic", "Files", filesCountText(files),
        [this, host = host_] {
            // The page factory comes first, then the route. With neither, the press does nothing.
            if (host->filesPage) {
                openPage(host->filesPage, "FileBrowserScreen");
            } else if (host->pushRoute) {
                host->pushRoute("file-browser");
            }
        },
        nullptr, &filesCount_);
    wrap->pack_start(*filesAction, Gtk::PACK_SHRINK);
    actions_.emplace_back("Files", filesAction);
    const auto views = host_->container->read(advancedViewsSettingsProvider);
    // The action needs loaded settings with the star map switched on. The switch is on the
    // "General" page, and its change comes back here as a rebuild.
    if (const auto* v = views.valueOrNull(); v != nullptr && v->showStarMap) {
        auto* starMap = circleAction(
            "starred-symbolic", "Star map", "Connected notes",
            [host = host_] {
                if (host->pushRoute) {
                    host->pushRoute("graph");
                }
            },
            host_->starMapIcon ? host_->starMapIcon(30) : nullptr);
        wrap->pack_start(*starMap, Gtk::PACK_SHRINK);
        actions_.emplace_back("Star map", starMap);
    }
    column.pack_start(*wrap, Gtk::PACK_SHRINK);
}

// An unset factory and a factory that returns null are treated alike: the user gets a placeholder
// page with the given name. The page's fallback leads back to the settings route.
void SettingsBody::openPage(const PageFactory& factory, const char* placeholderName) {
    auto fallback = [host = host_] {
        if (host->goRoute) {
            host->goRoute("settings");
        }
    };
    auto page = factory ? factory() : nullptr;
    if (!page) {
        page = placeholderPage(placeholderName, fallback);
    }
    pushSettingsPage(*this, std::move(page));
}

// Builds the sections from top to bottom: account, preferences, data, help. Conditional rows are
// decided here, so they can change only with a rebuild.
void SettingsBody::addGroups(Gtk::Box& column) {
    const auto host = host_;
    // Each row is also recorded in `rows_`, where row() looks it up by title.
    auto add = [this](SettingsListSection& section, SettingsListRow::Options options) {
        rows_.push_back(&section.addRow(std::move(options)));
    };
    auto goToSettings = [host] {
        if (host->goRoute) {
            host->goRoute("settings");
        }
    };

    auto* account = Gtk::make_managed<SettingsListSection>();
    // A host that gives no status counts as disabled, which also leaves out the "Sync now" row.
    const AccountStatus status =
        host->accountStatus ? host->accountStatus() : AccountStatus::disabled;
    auto* value = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* statusLabel = Gtk::make_managed<Gtk::Label>(accountStatusText(status));
    statusLabel->set_name("settings-account-status");
    if (status == AccountStatus::actionRequired) {
        statusLabel->get_style_context()->add_class("error");
    } else {
        statusLabel->get_style_context()->add_class("dim-label");
    }
    value->pack_start(*statusLabel, Gtk::PACK_SHRINK);
    value->pack_start(*Gtk::make_managed<SettingsChevron>(), Gtk::PACK_SHRINK);
    add(*account, {.iconName = "avatar-default-symbolic",
                   .title = "Account",
                   .onPressed =
                       [this, host] {
                           if (host->accountPage) {
                               // Account prefers its own page and otherwise uses the same route as
                               // "Data & backups".
                               openPage(host->accountPage, "CloudSyncDetailScreen");
                           } else if (host->pushRoute) {
                               host->pushRoute("data-management");
                           }
                       },
                   .trailing = value});
    // An account that needs attention keeps the row too, so a sync can still be started from here.
    if (status == AccountStatus::signedIn || status == AccountStatus::actionRequired) {
        const bool running = syncRunning();
        // Records the state this row is built with. updateSyncRow compares against it, and a stale
        // value would make it miss the next start or end.
        syncRowRunning_ = running;
        add(*account, {.iconName = "emblem-synchronizing-symbolic",
                       .title = "Sync now",
                       .subtitle = syncNowSubtitle(
                           running, host->container->read(cloud_sync::syncIndicatorProvider)),
                       .onPressed = running ? std::function<void()>() : syncNowAction(),
                       .trailing = running ? syncSpinner() : nullptr});
        // The last entry is the row just added, so this must directly follow that call.
        syncRow_ = rows_.back();
    }
    if (host->cloudAiRow) {
        // The host's widget goes in without an entry in `rows_`, so row() does not find it. A null
        // widget adds nothing.
        if (auto row = host->cloudAiRow()) {
            account->addWidget(*row.release());
        }
    }
    column.pack_start(*account, Gtk::PACK_SHRINK);

    auto* preferences = Gtk::make_managed<SettingsListSection>();
    // "General" and "Editor" are built here directly. "Theme", "Search" and "Notifications" come
    // from host factories and show a placeholder without one.
    add(*preferences, {.iconName = "emblem-system-symbolic",
                       .title = "General",
                       .onPressed = [this, host, goToSettings] {
                           pushSettingsPage(
                               *this, std::make_unique<UserPreferencesScreen>(host, goToSettings));
                       }});
    add(*preferences,
        {.iconName = "applications-graphics-symbolic", .title = "Theme", .onPressed = [this, host] {
             openPage(host->themePage, "CustomThemeScreen");
         }});
    add(*preferences, {.iconName = "accessories-text-editor-symbolic",
                       .title = "Editor",
                       .onPressed = [this, host, goToSettings] {
                           pushSettingsPage(
                               *this, std::make_unique<EditorSettingsScreen>(host, goToSettings));
                       }});
    add(*preferences,
        {.iconName = "system-search-symbolic", .title = "Search", .onPressed = [this, host] {
             openPage(host->searchPage, "SearchSettingsScreen");
         }});
    // This row appears only when the host can open it, since it has neither a route nor a
    // placeholder to fall back on.
    if (host->openSkillsAndMemory) {
        add(*preferences, {.iconName = "user-bookmarks-symbolic",
                           .title = "Skills and memory",
                           .onPressed = [this, host] { host->openSkillsAndMemory(*this); }});
    }
    add(*preferences, {.iconName = "preferences-system-notifications-symbolic",
                       .title = "Notifications",
                       .onPressed = [this, host] {
                           openPage(host->notificationsPage, "NotificationSettingsScreen");
                       }});
    column.pack_start(*preferences, Gtk::PACK_SHRINK);

    auto* data = Gtk::make_managed<SettingsListSection>();
    add(*data, {.iconName = "security-high-symbolic",
                .title = "Sensitive notes",
                .onPressed = [this, host] {
                    if (host->sensitiveSettingsPage) {
                        openPage(host->sensitiveSettingsPage, "SensitiveSettingsScreen");
                    } else if (host->pushRoute) {
                        host->pushRoute("sensitive-settings");
                    }
                }});
    add(*data, {.iconName = "document-save-symbolic",
                .title = "Data & backups",
                .onPressed = [this, host] {
                    if (host->dataManagementPage) {
                        openPage(host->dataManagementPage, "DataManagementScreen");
                    } else if (host->pushRoute) {
                        host->pushRoute("data-management");
                    }
                }});
    const auto prefs = host->container->read(userPreferencesProvider);
    // The "Recaps" switch under Labs decides this row. While the preferences are not loaded the
    // row is left out, and the listener rebuilds the list when they arrive.
    if (const auto* p = prefs.valueOrNull(); p != nullptr && p->labsRecaps) {
        add(*data, {.iconName = "x-office-presentation-symbolic",
                    .title = "Recaps",
                    .onPressed = [this, host] {
                        openPage(host->recapHistoryPage, "RecapHistoryScreen");
                    }});
    }
    column.pack_start(*data, Gtk::PACK_SHRINK);

    auto* help = Gtk::make_managed<SettingsListSection>();
    add(*help,
        {.iconName = "mail-send-symbolic", .title = "Send feedback", .onPressed = [this, host] {
             // Feedback can fall back on a route, while "Legal" below goes through openPage alone
             // and so ends in a placeholder when the host has no page for it.
             if (host->feedbackPage) {
                 openPage(host->feedbackPage, "FeedbackScreen");
             } else if (host->pushRoute) {
                 host->pushRoute("feedback");
             }
         }});
    add(*help, {.iconName = "text-x-generic-symbolic", .title = "Legal", .onPressed = [this, host] {
                    openPage(host->legalPage, "LegalInformationScreen");
                }});
    column.pack_start(*help, Gtk::PACK_SHRINK);
}

// Gives the first row with this exact title, or null when it is not shown, as in the loading
// state. The pointer is good only until the next rebuild.
SettingsListRow* SettingsBody::row(const std::string& title) const {
    for (SettingsListRow* r : rows_) {
        if (r->title() == title) {
            return r;
        }
    }
    return nullptr;
}

// The same lookup for the round buttons. The widget returned is the whole box with its labels, not
// the button inside it.
Gtk::Widget* SettingsBody::quickAction(const std::string& label) const {
    for (const auto& [name, widget] : actions_) {
        if (name == label) {
            return widget;
        }
    }
    return nullptr;
}

}  // namespace kestrova::settings
