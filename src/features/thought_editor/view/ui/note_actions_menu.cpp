/*
 * Builds and refreshes two popovers under one header button: a menu of actions on the open note,
 * and a list of the notes that link to it. With a note open, showing either one draws it first
 * from the rows already held, then starts a backlink read whose answer redraws both. The rows and
 * the loading flag are shared, so the menu's summary and the list show the same state. A read is a
 * coroutine that can outlast a newer read or the menu itself, so it carries a generation number
 * and a shared alive flag and checks both before it changes anything.
 */
#include "features/thought_editor/view/ui/note_actions_menu.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <algorithm>

#include "core/text/whitespace.h"
#include "design/widgets/task_checkbox_geometry.h"
#include "design/widgets/theme_runtime.h"

namespace kestrova::thought_editor::view {
namespace {

// Pin, sensitive and archive take their icon from the note's state, so it has to be worked out
// again at each opening; the other actions have a fixed one. An archived note, for example, gets
// the unarchive icon.
design::AppIcon iconFor(NoteAction action, const NoteActionsFacts& facts) {
    using design::AppIcon;
    switch (action) {
        case NoteAction::process:
            return AppIcon::process;
        case NoteAction::pin:
            return facts.pinned ? AppIcon::pinned : AppIcon::pin;
        case NoteAction::aiFormat:
            return AppIcon::sparkle;
        case NoteAction::aiChat:
            return AppIcon::chat;
        case NoteAction::sensitive:
            return facts.effectivelySensitive() ? AppIcon::hidden : AppIcon::visible;
        case NoteAction::archive:
            return facts.archived ? AppIcon::unarchive : AppIcon::archive;
        case NoteAction::removeSource:
            return AppIcon::unlink;
        case NoteAction::remove:
            return AppIcon::trash;
        case NoteAction::share:
            return AppIcon::share;
        case NoteAction::starMap:
            return AppIcon::starMap;
    }
    // Reached only by a value outside the cases above, so the function still returns an icon.
    return AppIcon::note;
}

// Archive in its pink-leaning tint, Delete in the error colour, the rest in the accent.
design::Argb accentFor(NoteAction action, const design::ColorScheme& scheme) {
    switch (action) {
        case NoteAction::archive: {
            const design::Argb tint =
                design::lerpColor(scheme.tertiaryOrSecondary(), 0xFFFF84C1, 0.58);
            // Its label is small text: the pale pink on a light menu is taken towards the text
            // colour until it reads (4.5 to 1), keeping its hue.
            const auto contrast = [&](design::Argb c) {
                // The contrast ratio puts the lighter luminance on top, so the same test works on
                // light and dark surfaces. A tint of luminance 0.25 on a white surface gives 1.05
                // / 0.30 = 3.5, which is under 4.5 and starts the loop below.
                const double a = design::relativeLuminance(c);
                const double b = design::relativeLuminance(scheme.surface);
                return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
            };
            design::Argb shown = tint;
            // Each step mixes from the original tint, not from the last result, so step 3 is
            // exactly 30% of the way to the text colour. The loop stops at the first mix that
            // reads, and step 10 ends it at the text colour itself even if that falls short of
            // 4.5.
            for (int step = 1; step <= 10 && contrast(shown) < 4.5; ++step) {
                shown = design::lerpColor(tint, scheme.onSurface, step / 10.0);
            }
            return shown;
        }
        case NoteAction::remove:
            return scheme.error;
        default:
            return scheme.primary;
    }
}

constexpr double kTileSize = 68;

// The label is managed, so the container it is packed into owns it; a caller must pack it and not
// delete it.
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

NoteActionsMenu::NoteActionsMenu(design::AppTransparentIconButton& anchor, NoteActionsMenuHost host)
    : anchor_(anchor), host_(std::move(host)) {
    for (auto* popover : {&menu_, &backlinks_}) {
        popover->set_relative_to(anchor_);
        popover->set_position(Gtk::POS_BOTTOM);
        popover->get_style_context()->add_class("kv-note-actions");
        // Both popovers report to the same method on show and on hide, so the anchor follows them
        // however they close, a click outside included.
        popover->signal_show().connect([this] { showAnchorState(); });
        popover->signal_hide().connect([this] { showAnchorState(); });
    }
    // The panel is the menu's face: the popover around it takes its corners and no padding.
    auto css = Gtk::CssProvider::create();
    css->load_from_data("popover.kv-note-menu { padding: 0; border-radius: 18px; }");
    menu_.get_style_context()->add_class("kv-note-menu");
    // A provider added to one widget's style context styles that widget alone, so the backlinks
    // popover keeps its own padding and corners.
    menu_.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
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
    // The badge and the spinner share the row's end; rebuildBacklinks shows one and hides the
    // other.
    row->pack_end(badge_, false, false);
    row->pack_end(spinner_, false, false);
    badge_.get_style_context()->add_class("kv-count-badge");
    spinner_.set_size_request(20, 20);
    backlinksRow_.add(*row);
    backlinksRow_.set_relief(Gtk::RELIEF_NONE);
    backlinksRow_.signal_clicked().connect([this] { openBacklinks(); });
    // The panel is built once around widgets the menu owns. Later openings change only what is
    // inside the grid, the dates box and the backlinks row.
    panel_ = std::make_unique<design::AppContextualMenuPanel>(
        std::vector<Gtk::Widget*>{&backlinksRow_}, grid_, &dates_);
    menu_.add(*panel_);
    panel_->show_all();

    // A widget can have only one parent, so the list's popover needs its own heading, count and
    // spinner beside those of the menu row.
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
    // With no sideways scrolling, long titles are cut with an ellipsis at the list's width.
    list->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    list->add(backlinkList_);
    backlinksColumn_.pack_start(*list, true, true);
    backlinkList_.set_activate_on_single_click(true);
    backlinkList_.signal_row_activated().connect([this](Gtk::ListBoxRow* r) {
        // Rows are appended in the order of backlinkRows_, so a row's index finds its note. The
        // bounds check also covers the "No backlinks yet" row, which has index 0 while the vector
        // is empty.
        const auto index = static_cast<std::size_t>(r->get_index());
        if (index < backlinkRows_.size()) {
            // The id is copied out first, so the call below does not depend on the vector, which a
            // reload may replace.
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
    // The content is rebuilt before the popup, so the menu opens with the current note, and the
    // read starts last, so opening never waits for it.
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
        // The main loop's timer source is created on first need and then kept in the host for
        // later reloads.
        host_.timers = mainLoopTimerSource();
    }
    // The callback holds its own copy of the alive flag, because it must be able to ask whether
    // the menu exists without going through it.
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
    // The note is read once here, and the tiles, the dates and the pressed handlers all work from
    // this one copy.
    const auto note = host_.note ? host_.note() : std::nullopt;
    // These entries hold plain pointers to tiles, so they are dropped before any tile can be
    // destroyed.
    buttons_.clear();
    for (auto* child : dates_.get_children()) {
        dates_.remove(*child);
    }
    if (!note) {
        // With no note, the grid lets go of the tiles before the map destroys them; the other
        // order would leave it holding dead widgets.
        grid_.setActions({});
        tiles_.clear();
        return;
    }
    const auto pane = host_.paneSize ? host_.paneSize() : std::nullopt;
    const auto size =
        thoughtActionsPanelSize(240, pane ? std::optional(pane->first) : std::nullopt,
                                pane ? std::optional(pane->second) : std::nullopt, std::nullopt);
    // Only the width is fixed; -1 leaves the height to the content.
    panel_->set_size_request(static_cast<int>(size.width), -1);
    auto facts = noteActionsFacts(
        *note, host_.sensitiveFolders ? host_.sensitiveFolders() : std::set<std::int64_t>{},
        host_.isSourcePane);
    facts.showStarMap = host_.showStarMap;
    // The page's changes come last, so they can override the facts gathered above, and they still
    // come before the buttons are derived from them.
    if (host_.adjustFacts) {
        host_.adjustFacts(facts);
    }
    std::vector<design::AppContextualActionButton*> placed;
    std::set<NoteAction> offered;
    for (const auto& button : noteActionButtons(facts, host_.wired)) {
        design::AppContextualActionButton& tile = tileFor(button, facts);
        if (button.enabled) {
            tile.setOnPressed([this, action = button.action, row = *note] {
                // The menu closes first, then the action runs on the note as the menu read it.
                menu_.popdown();
                if (host_.run) {
                    host_.run(action, row);
                }
            });
        } else {
            // Tiles are reused, so a disabled one may still carry the handler of an earlier
            // opening, with that opening's note. The empty handler clears it.
            tile.setOnPressed({});
        }
        placed.push_back(&tile);
        offered.insert(button.action);
        buttons_.emplace_back(button, &tile);
    }
    grid_.setActions(placed);
    // Tiles of actions no longer offered go once the grid has let them go.
    std::erase_if(tiles_, [&](const auto& entry) { return !offered.contains(entry.first); });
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
    dates_.show_all();
    // The rows from the last read are drawn at once, so the backlinks row is filled before the new
    // read answers.
    rebuildBacklinks();
}

design::AppContextualActionButton& NoteActionsMenu::tileFor(const NoteActionButton& button,
                                                            const NoteActionsFacts& facts) {
    const design::ColorScheme& scheme = design::ThemeRuntime::instance().drawn().scheme;
    // Indexing the map adds an empty slot for an action not seen before, and that null is how a
    // new tile is told from a reused one.
    auto& slot = tiles_[button.action];
    const bool made = slot == nullptr;
    if (made) {
        slot = std::make_unique<design::AppContextualActionButton>(
            iconFor(button.action, facts), button.label, accentFor(button.action, scheme),
            kTileSize);
        // The gradient and the custom glyph are set once, since they stay the same for the tile's
        // life. Icon, accent and texts follow the note and the theme, so they are set again at
        // each opening.
        if (button.action == NoteAction::aiFormat) {
            slot->setIconGradient(design::Gradient{
                {0, 0xFFFF9F8A}, {1.0 / 3, 0xFFFFD46B}, {2.0 / 3, 0xFF8ED8FF}, {1, 0xFFC6A7FF}});
        }
        if (button.action == NoteAction::starMap && host_.starMapGlyph) {
            slot->setGlyphPainter(host_.starMapGlyph);
        }
    }
    design::AppContextualActionButton& tile = *slot;
    tile.setIcon(iconFor(button.action, facts));
    tile.setAccent(accentFor(button.action, scheme));
    tile.setLabel(button.label);
    tile.setTooltip(button.tooltip.value_or(button.label));
    // A toggle that turned on since the last opening fills its ring as the menu shows.
    tile.setSelected(button.selected, !made);
    return tile;
}

void NoteActionsMenu::showAnchorState() {
    // The state is computed from both popovers and not flipped, because going from the menu to the
    // list hides one and shows the other. Whichever signal comes last leaves the right answer.
    anchor_.setSelected(menu_.get_visible() || backlinks_.get_visible());
}

// Draws everything about backlinks, in the menu row and in the list, from backlinkRows_ and
// loading_. It has to be called after either one changes.
void NoteActionsMenu::rebuildBacklinks() {
    summary_.set_text(backlinksSummary(backlinkRows_.size(), loading_));
    spinner_.set_visible(loading_);
    loading_ ? spinner_.start() : spinner_.stop();
    badge_.set_text(std::to_string(backlinkRows_.size()));
    badge_.set_visible(!loading_);  // the menu shows 0 too
    backlinksSpinner_.set_visible(loading_);
    loading_ ? backlinksSpinner_.start() : backlinksSpinner_.stop();
    backlinksCount_.set_text(std::to_string(backlinkRows_.size()));
    // The list's heading hides a count of zero, since the placeholder row below already says it.
    backlinksCount_.set_visible(!loading_ && !backlinkRows_.empty());
    for (auto* child : backlinkList_.get_children()) {
        backlinkList_.remove(*child);
    }
    // A row is given 72 pixels: three rows make 216, five make 360, and from there on the list
    // scrolls. Loading or empty, the height is a fixed 168.
    const int height = loading_ || backlinkRows_.empty()
                           ? 168
                           : std::min(static_cast<int>(backlinkRows_.size()) * 72, 360);
    // A list box cannot scroll by itself, so its parent is the viewport the scrolled window put
    // around it. The 24 taken off is the column's two side margins of 12.
    backlinkList_.get_parent()->set_size_request(280 - 24, height);
    // The placeholder waits for the read to end, so a first load does not claim there are none.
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
    // The number goes up even when no read follows, so an earlier read still under way cannot
    // refill a list that is cleared here. If read 4 is running and this makes it 5, the answer to
    // 4 is dropped.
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
    // The arguments are copies that live in the coroutine, so the alive flag can still be read
    // after the menu is gone.
    const auto note = host_.note ? host_.note() : std::nullopt;
    std::optional<std::vector<db::Thought>> rows;
    try {
        auto loading = host_.thoughts->findBacklinks(
            *note, host_.includeSensitive && host_.includeSensitive());
        rows = co_await std::move(loading);
    } catch (const std::exception& e) {
        g_warning("loading backlinks failed: %s", e.what());
    }
    // The alive flag is tested first because loadGeneration_ belongs to the menu. An outdated read
    // also leaves loading_ alone, as the newer one will clear it.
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
