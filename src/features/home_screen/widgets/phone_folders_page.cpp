/*
 * Shows folders and recent notes and keeps them in step with the app's state. The owner pushes the
 * folder list and selection through setFolders, while provider subscriptions, open only while the
 * page is mapped, bring counts, arrivals, sensitive marks and recent notes. A changed folder list,
 * selection, sensitive set or expansion ends in rebuildTree, which recreates the folder rows;
 * counts and arrivals reach the existing rows in place. Since a rebuild destroys the widgets, taps
 * on rows and expand buttons are put off to an idle callback guarded by alive_.
 */
#include "features/home_screen/widgets/phone_folders_page.h"

#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include "features/home_screen/logic/recent_notes_drawer_rules.h"
#include "features/home_screen/providers/note_list_providers.h"
#include "features/sensitive/widgets/sensitive_marking.h"
#include "notes/logic/river_colors.h"
#include "notes/providers/folder_providers.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::home {

namespace {

constexpr int kPhoneFolderRowHeight = 44;
// Added to a row's start margin once per level, so a folder two levels down starts at 40.
constexpr int kPhoneFolderIndent = 20;

// The static provider makes this run once per process, however many pages are built. The rule is
// installed for the whole screen and finds its buttons by the page's widget name, so it must match
// kName.
void installPhonePageStyle() {
    static Glib::RefPtr<Gtk::CssProvider> provider;
    if (provider) {
        return;
    }
    provider = Gtk::CssProvider::create();
    provider->load_from_data(
        "#phone-folders-page button.kv-phone-destination { border-radius: 14px; padding: 8px 0; "
        "}\n");
    if (auto screen = Gdk::Screen::get_default()) {
        Gtk::StyleContext::add_provider_for_screen(screen, provider,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
}

void flatButton(Gtk::Button& button) {
    button.set_relief(Gtk::RELIEF_NONE);
    button.get_style_context()->add_class("flat");
}

std::string phoneExpandLabel(bool expanded, const std::string& name) {
    return (expanded ? "Hide folders in " : "Show folders in ") + name;
}

}  // namespace

PhoneFoldersPage::PhoneFoldersPage(ProviderContainer& container, PhoneFoldersActions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), actions_(std::move(actions)) {
    installPhonePageStyle();
    set_name(kName);
    get_style_context()->add_class("background");

    bar_.set_size_request(-1, 44);
    bar_.set_margin_end(6);
    // An empty box that takes the spare width and so pushes the eye and the new-folder button to
    // the far end.
    bar_.pack_start(*Gtk::make_managed<Gtk::Box>(), Gtk::PACK_EXPAND_WIDGET);
    bar_.pack_start(*Gtk::make_managed<sensitive::SensitiveEyeButton>(container_),
                    Gtk::PACK_SHRINK);
    newFolder_.set_image_from_icon_name("folder-new-symbolic", Gtk::ICON_SIZE_BUTTON);
    flatButton(newFolder_);
    newFolder_.set_tooltip_text("New folder");
    // The button shows only an icon, so assistive technology needs the name spelled out.
    newFolder_.get_accessible()->set_name("New folder");
    newFolder_.set_name("phone-folders-new-folder");
    newFolder_.signal_clicked().connect([this] {
        if (actions_.newFolder) {
            actions_.newFolder();
        }
    });
    bar_.pack_start(newFolder_, Gtk::PACK_SHRINK);
    pack_start(bar_, Gtk::PACK_SHRINK);

    title_.set_markup("<span size='24000' weight='bold' letter_spacing='-600'>Folders</span>");
    title_.set_xalign(0);
    title_.set_margin_start(20);
    title_.set_margin_bottom(6);
    title_.get_accessible()->set_role(Atk::ROLE_HEADING);
    pack_start(title_, Gtk::PACK_SHRINK);

    body_.set_margin_start(12);
    body_.set_margin_end(12);
    body_.set_margin_bottom(16);
    body_.pack_start(tree_, Gtk::PACK_SHRINK);
    auto* section = Gtk::make_managed<Gtk::Label>();
    section->set_markup("<b>Recent notes</b>");
    section->set_xalign(0);
    section->set_opacity(0.55);
    section->set_size_request(-1, 40);
    section->set_margin_start(12);
    section->set_margin_top(12);
    body_.pack_start(*section, Gtk::PACK_SHRINK);
    quiet_.set_xalign(0);
    quiet_.set_opacity(0.5);
    quiet_.set_line_wrap(true);
    quiet_.set_margin_start(12);
    quiet_.set_margin_end(12);
    quiet_.set_margin_top(4);
    // Keeps the show_all() at the end of the constructor from revealing this line; its visibility
    // belongs to showRecent, and recentLine() reads it back.
    quiet_.set_no_show_all(true);
    body_.pack_start(quiet_, Gtk::PACK_SHRINK);
    body_.pack_start(recent_, Gtk::PACK_SHRINK);
    // Without sideways scrolling the content's minimum width becomes the page's, so long text in
    // here has to wrap or ellipsize.
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.add(body_);
    pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);

    destinations_.set_homogeneous(true);
    destinations_.set_margin_start(12);
    destinations_.set_margin_end(12);
    destinations_.set_margin_top(8);
    destinations_.set_margin_bottom(6);
    destinations_.set_name("phone-folders-destinations");
    pack_start(destinations_, Gtk::PACK_SHRINK);

    // The recent notes are followed only while the page is on screen.
    signal_map().connect([this] {
        recentSubscription_ = container_.listen(
            notes::recentlyOpenedThoughtsProvider,
            [this](const AsyncValue<std::vector<notes::RecentThought>>& value) {
                showRecent(value);
            },
            true);
        countsSubscription_ = container_.listen(
            notes::riverThoughtCountsProvider,
            [this](const AsyncValue<std::map<std::int64_t, notes::RiverThoughtCounts>>& value) {
                // With no value known the map stays empty, and the rows that had a count are then
                // given none.
                std::map<std::int64_t, std::int64_t> counts;
                if (const auto* known = value.valueOrNull()) {
                    for (const auto& [id, c] : *known) {
                        counts[id] = c.active;
                    }
                }
                if (counts != counts_) {
                    // In place: notes that just arrived in a folder change its count while its
                    // row plays the arrival.
                    counts_ = std::move(counts);
                    for (const auto& [id, row] : riverRows_) {
                        // The Home row is stored under the empty key and has no count.
                        if (id) {
                            const auto count = counts_.find(*id);
                            row->setCount(count == counts_.end()
                                              ? std::nullopt
                                              : std::optional<std::int64_t>(count->second));
                        }
                    }
                }
            },
            true);
    });
    signal_map().connect([this] {
        // Notes that arrive in a folder while the page is up: its icon pulses, its name settles.
        arrivalSubscription_ = container_.listen(
            notes::folderArrivalProvider,
            [this](const std::optional<notes::FolderArrival>& arrival) {
                if (!arrival) {
                    return;
                }
                // The shared clock is told even when no row shows the folder, for instance inside
                // a closed parent; rows built later are handed the same clock. A row that exists
                // now is also told directly.
                arrivals_->play(arrival->riverId, g_get_monotonic_time());
                if (const auto row = riverRows_.find(arrival->riverId); row != riverRows_.end()) {
                    row->second->playArrival(arrival->serial);
                }
            },
            false);
        // The sensitive dot after a folder's name, while sensitive items are shown; a scope
        // still loading keeps its last known folders.
        const auto sensitiveChanged = [this](const auto&) { refreshSensitiveFolders(); };
        scopeSubscription_ =
            container_.listen(sensitive::sensitiveScopeProvider, sensitiveChanged, false);
        accessSubscription_ =
            container_.listen(sensitive::sensitiveAccessProvider, sensitiveChanged, false);
        // Picks up what changed while the page was unmapped and these subscriptions were closed.
        refreshSensitiveFolders();
    });
    signal_unmap().connect([this] {
        recentSubscription_.close();
        countsSubscription_.close();
        arrivalSubscription_.close();
        scopeSubscription_.close();
        accessSubscription_.close();
    });
    show_all();
    // No folders are held yet, so this first build adds just the Home row.
    rebuildTree();
}

// Idle callbacks still queued hold a weak pointer to alive_, which expires with the page and turns
// them into no-ops. The rows and buttons are owned by unique_ptr rather than by their boxes, so
// they are taken out of the boxes before the members are destroyed.
PhoneFoldersPage::~PhoneFoldersPage() {
    *alive_ = false;
    recentSubscription_.close();
    countsSubscription_.close();
    arrivalSubscription_.close();
    scopeSubscription_.close();
    accessSubscription_.close();
    for (auto& row : rows_) {
        tree_.remove(*row);
    }
    for (auto& row : recentRows_) {
        recent_.remove(*row);
    }
    for (auto& button : destinationButtons_) {
        destinations_.remove(*button);
    }
}

// A null list means still loading and is kept apart from an empty one: expansion is not worked out
// until a list arrives. The folders are copied, so the caller's vector need not outlive the call.
void PhoneFoldersPage::setFolders(const std::vector<db::River>* folders,
                                  std::optional<std::int64_t> selected) {
    std::optional<std::vector<db::River>> next;
    if (folders != nullptr) {
        next = *folders;
    }
    // Equal input must leave the rows alone, since a rebuild would destroy and recreate each of
    // them for nothing.
    if (next == folders_ && selected == selected_) {
        return;
    }
    folders_ = std::move(next);
    selected_ = selected;
    rebuildTree();
}

// Hidden access gives an empty set, a loaded scope gives its folder ids, and a scope without a
// value keeps the previous set so the dots don't flicker off during a reload. The tree is rebuilt
// only if the set differs.
void PhoneFoldersPage::refreshSensitiveFolders() {
    std::set<std::int64_t> next;
    if (!container_.read(sensitive::sensitiveAccessProvider).isHidden()) {
        const auto scope = container_.read(sensitive::sensitiveScopeProvider);
        if (const auto* known = scope.valueOrNull()) {
            next = known->riverIds;
        } else {
            next = sensitiveFolders_;
        }
    }
    if (next != sensitiveFolders_) {
        sensitiveFolders_ = std::move(next);
        rebuildTree();
    }
}

// The pointer is borrowed and goes stale at the next rebuildTree, so look it up again rather than
// store it.
RiverListRow* PhoneFoldersPage::riverRowFor(std::optional<std::int64_t> riverId) {
    const auto it = riverRows_.find(riverId);
    return it == riverRows_.end() ? nullptr : it->second;
}

// If folders are held, the rebuild works out the expansion again at once, from the selection as it
// is now; otherwise it stays unset until they arrive.
void PhoneFoldersPage::forgetExpanded() {
    expanded_.reset();
    rebuildTree();
}

// Throws away all folder rows and builds them again from folders_, selected_, expanded_, counts_
// and sensitiveFolders_. It destroys the row and expand buttons, so it must not run inside one of
// their click handlers. The three lookup maps hold raw pointers into the rows and have to be
// cleared along with them.
void PhoneFoldersPage::rebuildTree() {
    for (auto& row : rows_) {
        tree_.remove(*row);
    }
    rows_.clear();
    rowButtons_.clear();
    riverRows_.clear();
    expandButtons_.clear();

    // Both maps point into folders_, which must not change until the rebuild is done. In children
    // the empty key stands for the top level.
    std::map<std::int64_t, const db::River*> byId;
    std::map<std::optional<std::int64_t>, std::vector<const db::River*>> children;
    if (folders_) {
        for (const db::River& r : *folders_) {
            byId[r.id] = &r;
        }
        // A second pass, because a child may be listed before its parent. Take 1 at the top, 2
        // under 1, 5 under an absent 9, and 6 under 5: 1 and 2 are filed, 5 is dropped, and 6 is
        // filed under 5 but never reached, since the walk starts at the top level.
        for (const db::River& r : *folders_) {
            // A folder under one that is not visible is filed nowhere: it and its sub-tree stay
            // out.
            if (!r.parentRiverId || byId.count(*r.parentRiverId) > 0) {
                children[r.parentRiverId].push_back(&r);
            }
        }
        if (!expanded_) {
            // The way to the selection opens; the selected folder itself stays closed.
            expanded_.emplace();
            std::set<std::int64_t> seen;
            // With Home selected, or a folder that is not in the list, there is no way to open and
            // the set stays empty.
            const auto at = selected_ ? byId.find(*selected_) : byId.end();
            std::optional<std::int64_t> up =
                at != byId.end() ? at->second->parentRiverId : std::nullopt;
            // Climbs from the selection's parent to the top. With 3 inside 2 inside 1 and 3
            // selected, it adds 2, then 1. The seen set ends the climb if parents form a loop, and
            // the count check keeps byId[*up] from inserting a null entry.
            while (up && byId.count(*up) > 0 && seen.insert(*up).second) {
                expanded_->insert(*up);
                up = byId[*up]->parentRiverId;
            }
        }
    }

    const auto addRow = [this](std::optional<std::int64_t> id, const std::string& name,
                               design::Argb color, int depth, bool hasChildren) {
        RiverListRowSpec spec;
        spec.title = name;
        spec.color = color;
        spec.icon = id ? RiverListRowSpec::Icon::folder : RiverListRowSpec::Icon::home;
        // Two empty optionals compare equal, so Home is marked when no folder is selected.
        spec.selected = selected_ == id;
        spec.margin = {.start = depth * kPhoneFolderIndent, .top = 0, .end = 0, .bottom = 1};
        spec.minHeight = kPhoneFolderRowHeight;
        spec.tap = [this, id] {
            // After the click: the selection rebuilds this tree.
            auto open = actions_.openFolder;
            // The callback carries its own copy of the action and does not use the page, so a page
            // destroyed before the idle call simply drops the tap.
            const std::weak_ptr<bool> alive = alive_;
            Glib::signal_idle().connect_once([open, alive, id] {
                if (alive.lock() && open) {
                    open(id);
                }
            });
        };
        if (id) {
            spec.arrivalFolderId = id;
            spec.sensitiveFolderId = id;
            spec.sensitiveDotShown = sensitiveFolders_.contains(*id);
            // Rows built here start with the last known count, because the counts listener touches
            // rows only when a count changes.
            if (const auto count = counts_.find(*id); count != counts_.end()) {
                spec.count = count->second;
            }
        }
        Gtk::Button* expand = nullptr;
        // hasChildren is also true for a closed folder, otherwise there would be no button to open
        // it with.
        if (id && hasChildren) {
            const bool open = expanded_ && expanded_->count(*id) > 0;
            expand = Gtk::make_managed<Gtk::Button>();
            flatButton(*expand);
            expand->set_image_from_icon_name(open ? "pan-down-symbolic" : "pan-end-symbolic",
                                             Gtk::ICON_SIZE_BUTTON);
            expand->set_size_request(44, 44);
            expand->set_opacity(0.62);
            expand->set_name("phone-folders-expand-" + std::to_string(*id));
            expand->set_tooltip_text(phoneExpandLabel(open, name));
            expand->get_accessible()->set_name(phoneExpandLabel(open, name));
            const std::int64_t folder = *id;
            expand->signal_clicked().connect([this, folder] {
                const std::weak_ptr<bool> alive = alive_;
                // Waits until the click is over, because rebuildTree destroys the very button that
                // was clicked.
                Glib::signal_idle().connect_once([this, alive, folder] {
                    // expanded_ may be unset by now if forgetExpanded ran while no folders were
                    // held.
                    if (!alive.lock() || !expanded_) {
                        return;
                    }
                    // A toggle: erase returns 0 when the folder was closed, and it is then opened.
                    // Entries of folders nested inside a closed one stay, so reopening it brings
                    // back the inner levels as they were.
                    if (expanded_->erase(folder) == 0) {
                        expanded_->insert(folder);
                    }
                    rebuildTree();
                });
            });
            spec.trailing = expand;
        }
        // Each row shares the page's arrival clock, which outlives the rows.
        auto row = std::make_unique<RiverListRow>(std::move(spec), arrivals_);
        row->tapArea().set_name(id ? "phone-folders-folder-" + std::to_string(*id)
                                   : "phone-folders-home");
        rowButtons_[id] = &row->tapArea();
        riverRows_[id] = row.get();
        if (expand != nullptr) {
            expandButtons_[*id] = expand;
        }
        tree_.pack_start(*row, Gtk::PACK_SHRINK);
        rows_.push_back(std::move(row));
    };

    // Home comes first and is added even when there are no folders.
    addRow(std::nullopt, "Home", 0, 0, false);
    // Depth first from the top level, each folder's sub-folders under it while it is open; a
    // folder already on the way down is not entered again.
    std::set<std::int64_t> path;
    // A std::function, so that the lambda can call itself. With 2 inside 1, 3 inside 2, and 1 and
    // 2 open, the rows after Home are 1, 2 and 3 at depths 0, 1 and 2, with start margins of 0, 20
    // and 40.
    std::function<void(std::optional<std::int64_t>, int)> addLevel =
        [&](std::optional<std::int64_t> parent, int depth) {
            const auto it = children.find(parent);
            if (it == children.end()) {
                return;
            }
            for (const db::River* r : it->second) {
                if (!path.insert(r->id).second) {
                    continue;
                }
                const bool hasChildren = children.count(r->id) > 0;
                addRow(r->id, r->name, riverDisplayColor(r->id, r->colorValue), depth, hasChildren);
                if (hasChildren && expanded_ && expanded_->count(r->id) > 0) {
                    addLevel(r->id, depth + 1);
                }
                // Only the ancestors of the current folder stay in path, so it is taken out once
                // its sub-tree is done.
                path.erase(r->id);
            }
        };
    addLevel(std::nullopt, 0);
}

// Replaces the whole recent section. The quiet line appears for an empty or failed result; any
// other result that is not a list shows neither rows nor the line.
void PhoneFoldersPage::showRecent(const AsyncValue<std::vector<notes::RecentThought>>& value) {
    const auto* notes = value.valueOrNull();
    const RecentNotesBody body =
        recentNotesBody(value.hasError(), notes != nullptr, notes == nullptr || notes->empty());
    for (auto& row : recentRows_) {
        recent_.remove(*row);
    }
    recentRows_.clear();
    recentIds_.clear();
    quiet_.set_visible(body == RecentNotesBody::empty || body == RecentNotesBody::failed);
    quiet_.set_text(body == RecentNotesBody::failed ? kRecentNotesFailedText
                                                    : kRecentNotesEmptyText);
    if (body != RecentNotesBody::list) {
        return;
    }
    // This relies on recentNotesBody answering list only when a value is present, as notes is
    // dereferenced without another check.
    for (const notes::RecentThought& note : *notes) {
        const std::int64_t id = note.id;
        auto row = std::make_unique<RecentNoteRow>(note, [this, id] {
            auto open = actions_.openNote;
            const std::weak_ptr<bool> alive = alive_;
            // showRecent destroys these rows, so the action runs after the row's tap handler has
            // returned.
            Glib::signal_idle().connect_once([open, alive, id] {
                if (alive.lock() && open) {
                    open(id);
                }
            });
        });
        row->set_name("phone-folders-recent-" + std::to_string(id));
        // The constructor's show_all() does not cover rows added later.
        row->show_all();
        recent_.pack_start(*row, Gtk::PACK_SHRINK);
        recentRows_.push_back(std::move(row));
        recentIds_.push_back(id);
    }
}

// Replaces all buttons at once. The vector is taken by value so that each tap can be moved into
// its handler.
void PhoneFoldersPage::setDestinations(std::vector<PhoneFolderDestination> destinations) {
    for (auto& button : destinationButtons_) {
        destinations_.remove(*button);
    }
    destinationButtons_.clear();
    for (PhoneFolderDestination& d : destinations) {
        auto button = std::make_unique<Gtk::Button>();
        flatButton(*button);
        button->get_style_context()->add_class("kv-phone-destination");
        // The widget name doubles as the key that destination() searches for, so changing the
        // prefix here means changing it there.
        button->set_name("phone-folders-destination-" + d.label);
        button->get_accessible()->set_name(d.label);
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name(d.icon, Gtk::ICON_SIZE_BUTTON);
        icon->set_pixel_size(22);
        auto* label = Gtk::make_managed<Gtk::Label>();
        // Escaped because the label is placed inside markup, where a bare ampersand would not
        // parse.
        label->set_markup("<small>" + Glib::Markup::escape_text(d.label) + "</small>");
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        column->pack_start(*icon, Gtk::PACK_SHRINK);
        column->pack_start(*label, Gtk::PACK_SHRINK);
        column->set_opacity(0.78);
        button->add(*column);
        // Unlike the folder and note taps, this one runs within the click itself, not from an idle
        // callback.
        button->signal_clicked().connect([tap = std::move(d.tap)] {
            if (tap) {
                tap();
            }
        });
        button->show_all();
        destinations_.pack_start(*button, Gtk::PACK_EXPAND_WIDGET);
        destinationButtons_.push_back(std::move(button));
    }
}

// Gives the row's tap area, not the row itself; like the row, it lasts only until the next
// rebuild.
Gtk::Button* PhoneFoldersPage::rowFor(std::optional<std::int64_t> riverId) {
    const auto it = rowButtons_.find(riverId);
    return it == rowButtons_.end() ? nullptr : it->second;
}

Gtk::Button* PhoneFoldersPage::expandButtonFor(std::int64_t riverId) {
    const auto it = expandButtons_.find(riverId);
    return it == expandButtons_.end() ? nullptr : it->second;
}

// Compares full widget names, so "Tasks" finds "phone-folders-destination-Tasks". If two share a
// label the first is returned, and an unknown label gives null.
Gtk::Button* PhoneFoldersPage::destination(const std::string& label) {
    for (auto& button : destinationButtons_) {
        if (button->get_name() == "phone-folders-destination-" + label) {
            return button.get();
        }
    }
    return nullptr;
}

}  // namespace kestrova::home
