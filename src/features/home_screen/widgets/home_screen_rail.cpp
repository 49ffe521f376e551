// The narrow desktop's navigation rail: square icon buttons with the sidebar's entries, in the
// order New note, New folder, Home, Recent notes, Star map, Tasks, Calendar, AI chat, with
// Settings alone at the foot.
#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "features/home_screen/logic/home_layout.h"
#include "features/home_screen/widgets/home_screen.h"
#include "notes/providers/folder_providers.h"

namespace kestrova::home {
namespace {

constexpr const char* kSelectedClass = "kv-rail-selected";
constexpr int kRailWidth = 60;

// 42 × 42 boxes with rounded corners; the selected one filled with a faint ink, the others'
// icons at 58 %.
void installRailStyle() {
    static Glib::RefPtr<Gtk::CssProvider> provider;
    if (provider) {
        return;
    }
    provider = Gtk::CssProvider::create();
    provider->load_from_data(
        "#desktop-rail button { min-width: 42px; min-height: 42px; padding: 0; "
        "border-radius: 12px; margin-bottom: 4px; }\n"
        "#desktop-rail button image { opacity: 0.58; }\n"
        "#desktop-rail button.kv-rail-selected { background-color: alpha(currentColor, 0.09); }\n"
        "#desktop-rail button.kv-rail-selected image { opacity: 1; }\n");
    if (auto screen = Gdk::Screen::get_default()) {
        Gtk::StyleContext::add_provider_for_screen(screen, provider,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
}

void railButton(Gtk::Button& button, const char* icon, const std::string& label,
                const std::string& id) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    image->set_pixel_size(21);
    button.add(*image);
    button.set_relief(Gtk::RELIEF_NONE);
    button.get_style_context()->add_class("flat");
    button.set_tooltip_text(label);
    button.get_accessible()->set_name(label);
    button.set_name(id);
    button.set_halign(Gtk::ALIGN_CENTER);
    button.show_all();
    button.set_no_show_all(true);
}

void markSelected(Gtk::Button& button, bool selected) {
    auto style = button.get_style_context();
    if (selected) {
        style->add_class(kSelectedClass);
        button.set_state_flags(Gtk::STATE_FLAG_CHECKED, false);
    } else {
        style->remove_class(kSelectedClass);
        button.unset_state_flags(Gtk::STATE_FLAG_CHECKED);
    }
}

}  // namespace

void HomeScreen::buildRail() {
    installRailStyle();
    rail_.set_size_request(kRailWidth, -1);
    rail_.set_name("desktop-rail");
    rail_.set_margin_top(12);
    rail_.set_margin_bottom(14);
    railButton(railNewNote_, "document-new-symbolic", "New note", "desktop-rail-new-note");
    railNewNote_.signal_clicked().connect([this] { newNote(); });
    // A sub-folder of the folder in view; top-level from Home.
    railButton(railNewFolder_, "folder-new-symbolic", "New folder", "desktop-rail-new-folder");
    railNewFolder_.signal_clicked().connect([this] { promptNewFolder(selectedRiver()); });
    railButton(railHome_, "go-home-symbolic", "Home", "desktop-rail-home");
    railHome_.signal_clicked().connect([this] { showHomeFolder(); });
    railButton(railRecent_, "document-open-recent-symbolic", "Recent notes",
               "desktop-rail-recent-notes");
    railRecent_.signal_clicked().connect([this] { openRecentNotes(); });
    railButton(railTasks_, "checkbox-checked-symbolic", "Tasks", "desktop-rail-tasks");
    railTasks_.signal_clicked().connect([this] { pushRoute("todos"); });
    railButton(railCalendar_, "x-office-calendar-symbolic", "Calendar", "desktop-rail-calendar");
    railCalendar_.signal_clicked().connect([this] { pushRoute("calendar"); });
    railButton(railChatButton_, "starred-symbolic", "AI chat", "desktop-rail-ai");
    railChatButton_.signal_clicked().connect([this] { toggleChat(); });
    railButton(railSettings_, "emblem-system-symbolic", "Settings", "desktop-rail-settings");
    railSettings_.signal_clicked().connect([this] { pushRoute("settings"); });
    for (Gtk::Button* b : {&railNewNote_, &railNewFolder_, &railHome_, &railRecent_}) {
        rail_.pack_start(*b, Gtk::PACK_SHRINK);
    }
    // The star map's entry (home_screen_star_map.cpp) comes next, then the optional views.
    buildStarMapLaunchers();
    for (Gtk::Button* b : {&railTasks_, &railCalendar_, &railChatButton_}) {
        rail_.pack_start(*b, Gtk::PACK_SHRINK);
    }
    rail_.pack_end(railSettings_, Gtk::PACK_SHRINK);
    for (Gtk::Button* b :
         {&railNewNote_, &railNewFolder_, &railHome_, &railRecent_, &railSettings_}) {
        b->show();
    }
    if (host_.advancedViews) {
        views_ = host_.advancedViews();
    }
    if (host_.watchAdvancedViews) {
        subscriptions_.push_back(host_.watchAdvancedViews([this] {
            views_ = host_.advancedViews ? host_.advancedViews() : HomeViews{};
            applyRail();
        }));
    }
}

void HomeScreen::applyRail() {
    // A window whose shorter side is that of a phone is used by touch: no creation entries.
    const bool touch = isCompactLayout(layoutWidth_, layoutHeight_);
    railNewNote_.set_visible(!touch);
    railNewFolder_.set_visible(!touch);
    railTasks_.set_visible(views_.tasks);
    railCalendar_.set_visible(views_.calendar);
    sidebar_.setViews(views_.tasks, views_.calendar);
    if (destinationsFor_ != views_) {
        // The phone folders page's bar: the optional views, then Settings.
        destinationsFor_ = views_;
        std::vector<PhoneFolderDestination> destinations;
        if (views_.tasks) {
            destinations.push_back(
                {"checkbox-checked-symbolic", "Tasks", [this] { pushRoute("todos"); }});
        }
        if (views_.calendar) {
            destinations.push_back(
                {"x-office-calendar-symbolic", "Calendar", [this] { pushRoute("calendar"); }});
        }
        destinations.push_back(
            {"emblem-system-symbolic", "Settings", [this] { pushRoute("settings"); }});
        phoneFolders_.setDestinations(std::move(destinations));
    }
    const bool chatOn = columnsShown_.chatOn;
    railChatButton_.set_visible(aiEnabled());
    const std::string chatLabel = chatOn ? "Hide AI chat" : "AI chat";
    railChatButton_.set_tooltip_text(chatLabel);
    railChatButton_.get_accessible()->set_name(chatLabel);
    markSelected(railChatButton_, chatOn);
    applyHomeEntryLook();
}

void HomeScreen::showHomeFolder() {
    // "Home" is the notes outside every folder, whichever folder home was last left at: that
    // memory only brings the way back from another section to the folder it left.
    container_.notifier(notes::desktopHomeRiverIdProvider)->set(std::nullopt);
    container_.notifier(notes::selectedRiverIdProvider)->select(std::nullopt);
}

void HomeScreen::applyHomeEntryLook() {
    const bool atHome = !selectedRiver().has_value();
    sidebar_.setHomeSelected(atHome);
    markSelected(railHome_, atHome);
}

void HomeScreen::pushRoute(const std::string& name) {
    if (host_.pushRoute) {
        host_.pushRoute(name);
    }
}

}  // namespace kestrova::home
