// Holding a link with a finger or a pen: after 500 ms its address (a citation: its source) shows
// in a small box over the page for 2 s; lifting over the held citation opens its source. Also
// following the note's links, and picking the note a table cell links to.
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include "document/markdown_extensions.h"
#include "features/thought_editor/state/note_links.h"
#include "features/thought_editor/view/ui/note_picker_dialog.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"

namespace kestrova::thought_editor::view {

namespace {

// Tells a pointer from touch and pen by the hardware that produced the event: GDK's source device
// is the physical one, while the event's plain device may be the master pointer that merges
// several. A touchpad or trackpoint counts as a mouse; a touchscreen or a pen does not. An event
// without a source device is treated as a mouse.
bool isMouse(GdkEvent* event) {
    GdkDevice* device = gdk_event_get_source_device(event);
    if (device == nullptr) {
        return true;
    }
    const GdkInputSource source = gdk_device_get_source(device);
    return source == GDK_SOURCE_MOUSE || source == GDK_SOURCE_TOUCHPAD ||
           source == GDK_SOURCE_TRACKPOINT;
}

// The citation's label while no source is known (sources come with insights).
std::string citationFallbackLabel(int n) {
    return "Source [" + std::to_string(n) + "]";
}

// Loads the notes a cell may link to and shows the picker over them.
// A typed query of the note picker through the note search the "[[" panel uses.
Task<std::vector<formulas::NotePickerEntry>> searchLinkTargets(WikiLinkSearch search,
                                                               std::string query,
                                                               bool includeSensitive,
                                                               std::int64_t excluded) {
    // The hits keep the order the search returned. A failing search is not caught here, so its
    // exception reaches whoever awaits this task.
    auto searching = search(std::move(query), includeSensitive, true, excluded);
    const std::vector<WikiLinkSearchHit> hits = co_await std::move(searching);
    std::vector<formulas::NotePickerEntry> out;
    out.reserve(hits.size());
    for (const auto& hit : hits) {
        out.push_back({hit.thought.id, hit.thought.syncId, hit.thought.title});
    }
    co_return out;
}

// Loads the candidate notes, then opens the picker over the page's window. `page` is a raw
// pointer, so it may be touched only after `alive` has been read following the wait; the shared
// flag outlives the page. If the page is gone, the task ends without calling `done`.
Task<void> pickNote(notes::ThoughtsRepository* repository, std::int64_t excluded,
                    std::shared_ptr<bool> alive, Gtk::Widget* page,
                    std::function<void(std::optional<formulas::NotePickerEntry>)> done,
                    NotePickerSearch search) {
    std::vector<db::Thought> rows;
    try {
        auto loading = repository->noteLinkCandidates(excluded);
        rows = co_await std::move(loading);
    } catch (...) {
        // A failed load leaves an empty list and the picker still opens, so a typed query can find
        // notes when `search` is set.
        rows.clear();
    }
    if (!*alive) {
        co_return;
    }
    std::vector<formulas::NotePickerEntry> notes;
    notes.reserve(rows.size());
    for (const auto& row : rows) {
        notes.push_back({row.id, row.syncId, row.title});
    }
    // The cast gives null when the page's toplevel is not a window, for instance while the page is
    // not placed in one.
    pickNoteWithDialog(dynamic_cast<Gtk::Window*>(page->get_toplevel()), std::move(notes),
                       std::move(done), std::move(search));
}

// The row of the note the app's picker chose: its title and sync id go into the link.
Task<void> linkTargetRow(notes::ThoughtsRepository* repository, std::int64_t id,
                         std::shared_ptr<bool> alive,
                         std::function<void(std::optional<formulas::NotePickerEntry>)> done) {
    // Stays empty both when the read throws and when no such note exists; either way `done` gets
    // nullopt, so the caller hears of a failed choice too.
    std::optional<db::Thought> row;
    try {
        auto loading = repository->getThoughtById(id);
        row = co_await std::move(loading);
    } catch (const std::exception& e) {
        g_warning("reading the note to link failed: %s", e.what());
    }
    if (!*alive) {
        co_return;
    }
    if (!row) {
        done(std::nullopt);
        co_return;
    }
    done(formulas::NotePickerEntry{row->id, row->syncId, row->title});
}

}  // namespace

// Returns at once with the best label known now and never waits. For citation 2 of an insight, the
// first call returns "Source [2]" and starts a lookup; calls during the lookup return the same;
// once the title is cached, later calls return it. Anything that is not an insight, or a page
// without a source finder or repository, gets the fallback and starts nothing.
std::string ThoughtEditorPage::citationLabel(int n) {
    const auto& note = state_->currentThought();
    if (!note || !note->isInsight || !options_.insightSources.citedSource || thoughts_ == nullptr) {
        return citationFallbackLabel(n);
    }
    // The note's id is part of the key because the same citation number stands for different
    // sources in different notes.
    const std::pair<std::int64_t, int> key{note->id, n};
    if (const auto known = citationTitles_.find(key); known != citationTitles_.end()) {
        return known->second;
    }
    // The insert succeeds only when no lookup for this key is running, so repeated tooltip queries
    // start one lookup, not one each.
    if (citationLookups_.insert(key).second) {
        auto lookUp = [](ThoughtEditorPage* page, std::shared_ptr<bool> alive,
                         notes::ThoughtsRepository* thoughts,
                         Task<std::optional<std::int64_t>> finding,
                         std::pair<std::int64_t, int> key) -> Task<void> {
            // The lambda captures nothing and takes what it needs as parameters: a coroutine keeps
            // its parameters in its frame, while captures would vanish with the lambda object at
            // the first suspension.
            std::optional<std::string> title;
            try {
                if (const auto source = co_await std::move(finding)) {
                    auto reading = thoughts->getThoughtById(*source);
                    // A deleted source counts as no source, so the fallback label stays.
                    if (const auto row = co_await std::move(reading); row && !row->deleted) {
                        title = citationSourceTitle(*row);
                    }
                }
            } catch (const std::exception& e) {
                g_warning("reading a cited source failed: %s", e.what());
            }
            if (!*alive) {
                co_return;
            }
            // Must come before the check for a title: a key left in the set after a failed lookup
            // would block further lookups of that citation.
            page->citationLookups_.erase(key);
            if (!title) {
                co_return;  // asked again next time: the source may come with a later sync
            }
            // Cached even if another note is open by now, so coming back finds the title; only the
            // widgets below depend on the note still being shown.
            page->citationTitles_[key] = *title;
            if (page->state_->activeThoughtId() != key.first) {
                co_return;
            }
            // The label shown now follows: a held citation's box, or the pointer's tooltip.
            if (page->linkTooltip_.get_visible() && page->linkHold_.heldCitation() == key.second) {
                page->linkTooltip_.set_text(*title);
            }
            if (page->view_) {
                page->view_->trigger_tooltip_query();
            }
        };
        spawn(
            lookUp(this, alive_, thoughts_, options_.insightSources.citedSource(note->id, n), key),
            "naming a cited source");
    }
    return citationFallbackLabel(n);
}

void ThoughtEditorPage::attachLinkHold() {
    // Widget coordinates of the view, whatever window the event came from.
    const auto point = [this](GdkWindow* window, double ex, double ey, double xRoot, double yRoot) {
        const auto [wx, wy] = view_->widgetPointOf(window, ex, ey, xRoot, yRoot);
        return HoldPoint{wx, wy};
    };
    // The handlers are connected to run before the view's own (the last argument is false) and
    // return false, so they only watch: the view still places the caret and follows clicks.
    view_->signal_button_press_event().connect(
        [this, point](GdkEventButton* event) {
            // GDK reports a double click's second press as a plain press and then again as
            // GDK_2BUTTON_PRESS; the type check keeps that press from being counted twice.
            if (event->button == 1 && event->type == GDK_BUTTON_PRESS) {
                const auto at =
                    point(event->window, event->x, event->y, event->x_root, event->y_root);
                linkPointerPressed(at.x, at.y, isMouse(reinterpret_cast<GdkEvent*>(event)));
            }
            return false;
        },
        false);
    view_->signal_motion_notify_event().connect(
        [this, point](GdkEventMotion* event) {
            // Moves are frequent, so the point is worked out only while a hold is in progress.
            if (linkHold_.holding()) {
                const auto at =
                    point(event->window, event->x, event->y, event->x_root, event->y_root);
                linkPointerMoved(at.x, at.y);
            }
            return false;
        },
        false);
    view_->signal_button_release_event().connect(
        [this, point](GdkEventButton* event) {
            if (event->button == 1) {
                const auto at =
                    point(event->window, event->x, event->y, event->x_root, event->y_root);
                linkPointerReleased(at.x, at.y);
            }
            return false;
        },
        false);
}

void ThoughtEditorPage::linkPointerPressed(double x, double y, bool isMouse) {
    // Stopped before the press is judged, so an earlier press's timer cannot fire for this one
    // even if this one starts no hold.
    holdTimer_.disconnect();
    if (!linkHold_.press({x, y}, isMouse)) {
        return;
    }
    // A new press ends a long-press tooltip as well.
    hideLinkTooltip();
    holdTimer_ = Glib::signal_timeout().connect(
        [this] {
            holdFired();
            return false;
        },
        kLinkHoldMs);
}

void ThoughtEditorPage::linkPointerMoved(double x, double y) {
    if (linkHold_.move({x, y})) {
        // Once the move ends the hold, the timer must not fire: the finger is scrolling or
        // selecting.
        holdTimer_.disconnect();
    }
}

// Runs when the hold time is up. The link is looked up before the click is suppressed, so a long
// press on plain text leaves the view's click handling as it was.
void ThoughtEditorPage::holdFired() {
    const auto at = linkHold_.fired();
    if (!at || !view_) {
        return;
    }
    const auto url = view_->linkAtPoint(at->x, at->y, kHeldLinkSlop);
    if (!url) {
        return;
    }
    // The press acted: its release opens nothing but the held citation.
    view_->suppressNextLinkClick();
    if (const auto n = citationIndexFromUri(*url)) {
        // Recorded for two later readers: the release compares it with the citation under the
        // finger, and a finished title lookup uses it to see whether the visible box is the one to
        // rename.
        linkHold_.holdCitation(*n);
        showLinkTooltip(at->x, at->y, citationLabel(*n));
    } else {
        showLinkTooltip(at->x, at->y, *url);
    }
    // Only the box ends with this timer; `linkHold_` is not told, so a finger lifted after the box
    // has gone is still judged by `release`.
    linkTooltipTimer_.disconnect();
    linkTooltipTimer_ = Glib::signal_timeout().connect(
        [this] {
            hideLinkTooltip();
            return false;
        },
        kLongPressTooltipMs);
}

void ThoughtEditorPage::linkPointerReleased(double x, double y) {
    // A quick tap ends here: the timer is stopped before it fires, and no box appears.
    holdTimer_.disconnect();
    if (!linkHold_.holding()) {
        return;
    }
    // Empty when there is no link under the finger or the link is not a citation. The same slop as
    // in `holdFired` is used, so a finger that stayed put finds the same link.
    std::optional<int> under;
    if (view_) {
        if (const auto url = view_->linkAtPoint(x, y, kHeldLinkSlop)) {
            under = citationIndexFromUri(*url);
        }
    }
    // Filled in by `release` and read only for `openCitation`. With 3 it makes
    // "kestro-citation:3", which `openInternalLink` recognises before it tries note links.
    int opened = 0;
    switch (linkHold_.release(under, &opened)) {
        case LinkReleaseAction::nothing:
            return;
        case LinkReleaseAction::hideTooltip:
            hideLinkTooltip();
            return;
        case LinkReleaseAction::openCitation:
            hideLinkTooltip();
            openInternalLink("kestro-citation:" + std::to_string(opened));
            return;
    }
}

// Takes view coordinates and places the box in the overlay's. An empty label, or a view that
// cannot be mapped to the overlay, changes nothing on screen. The caller starts the timer that
// hides the box.
void ThoughtEditorPage::showLinkTooltip(double x, double y, const std::string& label) {
    if (!view_ || label.empty()) {
        return;
    }
    int ox = 0;
    int oy = 0;
    if (!view_->translate_coordinates(overlay_, static_cast<int>(x), static_cast<int>(y), ox, oy)) {
        return;
    }
    const auto box =
        linkTooltipBox({static_cast<double>(ox), static_cast<double>(oy)},
                       overlay_.get_allocated_width(), overlay_.get_allocated_height());
    linkTooltip_.set_text(label);
    linkTooltip_.set_size_request(static_cast<int>(box.width), -1);
    // The margins act as the position because `buildLinkTooltip` aligns the label to the overlay's
    // top start corner.
    linkTooltip_.set_margin_start(static_cast<int>(box.left));
    linkTooltip_.set_margin_top(static_cast<int>(box.top));
    linkTooltip_.show();
}

void ThoughtEditorPage::hideLinkTooltip() {
    // Stops the pending timer as well, so a box closed early leaves no timer behind to cut the
    // next one short.
    linkTooltipTimer_.disconnect();
    linkTooltip_.hide();
}

std::optional<std::string> ThoughtEditorPage::linkTooltipText() const {
    // The label keeps its last text while hidden, so visibility decides, not the text.
    if (!linkTooltip_.get_visible()) {
        return std::nullopt;
    }
    return std::string(linkTooltip_.get_text());
}

void ThoughtEditorPage::navigateToThought(std::int64_t thoughtId) {
    // Reads the active note before `openThought` replaces it, since the history needs the note
    // being left. A refused step opens and announces nothing.
    if (!navigation_.navigate(state_->activeThoughtId(), thoughtId)) {
        return;
    }
    state_->openThought(thoughtId);
    showNavigationButtons();
    announceNavigation(thoughtId);
}

void ThoughtEditorPage::announceNavigation(std::int64_t thoughtId) {
    if (options_.onNavigateToThought) {
        options_.onNavigateToThought(thoughtId);
    }
    if (navigationListener_) {
        navigationListener_(thoughtId);
    }
}

void ThoughtEditorPage::navigateBack() {
    // Steps within the history instead of calling `navigate`, so going back is not recorded as a
    // new visit. `navigateForward` mirrors it.
    if (const auto id = navigation_.back(state_->activeThoughtId())) {
        state_->openThought(*id, true);
        showNavigationButtons();
        announceNavigation(*id);
    }
}

void ThoughtEditorPage::navigateForward() {
    if (const auto id = navigation_.forward(state_->activeThoughtId())) {
        state_->openThought(*id, true);
        showNavigationButtons();
        announceNavigation(*id);
    }
}

void ThoughtEditorPage::showNavigationButtons() {
    // Both buttons appear as soon as either direction is possible, and the unusable one is greyed.
    // After a first link, back works and forward shows disabled; with no history both are hidden.
    const bool any = navigation_.canGoBack() || navigation_.canGoForward();
    back_.set_visible(any);
    forward_.set_visible(any);
    back_.set_sensitive(navigation_.canGoBack());
    forward_.set_sensitive(navigation_.canGoForward());
}

void ThoughtEditorPage::openInternalLink(const std::string& url, bool newPane) {
    if (const auto n = citationIndexFromUri(url)) {
        openCitation(*n);
        return;
    }
    // Anything that is neither a citation nor a note link is ignored without a message.
    const auto target = internalLinkTarget(url);
    if (!target || target->empty()) {
        return;
    }
    // An id, a sync id or a title; sensitive notes only while they are shown.
    auto open = [](ThoughtEditorPage* page, std::shared_ptr<bool> alive,
                   notes::ThoughtsRepository* thoughts, std::string target, bool includeSensitive,
                   std::int64_t from, bool newPane) -> Task<void> {
        std::optional<db::Thought> row;
        try {
            auto finding = thoughts->resolveThoughtReference(target, includeSensitive);
            row = co_await std::move(finding);
        } catch (const std::exception& e) {
            g_warning("resolving a note link failed: %s", e.what());
        }
        // A link of a note the page no longer shows is not followed.
        if (!*alive || page->state_->activeThoughtId() != from) {
            co_return;
        }
        // A lookup that threw also arrives here with no row, so the user sees the same message as
        // for an unknown note.
        if (!row) {
            page->showToast(unresolvedNoteLinkMessage(target));
            co_return;
        }
        // Without an `onOpenThought` handler a request for a new pane falls through and opens the
        // note in this page.
        if (newPane && page->options_.onOpenThought) {
            page->options_.onOpenThought(row->id);
            co_return;
        }
        page->navigateToThought(row->id);
    };
    if (thoughts_ != nullptr) {
        // Sensitive notes are left out only when the callback exists and returns true; with no
        // callback they are included. The answer and the active note are taken now, at the click,
        // not when the lookup ends.
        const bool includeSensitive = !(options_.vaultHidden && options_.vaultHidden());
        spawn(open(this, alive_, thoughts_, *target, includeSensitive, state_->activeThoughtId(),
                   newPane),
              "opening a linked note");
    }
}

// Lets the app's own picker choose when one is set, otherwise the page's dialog. `done` is not
// called when there is no repository or the page goes away meanwhile, so callers must not count on
// an answer.
void ThoughtEditorPage::pickLinkTarget(
    std::function<void(std::optional<formulas::NotePickerEntry>)> done) {
    if (thoughts_ == nullptr) {
        return;
    }
    const std::int64_t excluded = state_->activeThoughtId();
    if (options_.pickNoteToLink) {
        options_.pickNoteToLink(excluded, [this, alive = alive_, excluded,
                                           done = std::move(done)](std::optional<std::int64_t> id) {
            if (!*alive) {
                return;
            }
            // Cancelling and choosing the note itself end alike: a note is not linked to itself.
            if (!id || *id == excluded) {
                done(std::nullopt);
                return;
            }
            spawn(linkTargetRow(thoughts_, *id, alive, done), "reading the note to link");
        });
        return;
    }
    // Typed queries search every note, as the "[[" panel does; the list before the first key
    // holds the newest notes.
    NotePickerSearch search;
    if (options_.wikiLinkSearch) {
        const bool includeSensitive = !(options_.vaultHidden && options_.vaultHidden());
        // Captures copies and not `this`, so a query typed in the dialog does not reach into the
        // page. Whether sensitive notes are included is fixed when the picker opens.
        search = [find = options_.wikiLinkSearch, includeSensitive, excluded](std::string query) {
            return searchLinkTargets(find, std::move(query), includeSensitive, excluded);
        };
    }
    spawn(pickNote(thoughts_, excluded, alive_, this, std::move(done), std::move(search)),
          "picking a note to link");
}

}  // namespace kestrova::thought_editor::view
