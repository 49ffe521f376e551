/*
 * Drives a link card that floats over a note. check() reads the trigger at the caret into
 * current_, scheduleSearch() delays or skips the search, runSearch() gathers rows in a coroutine,
 * and apply() fills the model, rebuilds the list and places the card. Accepting a row ends in
 * insertLink(), straight away or after createAndLink() has made the note. Since the caret, the
 * text and the panel itself can change during a wait, answers are checked against alive_,
 * searchGeneration_ and isStale() before use. dismiss() resets the state of the current trigger.
 */
#include "features/thought_editor/view/ui/wiki_link_panel.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>

#include <algorithm>
#include <utility>

#include "core/text/case.h"
#include "core/text/whitespace.h"
#include "design/widgets/type_ahead.h"

namespace kestrova::thought_editor::view {
namespace {

// The lines limit takes effect only together with wrapping and ellipsizing, so wrapping is on for
// more than one line and a single line is simply cut at its end. The label is managed: the box it
// is packed into owns it.
Gtk::Label* mutedLabel(const std::string& text, int lines) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_lines(lines);
    label->set_line_wrap(lines > 1);
    label->get_style_context()->add_class("dim-label");
    return label;
}

}  // namespace

// Builds the widgets once, hidden; later calls only refill list_, move the card and show or hide
// it. The handlers capture this, which works because the widgets that emit them are members.
WikiLinkPanel::WikiLinkPanel(Gtk::Overlay& overlay, DocumentView& view, WikiLinkPanelHost host)
    : overlay_(overlay), view_(view), host_(std::move(host)), css_(Gtk::CssProvider::create()) {
    // A rounded, raised card; the source badge is a pill tinted with the accent colour.
    css_->load_from_data(
        ".kv-wiki-link-panel { border-radius: 14px; background-color: @theme_base_color;"
        " box-shadow: 0 5px 10px alpha(black, 0.22); }"
        ".kv-wiki-link-panel > border { border-radius: 14px; }"
        ".kv-wiki-link-badge { border-radius: 999px; padding: 1px 8px; font-weight: bold;"
        " background-color: alpha(@theme_selected_bg_color, 0.12); }");
    // A provider added to one style context does not reach the widget's children, so rebuild()
    // adds the same provider to each badge.
    card_.get_style_context()->add_provider(css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    card_.get_style_context()->add_class("kv-wiki-link-panel");
    card_.set_halign(Gtk::ALIGN_START);
    card_.set_valign(Gtk::ALIGN_START);
    // A show_all() on the page must not reveal the card before there is an answer to show. It
    // stops show_all() on the card as well, which is why the column inside is shown on its own
    // below.
    card_.set_no_show_all(true);
    heading_.set_text("Link to note");
    heading_.set_xalign(0);
    heading_.get_style_context()->add_class("heading");
    sourcesToggle_.set_image_from_icon_name("emblem-shared-symbolic", Gtk::ICON_SIZE_BUTTON);
    sourcesToggle_.set_tooltip_text("Include sources");
    sourcesToggle_.get_accessible()->set_name("Include sources");
    sourcesToggle_.set_relief(Gtk::RELIEF_NONE);
    sourcesToggle_.set_can_focus(false);
    sourcesToggle_.set_focus_on_click(false);
    sourcesToggle_.signal_toggled().connect([this] {
        // set_active() in setIncludeSources() emits the same signal as a click; the flag tells the
        // two apart.
        if (!settingToggle_) {
            setIncludeSources(sourcesToggle_.get_active());
        }
    });
    header_.pack_start(heading_, true, true);
    header_.pack_end(sourcesToggle_, false, false);
    header_.set_margin_start(12);
    header_.set_margin_end(6);
    header_.set_margin_top(4);
    // Without sideways scrolling the rows get the card's width, so long titles are cut rather than
    // widening the list.
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.set_vexpand(true);
    // Passes the list's own height up through the scroller, which is what place() measures to
    // shrink the card around a short list.
    scroller_.set_propagate_natural_height(true);
    list_.set_selection_mode(Gtk::SELECTION_SINGLE);
    list_.set_activate_on_single_click(true);
    list_.set_can_focus(false);
    list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        // Focus goes back to the text before the row is accepted: isStale() refuses a trigger in
        // the note's text while the text view has no focus, and nothing would be linked.
        model_.highlight = row->get_index();
        refocus();
        acceptHighlighted();
    });
    scroller_.add(list_);
    empty_.set_text("No matching notes");
    empty_.get_style_context()->add_class("dim-label");
    empty_.set_margin_top(16);
    empty_.set_margin_bottom(16);
    column_.pack_start(header_, false, false);
    column_.pack_start(scroller_, true, true);
    column_.pack_start(empty_, false, false);
    card_.add(column_);
    column_.show_all();
    overlay_.add_overlay(card_);
    // The card must take clicks itself instead of letting them through to the text beneath.
    overlay_.set_overlay_pass_through(card_, false);
}

// Coroutines hold their own reference to the flag, so after a wait they can still read that the
// panel is gone. The flag is cleared first, then the timer that captures this is cut, and the card
// leaves the overlay before the member is destroyed.
WikiLinkPanel::~WikiLinkPanel() {
    *alive_ = false;
    debounce_.disconnect();
    static_cast<Gtk::Container&>(overlay_).remove(card_);
}

// Gives the trigger as check() last accepted it, which may lag behind the caret; triggerAtCaret()
// is the fresh reading.
std::optional<WikiLinkTrigger> WikiLinkPanel::trigger() const {
    if (!current_) {
        return std::nullopt;
    }
    return current_->trigger;
}

// Only stores the target. The panel follows it at the next check(), and an insert or refocus in
// between already uses the new one.
void WikiLinkPanel::setInlineTarget(std::shared_ptr<WikiLinkInlineTarget> target) {
    inline_ = std::move(target);
}

// Focus returns to wherever the current trigger was read: the cell's field for an inline one,
// otherwise the note's text view.
void WikiLinkPanel::refocus() {
    if (current_ && isInline(*current_) && inline_ && inline_->focus) {
        inline_->focus();
    } else {
        view_.grab_focus();
    }
}

// Reads the trigger afresh and changes nothing, so isStale() can compare its result with an older
// one. An inline target whose read() gives nothing falls through to the note's selection, while
// one that gives text without a trigger ends the look there. In the note, the selection must be
// collapsed, in a text block and in the focused view.
std::optional<WikiLinkPanel::Current> WikiLinkPanel::triggerAtCaret() const {
    // A cell being edited has the caret: its text, not the note's, holds the trigger. Its
    // current has no node id.
    if (inline_ && inline_->read) {
        if (const auto value = inline_->read()) {
            const auto caret = static_cast<long>(value->second);
            auto found = findWikiLinkTrigger(value->first.text, caret, caret, false);
            if (!found) {
                return std::nullopt;
            }
            return Current{std::string(), value->first.text, std::move(*found)};
        }
    }
    const auto& selection = view_.editor().selection();
    if (!selection || !selection->isCollapsed() || !view_.is_focus()) {
        return std::nullopt;
    }
    const auto block = view_.editor().document().byId(selection->extent.nodeId);
    if (!block || !block->isTextBlock()) {
        return std::nullopt;
    }
    const auto caret = static_cast<long>(selection->extent.offset);
    auto found = findWikiLinkTrigger(block->text.text, caret, caret, view_.composing());
    if (!found) {
        return std::nullopt;
    }
    return Current{block->id, block->text.text, std::move(*found)};
}

// Brings the panel in line with the caret, and may be called repeatedly: without a trigger it
// dismisses, otherwise it updates current_ and the anchor and leaves the rest to scheduleSearch().
void WikiLinkPanel::check() {
    const auto found = triggerAtCaret();
    if (!found) {
        // Leaving the trigger ends the effect of Escape, so coming back to the same letters opens
        // the card again.
        suppressed_.reset();
        dismiss();
        return;
    }
    // The comparison covers the node, its whole text and the trigger, so an edit anywhere in that
    // block also lifts the suppression.
    if (suppressed_ && *suppressed_ == *found) {
        dismiss();
        return;
    }
    suppressed_.reset();
    // An Enter waiting for its row was meant for the trigger it was typed at, not for one the
    // caret has reached since.
    if (acceptOnArrival_ && !(current_ && *current_ == *found)) {
        acceptOnArrival_ = false;
        releaseKeys();
    }
    // Rows found for other letters are dropped at once, before the new search has run, so they
    // cannot be accepted for the new query. A card already open stays open and is redrawn without
    // them.
    if (found->trigger.query != lastQuerySeen_) {
        model_.resetHighlight();
        lastQuerySeen_ = found->trigger.query;
        model_.results.clear();
        model_.createTitle.reset();
        if (shown_) {
            rebuild();
        }
    }
    current_ = found;
    int x = 0;
    int y = 0;
    if (isInline(*found)) {
        const auto rect = inline_->caretRect ? inline_->caretRect(overlay_) : std::nullopt;
        if (!rect) {
            dismiss();
            return;
        }
        anchorX_ = rect->get_x();
        // The anchor is the point just under the caret with a gap of 6 pixels: a caret at y 200
        // with height 18 gives 224.
        anchorY_ = rect->get_y() + rect->get_height() + 6;
        scheduleSearch();
        return;
    }
    const auto caret = view_.caretRect();
    // A caret without a rectangle, or one that cannot be mapped into the overlay, leaves no
    // anchor, and the card closes instead of standing at an old place.
    if (!caret ||
        !view_.translate_coordinates(overlay_, static_cast<int>(caret->x),
                                     static_cast<int>(caret->y + caret->height + 6), x, y)) {
        dismiss();
        return;
    }
    anchorX_ = x;
    anchorY_ = y;
    scheduleSearch();
}

// Decides whether the current query needs a search. The pending timer is dropped on each call, so
// the delay counts from the latest check.
void WikiLinkPanel::scheduleSearch() {
    debounce_.disconnect();
    if (!current_) {
        return;
    }
    const std::string query = current_->trigger.query;
    if (lastSearched_ && *lastSearched_ == query && shown_) {
        if (!place()) {
            dismiss();
        }
        return;
    }
    // The generation is compared too because dismiss() raises it: a search from before a dismissal
    // has its answer thrown away and must not count as under way.
    if (running_ && running_->current == *current_ && running_->generation == searchGeneration_ &&
        running_->includeSources == includeSources_) {
        return;  // the search for these letters is under way: its answer is still the one
    }
    // From here on the answer of an earlier search is refused, even while the new one still waits
    // for its timer.
    ++searchGeneration_;
    // Letters wait for kSearchDelayMs, so "p", "l", "a" typed less than 140 ms apart cause one
    // search, for "pla". A query of nothing but whitespace is not delayed.
    if (!std::string(text::trim(query)).empty()) {
        debounce_ = Glib::signal_timeout().connect(
            [this] {
                if (current_) {
                    startSearch();
                }
                // Returning false makes the timeout fire once.
                return false;
            },
            kSearchDelayMs);
        return;
    }
    startSearch();
}

// Needs a current_ trigger. running_ is recorded before the coroutine starts, since the end of the
// search clears it by comparing generations.
void WikiLinkPanel::startSearch() {
    running_ = Running{*current_, searchGeneration_, includeSources_};
    spawn(runSearch(*current_, alive_), "searching notes to link");
}

// current_ only changes when check() runs, so comparing with it is not enough: the trigger is read
// again at the caret to notice edits and caret moves made since.
bool WikiLinkPanel::isStale(const Current& current) const {
    return !current_ || !(*current_ == current) || (!isInline(current) && !view_.is_focus()) ||
           !(triggerAtCaret() == current);
}

// The trigger and the flag are taken by value because the coroutine can outlive its caller and the
// panel. After a wait, *alive has to be read before any member is touched. Rows are gathered in
// locals, and the model changes only in apply().
Task<void> WikiLinkPanel::runSearch(Current current, std::shared_ptr<bool> alive) {
    const bool sources = includeSources_;
    const std::uint64_t generation = searchGeneration_;
    // However it ends, this search is no longer under way.
    struct Ended {
        WikiLinkPanel* panel;
        std::shared_ptr<bool> alive;
        std::uint64_t generation;
        ~Ended() {
            // If a newer search has started meanwhile, running_ describes that one and must stay.
            if (*alive && panel->running_ && panel->running_->generation == generation) {
                panel->running_.reset();
            }
        }
    } ended{this, alive, generation};
    const auto open = host_.openNote ? host_.openNote() : std::nullopt;
    // Without an open note the excluded id is 0.
    const std::int64_t openId = open ? open->id : 0;
    const bool sensitive = host_.includeSensitive && host_.includeSensitive();
    std::vector<db::Thought> results;
    std::map<std::int64_t, WikiLinkSuggestionSource> marks;
    std::map<std::int64_t, std::string> insightTitles;
    const std::string query(text::trim(current.trigger.query));
    try {
        if (!query.empty()) {
            std::vector<WikiLinkSearchHit> hits;
            if (host_.search) {
                auto searching = host_.search(query, sensitive, sources, openId);
                hits = co_await std::move(searching);
                if (!*alive) {
                    co_return;  // the panel went while the search ran
                }
            } else if (host_.thoughts != nullptr) {
                // Without the note search: the newest notes whose title holds the query.
                auto loading = host_.thoughts->noteLinkCandidates(openId);
                const std::string folded = text::foldCase(query);
                for (auto& row : co_await std::move(loading)) {
                    if (text::foldCase(row.title.value_or("")).find(folded) != std::string::npos) {
                        hits.push_back({std::move(row), std::nullopt});
                    }
                }
            }
            for (auto& hit : hits) {
                // Applied to the hits of both searches: the open note is no target for itself, and
                // notes belonging to an insight are left out while sources are off.
                if (hit.thought.id == openId || (!sources && hit.thought.insightId)) {
                    continue;
                }
                if (hit.insightTitle) {
                    insightTitles[hit.thought.id] = *hit.insightTitle;
                }
                results.push_back(std::move(hit.thought));
                // Counted after the filter, so skipped hits take up no places in the list.
                if (results.size() >= WikiLinkPanelModel::kMaxResults) {
                    break;
                }
            }
        } else if (host_.thoughts != nullptr) {
            std::set<std::int64_t> excluded{openId};
            auto loading = host_.thoughts->recentLinkTargets(excluded, sensitive, sources);
            std::vector<db::Thought> recent = co_await std::move(loading);
            if (!*alive) {
                co_return;
            }
            std::vector<db::Thought> recommended;
            if (host_.recommended) {
                for (const auto& note : recent) {
                    // Recent notes are excluded from the recommendations, so a note is not asked
                    // for twice.
                    excluded.insert(note.id);
                }
                auto recommending = host_.recommended(excluded, sensitive, sources);
                recommended = co_await std::move(recommending);
                if (!*alive) {
                    co_return;
                }
            }
            // The merge runs on a scratch model, leaving the one on screen untouched until the
            // answer has passed its last checks.
            WikiLinkPanelModel merged;
            setRecentAndRecommended(merged, recent, recommended);
            results = std::move(merged.results);
            marks = std::move(merged.sources);
            // The distinct insight ids are collected first, so that one read serves several notes
            // of the same insight.
            std::set<std::int64_t> insights;
            for (const auto& note : results) {
                if (note.insightId) {
                    insights.insert(*note.insightId);
                }
            }
            if (!insights.empty()) {
                auto reading = host_.thoughts->getThoughtsByIds(insights, sensitive);
                const auto rows = co_await std::move(reading);
                if (!*alive) {
                    co_return;
                }
                for (const auto& note : results) {
                    const auto found = note.insightId ? rows.find(*note.insightId) : rows.end();
                    if (found != rows.end()) {
                        insightTitles[note.id] = found->second.title.value_or("");
                    }
                }
            }
        }
    } catch (const std::exception& e) {
        g_warning("note link search failed: %s", e.what());
        // Only the search that is still the latest may give up the waiting Enter; if a newer one
        // has begun, Enter waits for that. The exchange clears the wait, so the held keys are
        // released once.
        if (*alive && generation == searchGeneration_ && std::exchange(acceptOnArrival_, false)) {
            releaseKeys();  // no row to wait for
        }
        co_return;
    }
    // The flag comes first because the other conditions read members. An answer is dropped when a
    // newer search was scheduled, the sources switch was flipped, or the trigger at the caret is
    // no longer the one searched for.
    if (!*alive || generation != searchGeneration_ || sources != includeSources_ ||
        isStale(current)) {
        co_return;
    }
    apply(current, std::move(results), std::move(marks), std::move(insightTitles));
}

// Puts an accepted answer on screen. The highlight is chosen before rebuild(), which selects that
// row, and the model is filled before place(), which sizes the card by its row count.
void WikiLinkPanel::apply(const Current& current, std::vector<db::Thought> results,
                          std::map<std::int64_t, WikiLinkSuggestionSource> sources,
                          std::map<std::int64_t, std::string> insightTitles) {
    const auto open = host_.openNote ? host_.openNote() : std::nullopt;
    // Worked out while results still holds the notes; they are moved into the model right after.
    model_.createTitle =
        wikiLinkCreateTitle(current.trigger.query, results, open ? open->title.value_or("") : "");
    model_.results = std::move(results);
    model_.sources = std::move(sources);
    model_.insightTitles = std::move(insightTitles);
    lastSearched_ = current.trigger.query;
    model_.highlightBestRow();
    rebuild();
    if (!place()) {
        dismiss();
        return;
    }
    shown_ = true;
    card_.show();
    // A waiting Enter is spent here, once the rows belong to the query it was typed for.
    if (std::exchange(acceptOnArrival_, false)) {
        acceptHighlighted();
        return;
    }
    // The rows' natural height is only right once the card is shown and styled: a measure taken
    // on the hidden card can keep the whole reckoned room, an empty band under the last row.
    std::weak_ptr<bool> alive = alive_;
    Glib::signal_idle().connect_once([this, alive] {
        if (!alive.expired() && shown_) {
            place();
        }
    });
}

// Sizes and moves the card for the current anchor and rows. False means there is no room for it,
// and the margins and size are left as they were.
bool WikiLinkPanel::place() {
    const auto placement = placeWikiLinkPanel(anchorX_, anchorY_, overlay_.get_allocated_width(),
                                              overlay_.get_allocated_height(), model_.rowCount());
    if (!placement) {
        return false;
    }
    // The room is reckoned for rows with a second line; a list of shorter rows takes only the
    // height it needs, so the card has no empty band under its last row.
    const int width = static_cast<int>(placement->width);
    // Lifts the height set by the previous call; otherwise the measure below could not come out
    // smaller than that, and the card would never shrink.
    card_.set_size_request(width, -1);
    int minimum = 0;
    int natural = 0;
    card_.get_preferred_height_for_width(width, minimum, natural);
    // A widget's measure includes its margins, and the card is placed by its top margin: without
    // taking it off, a card low on the page measures taller than its room and keeps all of it.
    natural -= card_.get_margin_top() + card_.get_margin_bottom();
    double height = placement->height;
    double top = placement->top;
    // A list taller than the room keeps the full room and scrolls. A shorter one shrinks the card:
    // with top 100, height 300 and natural 180 above the line, top becomes 220 and the lower edge
    // stays at 400.
    if (natural > 0 && natural < height) {
        if (placement->above) {
            top += height - natural;  // still ending just above the line
        }
        height = natural;
    }
    card_.set_margin_start(static_cast<int>(placement->left));
    card_.set_margin_top(static_cast<int>(top));
    card_.set_size_request(width, static_cast<int>(height));
    return true;
}

// Forgets the current trigger with its rows, timer and waiting Enter. It may be called when
// nothing is shown. suppressed_ is left alone, as close() depends on it outliving this call.
void WikiLinkPanel::dismiss() {
    debounce_.disconnect();
    // A search still running cannot be stopped, but its answer now fails the generation check.
    ++searchGeneration_;
    current_.reset();
    model_.clear();
    lastQuerySeen_.clear();
    lastSearched_.reset();
    acceptOnArrival_ = false;
    if (shown_) {
        shown_ = false;
        card_.hide();
    }
    releaseKeys();
}

// holdingKeys_ keeps holds and releases paired: a second Enter during the same wait does not hold
// again.
void WikiLinkPanel::holdKeys() {
    if (!holdingKeys_) {
        holdingKeys_ = true;
        design::TypeAhead::holdFor(view_);
    }
}

void WikiLinkPanel::releaseKeys() {
    if (!std::exchange(holdingKeys_, false)) {
        return;
    }
    // Handed on once this turn is over: a key typed after Enter may close the note, and this
    // panel with it. Keys that come meanwhile are held behind them, so the order stays.
    std::weak_ptr<bool> alive = alive_;
    Glib::signal_idle().connect_once([this, alive] {
        // A new hold may have begun before this idle runs; its keys have to go on waiting.
        if (!alive.expired() && !holdingKeys_) {
            design::TypeAhead::release(view_);
        }
    });
}

// Remembers the trigger at the caret as suppressed, so the next check() does not reopen the card
// for it. With no trigger there, nothing is suppressed.
bool WikiLinkPanel::close() {
    const bool wasShown = shown_;
    suppressed_ = triggerAtCaret();
    dismiss();
    return wasShown;
}

bool WikiLinkPanel::handleKey(GdkEventKey* event) {
    // Releases and presses with a modifier go back to the text, so Shift+Enter is not taken. Caps
    // Lock and Num Lock are not in the mask and do not matter.
    if (event->type != GDK_KEY_PRESS ||
        (event->state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_META_MASK |
                         GDK_SUPER_MASK)) != 0) {
        return false;
    }
    if (!shown_) {
        // Enter typed right after "[[" and letters, before the card has its first answer (it
        // opens once its search is back): the card's best row is meant, as when it shows. Without
        // a trigger at the caret Enter is the text's.
        return (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) && enter();
    }
    switch (event->keyval) {
        case GDK_KEY_Down:
        case GDK_KEY_Up:
            model_.moveHighlight(event->keyval == GDK_KEY_Down ? 1 : -1);
            // Only the selection moves; the list is not rebuilt for an arrow key.
            if (auto* row = list_.get_row_at_index(model_.highlight)) {
                list_.select_row(*row);
            }
            return true;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
            return enter();
        case GDK_KEY_Escape:
            close();
            return true;
        default:
            return false;
    }
}

bool WikiLinkPanel::enter() {
    // The letters typed last may not have been looked at yet (that runs once per idle); with the
    // trigger gone the panel closes and the key is the text's.
    check();
    if (!current_) {
        return false;
    }
    if (lastSearched_ && *lastSearched_ == current_->trigger.query) {
        acceptHighlighted();
        return true;
    }
    // The rows shown (or none, cleared for the new letters or not there yet) are not the typed
    // query's: Enter was swallowed or became a line break while they stood there. The search runs
    // now, and its best row is linked; the keys typed meanwhile follow the link.
    acceptOnArrival_ = true;
    holdKeys();
    // A connected timer means the search has not started yet, so its delay is cut short. Otherwise
    // the search is already running and Enter just waits for its answer.
    if (debounce_.connected()) {
        debounce_.disconnect();
        startSearch();
    }
    return true;
}

// Links the highlighted row, or starts making the note for the create row. The ways out that link
// nothing release the held keys, or the typed text would stay with the window.
void WikiLinkPanel::acceptHighlighted() {
    if (model_.rowCount() == 0 || !current_) {
        releaseKeys();  // nothing to link: the keys typed on are the text's
        return;
    }
    model_.clampHighlight();
    if (model_.isCreateRow(model_.highlight)) {
        // The note is made first: keys typed on meanwhile would change the query under it.
        holdKeys();
        // Title and trigger are passed as copies, since the model and current_ can be cleared
        // while the note is being made.
        spawn(createAndLink(*model_.createTitle, *current_, alive_), "linking a new note");
        return;
    }
    const db::Thought* note = model_.noteAt(model_.highlight);
    const auto open = host_.openNote ? host_.openNote() : std::nullopt;
    if (note == nullptr || (open && note->id == open->id)) {
        releaseKeys();
        return;
    }
    // A copy is needed: insertLink() takes a reference and closes the panel, which resets
    // current_.
    const Current current = *current_;
    insertLink(current, wikiLinkRowTitle(*note), wikiLinkTargetText(*note));
}

// Finds or makes the note for the title, reads it back for its link target, and inserts the link
// with the typed title as label. A failure, or a match that is the open note itself, leaves target
// empty and ends with the keys released and the text unchanged.
Task<void> WikiLinkPanel::createAndLink(std::string title, Current current,
                                        std::shared_ptr<bool> alive) {
    title = std::string(text::trim(title));
    if (title.empty() || host_.thoughts == nullptr || isStale(current)) {
        releaseKeys();
        co_return;
    }
    const auto open = host_.openNote ? host_.openNote() : std::nullopt;
    const bool sensitive = host_.includeSensitive && host_.includeSensitive();
    notes::ThoughtsRepository* thoughts = host_.thoughts;
    std::optional<db::Thought> target;
    try {
        auto finding = thoughts->findOrCreateLinkTarget(title, true, sensitive,
                                                        open ? open->riverId : std::nullopt);
        const auto found = co_await std::move(finding);
        if (!*alive) {
            co_return;
        }
        if (found && !(open && found->thoughtId == open->id)) {
            auto reading = thoughts->getThoughtById(found->thoughtId);
            target = co_await std::move(reading);
        }
    } catch (const std::exception& e) {
        g_warning("creating a linked note failed: %s", e.what());
    }
    // Covers both the second read, which has no check of its own, and an exception thrown while
    // the panel went away.
    if (!*alive) {
        co_return;
    }
    if (!target) {
        releaseKeys();
        co_return;
    }
    insertLink(current, title, wikiLinkTargetText(*target));
}

// Replaces the trigger with the link, provided it still stands at the caret as it was read. That
// check matters most after createAndLink(), where time has passed since the row was chosen.
void WikiLinkPanel::insertLink(const Current& current, const std::string& label,
                               const std::string& targetText) {
    if (isStale(current)) {
        releaseKeys();
        return;
    }
    if (isInline(current)) {
        if (inline_ && inline_->replaceTrigger) {
            inline_->replaceTrigger(current.trigger, label, wikiLinkAddress(targetText));
        }
        close();
        return;
    }
    const auto block = view_.editor().document().byId(current.nodeId);
    const auto& selection = view_.editor().selection();
    if (!block || !selection) {
        releaseKeys();
        return;
    }
    const auto replacement = replaceWikiLinkTrigger(
        block->text, selection->extent.offset, current.trigger, label, wikiLinkAddress(targetText));
    if (replacement) {
        // The block in the document is not altered in place: a copy carries the new text and goes
        // in through a request.
        auto changed = std::make_shared<Block>(*block);
        changed->text = replacement->text;
        auto replace = std::make_shared<ReplaceNodeRequest>();
        replace->block = changed;
        // The caret offset counts in the replaced text, so this request has to follow the
        // replacement.
        auto place = std::make_shared<ChangeSelectionRequest>();
        place->selection = DocumentSelection::collapsed({block->id, replacement->caret});
        place->changeType = "insertContent";
        view_.submit({replace, place});
        view_.grab_focus();
    }
    // Closing also lets the held keys go; they are released in a later idle, so they land after
    // the link.
    close();
}

// Switches notes that belong to an insight on or off, from the button or from code, keeping the
// button in step. Setting the value it already has does nothing.
void WikiLinkPanel::setIncludeSources(bool value) {
    if (value == includeSources_) {
        return;
    }
    includeSources_ = value;
    settingToggle_ = true;
    sourcesToggle_.set_active(value);
    settingToggle_ = false;
    if (!value) {
        // Going off, the rows can be removed at once; going on, they have to be searched for.
        model_.dropSourceNotes();
    }
    rebuild();
    if (current_ && shown_) {
        refocus();
        // The query has not changed, so without this reset scheduleSearch() would take it as
        // answered and only move the card.
        lastSearched_.reset();
        scheduleSearch();
    }
}

// Makes the list anew from the model. A row's index in the list must equal its index in the model,
// because clicks and the highlight are passed between them by that number.
void WikiLinkPanel::rebuild() {
    for (auto* child : list_.get_children()) {
        list_.remove(*child);  // managed rows: removing the last reference frees them
    }
    for (int i = 0; i < model_.rowCount(); ++i) {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        auto* first = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        box->pack_start(*first, false, false);
        if (model_.isCreateRow(i)) {
            first->pack_start(
                *Gtk::manage(new Gtk::Image("list-add-symbolic", Gtk::ICON_SIZE_MENU)), false,
                false);
            auto* title = Gtk::manage(new Gtk::Label("Create new note"));
            title->set_xalign(0);
            first->pack_start(*title, true, true);
            box->pack_start(*mutedLabel(*model_.createTitle, 1), false, false);
        } else {
            const db::Thought& note = *model_.noteAt(i);
            // An insight shows the star even if it also has an insightId.
            const char* icon = note.isInsight   ? "starred-symbolic"
                               : note.insightId ? "emblem-shared-symbolic"
                                                : "text-x-generic-symbolic";
            first->pack_start(*Gtk::manage(new Gtk::Image(icon, Gtk::ICON_SIZE_MENU)), false,
                              false);
            auto* title = Gtk::manage(new Gtk::Label(wikiLinkRowTitle(note)));
            title->set_xalign(0);
            title->set_ellipsize(Pango::ELLIPSIZE_END);
            first->pack_start(*title, true, true);
            // Marks are gathered only for a query without letters, so search hits carry no badge.
            if (const auto source = model_.sources.find(note.id); source != model_.sources.end()) {
                auto* badge = Gtk::manage(new Gtk::Label(wikiLinkSourceBadge(source->second)));
                badge->get_style_context()->add_class("kv-wiki-link-badge");
                badge->get_style_context()->add_provider(css_,
                                                         GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
                first->pack_end(*badge, false, false);
            }
            if (const auto line = wikiLinkSourceLine(note, model_.insightTitles)) {
                box->pack_start(*mutedLabel(*line, 1), false, false);
            }
            if (const auto preview = wikiLinkPreviewLine(note)) {
                box->pack_start(*mutedLabel(*preview, 2), false, false);
            }
        }
        box->set_margin_start(12);
        box->set_margin_end(12);
        box->set_margin_top(6);
        box->set_margin_bottom(6);
        auto* row = Gtk::manage(new Gtk::ListBoxRow());
        row->add(*box);
        row->set_can_focus(false);
        list_.append(*row);
    }
    list_.show_all();
    const bool any = model_.rowCount() > 0;
    // Either the list or the "No matching notes" text is visible, so an empty scroller takes no
    // space.
    scroller_.set_visible(any);
    empty_.set_visible(!any);
    // A highlight outside the rows, as with an empty list, finds no row and selects nothing.
    if (auto* row = list_.get_row_at_index(model_.highlight)) {
        list_.select_row(*row);
    }
}

}  // namespace kestrova::thought_editor::view
