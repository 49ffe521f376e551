#include "features/thought_editor/view/ui/note_actions_menu.h"

#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "core/text/whitespace.h"

namespace kestrova::thought_editor::view {
namespace {

const char* iconFor(NoteAction action, const NoteActionsFacts& facts) {
    switch (action) {
        case NoteAction::process:
            return "mail-forward-symbolic";
        case NoteAction::pin:
            return facts.pinned ? "view-pin-symbolic" : "pin-symbolic";
        case NoteAction::aiFormat:
            return "starred-symbolic";
        case NoteAction::aiChat:
            return "user-available-symbolic";
        case NoteAction::sensitive:
            return facts.effectivelySensitive() ? "view-conceal-symbolic" : "view-reveal-symbolic";
        case NoteAction::archive:
            return "folder-symbolic";
        case NoteAction::removeSource:
            return "edit-cut-symbolic";
        case NoteAction::remove:
            return "user-trash-symbolic";
        case NoteAction::share:
            return "emblem-shared-symbolic";
        case NoteAction::starMap:
            return "weather-clear-night-symbolic";
    }
    return "image-missing-symbolic";
}

Gtk::Label* label(const std::string& text, bool dim = false) {
    auto* l = Gtk::manage(new Gtk::Label(text));
    l->set_xalign(0);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    if (dim) {
        l->get_style_context()->add_class("dim-label");
    }
    return l;
}

}  // namespace

NoteActionsMenu::NoteActionsMenu(Gtk::Button& anchor, NoteActionsMenuHost host)
    : anchor_(anchor), host_(std::move(host)) {
    for (auto* popover : {&menu_, &backlinks_}) {
        popover->set_relative_to(anchor_);
        popover->set_position(Gtk::POS_BOTTOM);
        popover->get_style_context()->add_class("kv-note-actions");
    }
    // Backlinks row: icon, title and summary, then a spinner or the count.
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    row->pack_start(*Gtk::manage(new Gtk::Image("insert-link-symbolic", Gtk::ICON_SIZE_BUTTON)),
                    false, false);
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    texts->pack_start(*label("Backlinks"), false, false);
    summary_.set_xalign(0);
    summary_.get_style_context()->add_class("dim-label");
    texts->pack_start(summary_, false, false);
    row->pack_start(*texts, true, true);
    row->pack_end(badge_, false, false);
    row->pack_end(spinner_, false, false);
    badge_.get_style_context()->add_class("kv-count-badge");
    spinner_.set_size_request(20, 20);
    backlinksRow_.add(*row);
    backlinksRow_.set_relief(Gtk::RELIEF_NONE);
    backlinksRow_.signal_clicked().connect([this] { openBacklinks(); });
    grid_.set_max_children_per_line(4);
    grid_.set_min_children_per_line(3);
    grid_.set_selection_mode(Gtk::SELECTION_NONE);
    grid_.set_column_spacing(14);
    grid_.set_row_spacing(16);
    grid_.set_homogeneous(true);
    menuColumn_.set_margin_start(16);
    menuColumn_.set_margin_end(16);
    menuColumn_.set_margin_top(10);
    menuColumn_.set_margin_bottom(18);
    menuColumn_.pack_start(backlinksRow_, false, false);
    menuColumn_.pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->add(grid_);
    menuColumn_.pack_start(*scroller, true, true);
    menuColumn_.pack_start(dates_, false, false);
    menu_.add(menuColumn_);
    menuColumn_.show_all();

    auto* head = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    head->pack_start(*Gtk::manage(new Gtk::Image("insert-link-symbolic", Gtk::ICON_SIZE_BUTTON)),
                     false, false);
    auto* headTexts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    headTexts->pack_start(*label("Backlinks"), false, false);
    headTexts->pack_start(*label("Thoughts that link here", true), false, false);
    head->pack_start(*headTexts, true, true);
    head->pack_end(backlinksCount_, false, false);
    head->pack_end(backlinksSpinner_, false, false);
    backlinksCount_.get_style_context()->add_class("kv-count-badge");
    backlinksColumn_.set_margin_start(12);
    backlinksColumn_.set_margin_end(12);
    backlinksColumn_.set_margin_top(10);
    backlinksColumn_.set_margin_bottom(10);
    backlinksColumn_.pack_start(*head, false, false);
    backlinksColumn_.pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
    auto* list = Gtk::manage(new Gtk::ScrolledWindow());
    list->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    list->add(backlinkList_);
    backlinksColumn_.pack_start(*list, true, true);
    backlinkList_.set_activate_on_single_click(true);
    backlinkList_.signal_row_activated().connect([this](Gtk::ListBoxRow* r) {
        const auto index = static_cast<std::size_t>(r->get_index());
        if (index < backlinkRows_.size()) {
            const std::int64_t id = backlinkRows_[index].id;
            backlinks_.popdown();
            if (host_.openNote) {
                host_.openNote(id);
            }
        }
    });
    backlinks_.add(backlinksColumn_);
    backlinksColumn_.show_all();
}

NoteActionsMenu::~NoteActionsMenu() {
    *alive_ = false;
    reload_.cancel();
}

void NoteActionsMenu::toggle() {
    if (menu_.get_visible()) {
        menu_.popdown();
        return;
    }
    backlinks_.popdown();
    rebuildMenu();
    menu_.popup();
    loadBacklinks();
}

void NoteActionsMenu::openBacklinks() {
    menu_.popdown();
    rebuildBacklinks();
    backlinks_.popup();
    loadBacklinks();
}

void NoteActionsMenu::scheduleBacklinksReload() {
    if (!host_.timers) {
        host_.timers = mainLoopTimerSource();
    }
    reload_.start(host_.timers->oneShot(kBacklinksReloadDelay, [this, alive = alive_] {
        if (!*alive) {
            return;
        }
        reload_.clear();
        // A hidden list is read when it is next shown.
        if (menu_.get_visible() || backlinks_.get_visible()) {
            loadBacklinks();
        }
    }));
}

void NoteActionsMenu::rebuildMenu() {
    const auto note = host_.note ? host_.note() : std::nullopt;
    for (auto* child : grid_.get_children()) {
        grid_.remove(*child);
    }
    buttons_.clear();
    for (auto* child : dates_.get_children()) {
        dates_.remove(*child);
    }
    if (!note) {
        return;
    }
    const auto pane = host_.paneSize ? host_.paneSize() : std::nullopt;
    const auto size =
        thoughtActionsPanelSize(240, pane ? std::optional(pane->first) : std::nullopt,
                                pane ? std::optional(pane->second) : std::nullopt, std::nullopt);
    menuColumn_.set_size_request(static_cast<int>(size.width) - 32, -1);
    auto facts = noteActionsFacts(
        *note, host_.sensitiveFolders ? host_.sensitiveFolders() : std::set<std::int64_t>{},
        host_.isSourcePane);
    facts.showStarMap = host_.showStarMap;
    if (host_.adjustFacts) {
        host_.adjustFacts(facts);
    }
    for (const auto& button : noteActionButtons(facts, host_.wired)) {
        auto* tile = Gtk::manage(new Gtk::Button());
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
        Gtk::Widget* icon = nullptr;
        if (button.action == NoteAction::starMap && host_.starMapIcon) {
            icon = host_.starMapIcon(24);  // the large toolbar size of the other tiles
        }
        if (icon == nullptr) {
            icon = Gtk::manage(
                new Gtk::Image(iconFor(button.action, facts), Gtk::ICON_SIZE_LARGE_TOOLBAR));
        }
        icon->set_halign(Gtk::ALIGN_CENTER);
        box->pack_start(*icon, false, false);
        auto* text = Gtk::manage(new Gtk::Label(button.label));
        box->pack_start(*text, false, false);
        tile->add(*box);
        tile->set_relief(Gtk::RELIEF_NONE);
        tile->set_size_request(72, -1);
        tile->get_accessible()->set_name(button.label);
        if (button.tooltip) {
            tile->set_tooltip_text(*button.tooltip);
        }
        tile->set_sensitive(button.enabled);
        auto style = tile->get_style_context();
        style->add_class("kv-note-action");
        if (button.selected) {
            style->add_class("kv-selected");
        }
        if (button.action == NoteAction::remove) {
            style->add_class("kv-destructive");
        }
        tile->signal_clicked().connect([this, action = button.action, row = *note] {
            // The menu closes first, then the action runs on the note as the menu read it.
            menu_.popdown();
            if (host_.run) {
                host_.run(action, row);
            }
        });
        grid_.add(*tile);
        buttons_.emplace_back(button, tile);
    }
    for (auto [name, value] :
         {std::pair{"Date created", note->createdAt}, std::pair{"Last edited", note->updatedAt}}) {
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        auto* key = label(name);
        key->get_style_context()->add_class("kv-date-label");
        auto* shown = label(formatNoteTimestamp(value));
        shown->set_xalign(1);
        line->pack_start(*key, false, false);
        line->pack_end(*shown, true, true);
        dates_.pack_start(*line, false, false);
    }
    grid_.show_all();
    dates_.show_all();
    rebuildBacklinks();
}

void NoteActionsMenu::rebuildBacklinks() {
    summary_.set_text(backlinksSummary(backlinkRows_.size(), loading_));
    spinner_.set_visible(loading_);
    loading_ ? spinner_.start() : spinner_.stop();
    badge_.set_text(std::to_string(backlinkRows_.size()));
    badge_.set_visible(!loading_);  // the menu shows 0 too
    backlinksSpinner_.set_visible(loading_);
    loading_ ? backlinksSpinner_.start() : backlinksSpinner_.stop();
    backlinksCount_.set_text(std::to_string(backlinkRows_.size()));
    backlinksCount_.set_visible(!loading_ && !backlinkRows_.empty());
    for (auto* child : backlinkList_.get_children()) {
        backlinkList_.remove(*child);
    }
    const int height = loading_ || backlinkRows_.empty()
                           ? 168
                           : std::min(static_cast<int>(backlinkRows_.size()) * 72, 360);
    backlinkList_.get_parent()->set_size_request(280 - 24, height);
    if (!loading_ && backlinkRows_.empty()) {
        auto* row = Gtk::manage(new Gtk::ListBoxRow());
        auto* empty = Gtk::manage(new Gtk::Label("No backlinks yet"));
        empty->get_style_context()->add_class("dim-label");
        row->add(*empty);
        row->set_activatable(false);
        backlinkList_.append(*row);
    }
    for (const auto& note : backlinkRows_) {
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        line->pack_start(
            *Gtk::manage(new Gtk::Image("text-x-generic-symbolic", Gtk::ICON_SIZE_BUTTON)), false,
            false);
        auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        const std::string title(text::trim(note.title.value_or("")));
        texts->pack_start(*label(title.empty() ? "Untitled" : title), false, false);
        if (const auto subtitle = backlinkSubtitle(note)) {
            auto* sub = label(*subtitle, true);
            sub->set_lines(2);
            sub->set_line_wrap(true);
            texts->pack_start(*sub, false, false);
        }
        line->pack_start(*texts, true, true);
        line->pack_end(*Gtk::manage(new Gtk::Image("go-next-symbolic", Gtk::ICON_SIZE_MENU)), false,
                       false);
        line->set_margin_top(6);
        line->set_margin_bottom(6);
        auto* row = Gtk::manage(new Gtk::ListBoxRow());
        row->add(*line);
        backlinkList_.append(*row);
    }
    backlinkList_.show_all();
}

void NoteActionsMenu::loadBacklinks() {
    const auto note = host_.note ? host_.note() : std::nullopt;
    ++loadGeneration_;
    if (!note || host_.thoughts == nullptr) {
        backlinkRows_.clear();
        loading_ = false;
        rebuildBacklinks();
        return;
    }
    loading_ = true;
    rebuildBacklinks();
    spawn(runBacklinkLoad(loadGeneration_, alive_), "loading backlinks");
}

Task<void> NoteActionsMenu::runBacklinkLoad(std::uint64_t generation, std::shared_ptr<bool> alive) {
    const auto note = host_.note ? host_.note() : std::nullopt;
    std::optional<std::vector<db::Thought>> rows;
    try {
        auto loading = host_.thoughts->findBacklinks(
            *note, host_.includeSensitive && host_.includeSensitive());
        rows = co_await std::move(loading);
    } catch (const std::exception& e) {
        g_warning("loading backlinks failed: %s", e.what());
    }
    if (!*alive || generation != loadGeneration_) {
        co_return;
    }
    // A failure keeps the list as it was.
    if (rows) {
        backlinkRows_ = std::move(*rows);
    }
    loading_ = false;
    rebuildBacklinks();
}

}  // namespace kestrova::thought_editor::view
