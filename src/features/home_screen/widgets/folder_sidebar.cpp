#include "features/home_screen/widgets/folder_sidebar.h"

#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/overlay.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/prism_refract_line.h"
#include "design/widgets/theme_runtime.h"
#include "features/home_screen/logic/folder_crumbs.h"
#include "features/home_screen/services/home_moves.h"
#include "features/home_screen/widgets/folder_arrival_icon.h"
#include "features/home_screen/widgets/folder_sidebar_row.h"
#include "features/home_screen/widgets/note_drag.h"
#include "notes/logic/river_colors.h"

namespace kestrova::home {

namespace {

constexpr std::size_t kRowsAtOnce = 30;  // about a screenful of folder rows
// How long one idle step of the rows after the first screenful may take: a row is made,
// realized and mapped in about half a millisecond, and what waits on the main loop meanwhile (the
// next slice of a list's read after a first download) waits for the whole step.
constexpr std::chrono::microseconds kRowStepBudget{4000};
// Less than the sidebar shows above and below the tree at the least: its header, the search
// field, "Recent notes", the "Folders" header and Settings with their spacing take 240 px, and
// 320 px with the "AI chat" entry.
constexpr int kAroundTreeAtLeast = 200;

// Compact rows: the disclosure button and the row take only the room their content needs. The
// rules are the screen's, above the application's own (as a widget's own provider would be): GTK
// shares computed styles only between widgets without a provider of their own, and the sidebar
// had three of those for every folder row.
void installCompactRows() {
    static Glib::RefPtr<Gtk::CssProvider> provider;  // one per process, like the screen it styles
    if (provider) {
        return;
    }
    provider = Gtk::CssProvider::create();
    provider->load_from_data(
        "row.kv-sidebar-compact { padding: 0; min-height: 0; }\n"
        "button.kv-disclosure.kv-sidebar-compact { min-height: 20px; min-width: 20px; "
        "padding: 0; margin: 0; }\n");
    if (auto screen = Gdk::Screen::get_default()) {
        Gtk::StyleContext::add_provider_for_screen(screen, provider,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    }
}

Gtk::Button& iconButton(Gtk::Button& button, const char* icon, const std::string& tooltip) {
    button.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    button.set_relief(Gtk::RELIEF_NONE);
    button.get_style_context()->add_class("flat");
    button.set_tooltip_text(tooltip);
    return button;
}

}  // namespace

FolderSidebar::FolderSidebar(FolderSidebarActions actions, std::string newNoteTooltip,
                             std::string searchShortcut)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), actions_(std::move(actions)) {
    installCompactRows();
    set_name(kName);
    set_size_request(kWidth, -1);
    set_margin_top(20);
    appName_.set_markup("<b>Kestrova</b>");
    appName_.set_xalign(0);
    header_.set_margin_start(16);
    header_.set_margin_end(8);
    header_.pack_start(appName_, Gtk::PACK_EXPAND_WIDGET);
    iconButton(compose_, "document-new-symbolic", newNoteTooltip);
    compose_.set_name("desktop-sidebar-compose");
    compose_.signal_clicked().connect([this] {
        if (actions_.newNote) {
            actions_.newNote();
        }
    });
    header_.pack_start(compose_, Gtk::PACK_SHRINK);
    pack_start(header_, Gtk::PACK_SHRINK);

    auto* searchBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* searchIcon = Gtk::make_managed<Gtk::Image>();
    searchIcon->set_from_icon_name("system-search-symbolic", Gtk::ICON_SIZE_MENU);
    auto* searchText = Gtk::make_managed<Gtk::Label>("Search");
    searchText->set_xalign(0);
    auto* shortcut = Gtk::make_managed<Gtk::Label>(searchShortcut);
    shortcut->get_style_context()->add_class("dim-label");
    searchBox->pack_start(*searchIcon, Gtk::PACK_SHRINK);
    searchBox->pack_start(*searchText, Gtk::PACK_EXPAND_WIDGET);
    searchBox->pack_start(*shortcut, Gtk::PACK_SHRINK);
    search_.add(*searchBox);
    search_.set_name("desktop-sidebar-search");
    search_.set_margin_start(10);
    search_.set_margin_end(10);
    search_.signal_clicked().connect([this] {
        if (actions_.search) {
            actions_.search();
        }
    });
    pack_start(search_, Gtk::PACK_SHRINK);

    auto* recentBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* recentIcon = Gtk::make_managed<Gtk::Image>();
    recentIcon->set_from_icon_name("document-open-recent-symbolic", Gtk::ICON_SIZE_MENU);
    recentBox->pack_start(*recentIcon, Gtk::PACK_SHRINK);
    recentBox->pack_start(*Gtk::make_managed<Gtk::Label>("Recent notes"), Gtk::PACK_SHRINK);
    recent_.add(*recentBox);
    recent_.set_name("desktop-sidebar-recent-notes");
    recent_.set_relief(Gtk::RELIEF_NONE);
    recent_.get_style_context()->add_class("flat");
    recent_.set_margin_start(8);
    recent_.set_margin_end(8);
    recent_.signal_clicked().connect([this] {
        if (actions_.recentNotes) {
            actions_.recentNotes();
        }
    });
    pack_start(recent_, Gtk::PACK_SHRINK);

    if (actions_.starMapIcon && actions_.starMap) {
        auto* starBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        // The size of the menu icons beside it.
        Gtk::Widget* icon = Gtk::manage(actions_.starMapIcon(16).release());
        icon->set_valign(Gtk::ALIGN_CENTER);
        starBox->pack_start(*icon, Gtk::PACK_SHRINK);
        starBox->pack_start(*Gtk::make_managed<Gtk::Label>("Star map"), Gtk::PACK_SHRINK);
        starMap_.add(*starBox);
        starMap_.set_name("desktop-sidebar-star-map");
        starMap_.set_relief(Gtk::RELIEF_NONE);
        starMap_.get_style_context()->add_class("flat");
        starMap_.set_margin_start(8);
        starMap_.set_margin_end(8);
        starBox->show_all();
        starMap_.signal_clicked().connect([this, icon] { actions_.starMap(*icon); });
        pack_start(starMap_, Gtk::PACK_SHRINK);
    }
    starMap_.set_no_show_all(true);
    // The views the Labs switches add, between the star map and the chat.
    for (auto [button, icon, label, id, action] :
         std::initializer_list<std::tuple<Gtk::Button*, const char*, const char*, const char*,
                                          std::function<void()>*>>{
             {&tasks_, "checkbox-checked-symbolic", "Tasks", "desktop-sidebar-tasks",
              &actions_.tasks},
             {&calendar_, "x-office-calendar-symbolic", "Calendar", "desktop-sidebar-calendar",
              &actions_.calendar},
         }) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        auto* image = Gtk::make_managed<Gtk::Image>();
        image->set_from_icon_name(icon, Gtk::ICON_SIZE_MENU);
        box->pack_start(*image, Gtk::PACK_SHRINK);
        box->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
        button->add(*box);
        button->set_name(id);
        button->set_relief(Gtk::RELIEF_NONE);
        button->get_style_context()->add_class("flat");
        button->set_margin_start(8);
        button->set_margin_end(8);
        box->show_all();
        button->set_no_show_all(true);
        button->signal_clicked().connect([action = action] {
            if (*action) {
                (*action)();
            }
        });
        pack_start(*button, Gtk::PACK_SHRINK);
    }

    auto* aiBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* aiIcon = Gtk::make_managed<Gtk::Image>();
    aiIcon->set_from_icon_name("starred-symbolic", Gtk::ICON_SIZE_MENU);
    aiBox->pack_start(*aiIcon, Gtk::PACK_SHRINK);
    aiBox->pack_start(aiChatLabel_, Gtk::PACK_SHRINK);
    aiChat_.add(*aiBox);
    aiChat_.set_name("desktop-sidebar-ai");
    aiChat_.set_relief(Gtk::RELIEF_NONE);
    aiChat_.get_style_context()->add_class("flat");
    aiChat_.set_margin_start(8);
    aiChat_.set_margin_end(8);
    aiChat_.set_no_show_all(true);
    aiBox->show_all();
    aiChat_.signal_clicked().connect([this] {
        if (actions_.aiChat) {
            actions_.aiChat();
        }
    });
    pack_start(aiChat_, Gtk::PACK_SHRINK);

    foldersLabel_.set_markup("<small><b>Folders</b></small>");
    foldersLabel_.set_xalign(0);
    foldersLabel_.get_style_context()->add_class("dim-label");
    foldersHeader_.set_margin_start(16);
    foldersHeader_.set_margin_end(8);
    foldersHeader_.set_margin_top(8);
    foldersHeader_.pack_start(foldersLabel_, Gtk::PACK_EXPAND_WIDGET);
    iconButton(newFolder_, "folder-new-symbolic", "New folder");
    newFolder_.set_name("desktop-sidebar-new-folder");
    newFolder_.signal_clicked().connect([this] {
        if (actions_.newFolder) {
            actions_.newFolder();
        }
    });
    foldersHeader_.pack_start(newFolder_, Gtk::PACK_SHRINK);

    list_.set_selection_mode(Gtk::SELECTION_SINGLE);
    list_.set_activate_on_single_click(true);
    list_.get_style_context()->add_class("kv-sidebar-list");
    list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        if (auto* r = dynamic_cast<Row*>(row); r != nullptr && actions_.select) {
            actions_.select(r->riverId());
        }
    });
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.set_shadow_type(Gtk::SHADOW_NONE);
    scroller_.add(list_);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    column->pack_start(foldersHeader_, Gtk::PACK_SHRINK);
    column->pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);

    pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    auto* settingsBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* settingsIcon = Gtk::make_managed<Gtk::Image>();
    settingsIcon->set_from_icon_name("emblem-system-symbolic", Gtk::ICON_SIZE_MENU);
    settingsBox->pack_start(*settingsIcon, Gtk::PACK_SHRINK);
    settingsBox->pack_start(*Gtk::make_managed<Gtk::Label>("Settings"), Gtk::PACK_SHRINK);
    settings_.add(*settingsBox);
    settings_.set_name("desktop-sidebar-settings");
    settings_.set_relief(Gtk::RELIEF_NONE);
    settings_.get_style_context()->add_class("flat");
    settings_.set_margin_start(8);
    settings_.set_margin_end(8);
    settings_.set_margin_bottom(10);
    settings_.signal_clicked().connect([this] {
        if (actions_.settings) {
            actions_.settings();
        }
    });
    pack_start(settings_, Gtk::PACK_SHRINK);
    show_all();
}

FolderSidebar::~FolderSidebar() {
    pendingIdle_.disconnect();
    hoverExpand_.cancel();
    clearRows();
}

void FolderSidebar::clearRows() {
    // Rows are owned here; the list only shows them.
    for (auto& row : rows_) {
        list_.remove(*row);
    }
    measureButton_ = nullptr;
    rows_.clear();
    measureMade_ = false;
}

void FolderSidebar::resizeSpaces() {
    for (auto& row : rows_) {
        row->resizeSpaces();
    }
}

void FolderSidebar::addRow(std::unique_ptr<Row> row) {
    list_.append(*row);
    rows_.push_back(std::move(row));
}

void FolderSidebar::setFolders(const std::vector<db::River>& folders,
                               const std::set<std::int64_t>& expanded,
                               std::optional<std::int64_t> selected) {
    // The home refreshes on every change of its notes; the tree only when its inputs change.
    if (shownFolders_ && *shownFolders_ == folders && shownExpanded_ == expanded &&
        shownSelected_ == selected) {
        return;
    }
    shownFolders_ = folders;
    shownExpanded_ = expanded;
    shownSelected_ = selected;
    clearRows();
    std::map<std::int64_t, std::vector<const db::River*>> children;
    std::set<std::int64_t> known;
    for (const db::River& r : folders) {
        known.insert(r.id);
    }
    for (const db::River& r : folders) {
        // A folder whose parent is gone is shown at the top level rather than lost.
        const std::int64_t parent =
            r.parentRiverId && known.contains(*r.parentRiverId) ? *r.parentRiverId : 0;
        children[parent].push_back(&r);
    }
    for (auto& [parent, list] : children) {
        std::sort(list.begin(), list.end(), [](const db::River* a, const db::River* b) {
            const auto lower = [](std::string s) {
                for (char& c : s) {
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                return s;
            };
            const std::string la = lower(a->name);
            const std::string lb = lower(b->name);
            return la != lb ? la < lb : a->id < b->id;
        });
    }
    std::vector<RowSpec> specs;
    specs.push_back({std::nullopt, "Home", 0, 0, false, false});
    std::set<std::int64_t> shown;
    std::function<void(std::int64_t, int)> walk = [&](std::int64_t parent, int depth) {
        const auto it = children.find(parent);
        if (it == children.end()) {
            return;
        }
        for (const db::River* r : it->second) {
            if (!shown.insert(r->id).second) {
                continue;  // a loop in the parent links
            }
            const bool open = expanded.contains(r->id);
            specs.push_back({r->id, r->name, riverDisplayColor(r->id, r->colorValue), depth,
                             children.contains(r->id), open});
            if (open) {
                walk(r->id, depth + 1);
            }
        }
    };
    walk(0, 0);
    pendingIdle_.disconnect();
    pending_ = std::move(specs);
    pendingAt_ = 0;
    // A screenful now (and the selected row, wherever it is); the rest once the frame is drawn,
    // so a tree of hundreds of folders does not hold up the window.
    std::size_t first = std::min(pending_.size(), rowsShown());
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        if (pending_[i].riverId == selected) {
            first = std::max(first, i + 1);
        }
    }
    makeRows(first);
    // Only a folder is the list's selection; Home wears its own look (setHomeSelected).
    if (Gtk::Widget* row = selected ? rowFor(selected) : nullptr) {
        list_.select_row(*static_cast<Gtk::ListBoxRow*>(row));
    } else {
        list_.unselect_all();
    }
    applyHomeLook();
    if (pendingRows() > 0) {
        pendingIdle_ = Glib::signal_idle().connect(
            [this] {
                const auto until = std::chrono::steady_clock::now() + kRowStepBudget;
                std::size_t made = 0;
                // Laid out once per frame whatever the steps: shorter steps cost no layouts more.
                do {
                    makeRows(1);
                } while (++made < kRowsAtOnce && pendingRows() > 0 &&
                         std::chrono::steady_clock::now() < until);
                return pendingRows() > 0;
            },
            Glib::PRIORITY_DEFAULT_IDLE);
    }
}

std::size_t FolderSidebar::rowsShown() {
    if (!get_visible()) {
        return 0;  // a layout without the sidebar: its rows follow right after the frame
    }
    // Before the first allocation the window's height, less the least the sidebar shows around
    // the tree, stands in for the tree's: an underestimate of what surrounds it (measuring those
    // entries first cost what the rows it spared did), so no row that shows is left out.
    int height = scroller_.get_allocated_height();
    if (height <= 1) {
        if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
            int width = 0;
            window->get_size(width, height);
            height = std::max(0, height - kAroundTreeAtLeast);
        } else {
            return kRowsAtOnce;
        }
    }
    // Home's row is lower than a folder's, and the last row may show in part.
    return std::min(kRowsAtOnce, static_cast<std::size_t>(height / Row::kMinFolderRowHeight) + 2);
}

void FolderSidebar::makeRows(std::size_t count) {
    for (std::size_t made = 0; made < count && pendingAt_ < pending_.size(); ++made) {
        const RowSpec& r = pending_[pendingAt_++];
        // The first folder row carries the settings button the other rows' spaces measure by.
        const bool measure = r.riverId && !measureMade_;
        measureMade_ = measureMade_ || measure;
        addRow(std::make_unique<Row>(*this, r.riverId, r.name, r.color, r.depth, r.hasChildren,
                                     r.expanded, measure));
    }
}

void FolderSidebar::scheduleHoverExpand(std::int64_t riverId) {
    constexpr unsigned kHoverExpandMs = 700;
    if (hoverExpand_.isActive() && hoverExpandId_ == riverId) {
        return;  // the delay is not restarted by every move
    }
    hoverExpand_.cancel();
    hoverExpandId_ = riverId;
    hoverExpand_.start(timers_->oneShot(std::chrono::milliseconds(kHoverExpandMs), [this] {
        hoverExpand_.clear();
        const auto folder = std::exchange(hoverExpandId_, std::nullopt);
        // Opened meanwhile (a click on its disclosure): nothing to do.
        if (folder && !shownExpanded_.contains(*folder) && actions_.toggle) {
            actions_.toggle(*folder);
        }
    }));
}

void FolderSidebar::cancelHoverExpand(std::int64_t riverId) {
    if (hoverExpandId_ == riverId) {
        hoverExpand_.cancel();
        hoverExpandId_.reset();
    }
}

bool FolderSidebar::takes(std::optional<std::int64_t> riverId,
                          const std::vector<std::int64_t>& noteIds, std::int64_t folderId) const {
    if (!noteIds.empty()) {
        return dropMovesAnyNote(noteIds, actions_.noteFolder, riverId);
    }
    if (folderId <= 0 || !shownFolders_) {
        return false;
    }
    return riverId ? canMoveRiverInto(folderId, *shownFolders_, *riverId)
                   : homeCrumbAcceptsFolder(*shownFolders_, folderId);
}

void FolderSidebar::setViews(bool tasks, bool calendar) {
    tasks_.set_visible(tasks && actions_.tasks);
    calendar_.set_visible(calendar && actions_.calendar);
}

void FolderSidebar::setStarMap(bool shown) {
    starMap_.set_visible(shown && actions_.starMap);
}

void FolderSidebar::setAiChat(bool shown, bool open) {
    aiChat_.set_visible(shown && actions_.aiChat);
    aiChatLabel_.set_text(open ? "Hide AI chat" : "AI chat");
    // Marked like a selected entry while the column is open.
    if (open) {
        aiChat_.set_state_flags(Gtk::STATE_FLAG_CHECKED, false);
    } else {
        aiChat_.unset_state_flags(Gtk::STATE_FLAG_CHECKED);
    }
}

void FolderSidebar::setHomeSelected(bool selected) {
    if (selected != homeSelected_) {
        homeSelected_ = selected;
        applyHomeLook();
    }
}

void FolderSidebar::applyHomeLook() {
    Gtk::Widget* home = rowFor(std::nullopt);
    if (home == nullptr) {
        return;
    }
    auto style = home->get_style_context();
    if (homeSelected_) {
        style->add_class("kv-selected-look");
    } else {
        style->remove_class("kv-selected-look");
    }
}

Gtk::Widget* FolderSidebar::rowFor(std::optional<std::int64_t> riverId) {
    for (auto& row : rows_) {
        if (row->riverId() == riverId) {
            return row.get();
        }
    }
    return nullptr;
}

void FolderSidebar::playArrival(std::int64_t riverId, std::int64_t serial) {
    arrivals_->play(riverId, g_get_monotonic_time());
    for (auto& row : rows_) {
        if (row->riverId() == riverId && row->arrivalIcon() != nullptr) {
            row->arrivalIcon()->follow();
            row->settleTitle(serial);
        }
    }
}

bool FolderSidebar::titleSettling(std::int64_t riverId) {
    for (auto& row : rows_) {
        if (row->riverId() == riverId) {
            return row->settlingTitle();
        }
    }
    return false;
}

bool FolderSidebar::arrivalPlaying(std::int64_t riverId) {
    for (auto& row : rows_) {
        if (row->riverId() == riverId && row->arrivalIcon() != nullptr) {
            return row->arrivalIcon()->playing();
        }
    }
    return false;
}

}  // namespace kestrova::home
