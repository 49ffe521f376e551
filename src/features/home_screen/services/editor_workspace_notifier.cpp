/*
 * Keeps the tabs and panes of open notes in memory and mirrors them to the preferences store. A
 * change runs as a transform on the current workspace; if the result differs it is stored, blank
 * notes that lost their last tab are sent for discarding, and the listener and then the observer
 * are called. Closing a tab also starts background coroutines that wait for the editors to settle
 * before deciding whether the note is deleted or kept. These can outlive the object, so after a
 * wait they test a weak pointer to its alive flag before touching members.
 */
#include "features/home_screen/services/editor_workspace_notifier.h"

#include "core/json/json_reader.h"

#include <charconv>
#include <exception>
#include <nlohmann/json.hpp>

#include "core/log/debug_log.h"
#include "core/prefs/preferences_store.h"

namespace kestrova::home {

namespace {

// The whole text must be one number: "12" gives 12, while "12a", " 12", an empty text and a value
// beyond 64 bits give none.
std::optional<std::int64_t> parseId(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

void logFailure(std::string_view what, const std::exception_ptr& error) {
    debugLog(what, "editor_workspace", error);
}

}  // namespace

EditorWorkspaceNotifier::EditorWorkspaceNotifier(std::shared_ptr<PreferencesStore> prefs,
                                                 EditorWorkspacePorts ports)
    : prefs_(std::move(prefs)), ports_(std::move(ports)) {
    hydrate();
}

// The coroutines hold the flag only weakly, so it expires with this object's members and they stop
// at their next check.
EditorWorkspaceNotifier::~EditorWorkspaceNotifier() {
    *alive_ = false;
}

// Runs once, from the constructor. An exception is logged and not passed on, so bad stored data
// cannot keep the object from being made.
void EditorWorkspaceNotifier::hydrate() {
    if (!prefs_)
        return;
    try {
        if (const auto text = prefs_->getString(kEditorWorkspaceKey)) {
            // Text that is not JSON gives the empty workspace; it stays until the next write.
            const auto value = readJsonOrDiscarded<nlohmann::json>(*text);
            state_ = value.is_discarded() ? EditorWorkspace() : EditorWorkspace::fromJson(value);
            return;
        }
        if (const auto legacy = prefs_->getStringList(kLegacyOpenSelectionKey)) {
            std::vector<std::int64_t> ids;
            std::set<std::int64_t> seen;
            for (const auto& entry : *legacy) {
                const auto id = parseId(entry);
                // insert() reports whether the id is new, so a repeated id keeps its first place:
                // "4", "x", "7", "4" becomes 4, 7.
                if (id && seen.insert(*id).second)
                    ids.push_back(*id);
            }
            state_ = EditorWorkspace::fromLegacySelection(ids);
            persist();
            prefs_->remove(kLegacyOpenSelectionKey);
        }
    } catch (...) {
        logFailure("⚠️ Failed to hydrate editor workspace: ", std::current_exception());
    }
}

// A failed write is only logged: the workspace in memory stays as changed, and apply() goes on to
// announce it.
void EditorWorkspaceNotifier::persist() {
    if (!prefs_)
        return;
    try {
        prefs_->setString(kEditorWorkspaceKey, state_.toJson().dump());
    } catch (...) {
        logFailure("⚠️ Failed to persist editor workspace: ", std::current_exception());
    }
}

std::uint64_t EditorWorkspaceNotifier::setListener(Listener listener) {
    listener_ = std::move(listener);
    // Handles start at 1 and grow with each call. After a second listener gets 2, removing handle
    // 1 does nothing.
    return ++listenerHandle_;
}

void EditorWorkspaceNotifier::removeListener(std::uint64_t handle) {
    if (handle == listenerHandle_)
        listener_ = nullptr;
}

void EditorWorkspaceNotifier::notify() {
    if (listener_)
        listener_(state_);
    if (observer_)
        observer_(state_);
}

void EditorWorkspaceNotifier::apply(
    const std::function<EditorWorkspace(const EditorWorkspace&)>& transform) {
    EditorWorkspace next = transform(state_);
    // A transform that changes nothing ends here, with no write and no call to the listeners.
    // Callers that also changed the recently closed list must call notify() themselves.
    if (next == state_)
        return;
    state_ = std::move(next);
    persist();
    discardAbandonedBlankNotes();
    notify();
}

void EditorWorkspaceNotifier::closeTab(std::int64_t paneId, std::int64_t tabId) {
    const auto* pane = state_.find(paneId);
    if (!pane)
        return;
    const int at = pane->indexOfTab(tabId);
    if (at < 0)
        return;
    // Copied out now because apply() replaces the state that `pane` points into.
    const std::int64_t thoughtId = pane->tabs[static_cast<std::size_t>(at)].thoughtId;
    // Read before apply(), which takes an abandoned note out of blankNotes_. Such a note is left
    // to discardBlankNote(), so only other notes are remembered below.
    const bool blank = blankNotes_.contains(thoughtId);
    apply([&](const EditorWorkspace& w) { return w.removeTab(paneId, tabId); });
    if (!blank && !state_.findThoughtTab(thoughtId)) {
        if (autofocusThoughtId_ == thoughtId)
            autofocusThoughtId_.reset();
        recentlyClosed_.remember(thoughtId);
        // apply() announced the workspace before the closed list grew, so the list needs its own
        // announcement.
        notify();
        // Whatever made it (Ctrl+N, the composer, a sync), a note left holding nothing when its
        // last tab closes is not kept.
        spawn(dropClosedNoteIfBlank(thoughtId), "drop closed blank note");
    }
}

Task<void> EditorWorkspaceNotifier::dropClosedNoteIfBlank(std::int64_t thoughtId) {
    const std::weak_ptr<bool> alive = alive_;
    try {
        if (ports_.waitForEditorsSettled)
            co_await ports_.waitForEditorsSettled(thoughtId);
        // The note may have been opened again during the wait, and then it must stay. The same
        // test follows the blank check, which is another wait.
        if (alive.expired() || state_.findThoughtTab(thoughtId) || !ports_.isBlankThought)
            co_return;
        const bool blank = co_await ports_.isBlankThought(thoughtId);
        if (alive.expired() || !blank || state_.findThoughtTab(thoughtId))
            co_return;
        if (ports_.deleteThought)
            co_await ports_.deleteThought(thoughtId);
        if (alive.expired())
            co_return;
        // closeTab() had already listed the note as recently closed; the entry goes so that a
        // deleted note is not offered for reopening.
        if (recentlyClosed_.forget(thoughtId))
            notify();
    } catch (...) {
        logFailure("⚠️ Failed to drop a closed blank note: ", std::current_exception());
    }
}

void EditorWorkspaceNotifier::closeActiveTab() {
    if (const auto* pane = state_.focusedPane())
        closeTab(pane->id, pane->activeTabId);
}

Task<std::optional<std::int64_t>> EditorWorkspaceNotifier::openBlankNote(
    std::optional<std::int64_t> paneId) {
    const std::weak_ptr<bool> alive = alive_;
    std::int64_t id = 0;
    try {
        if (!ports_.createBlankNote)
            co_return std::nullopt;
        id = co_await ports_.createBlankNote();
    } catch (...) {
        logFailure("⚠️ Failed to open a blank note: ", std::current_exception());
        co_return std::nullopt;
    }
    if (alive.expired())
        co_return std::nullopt;
    // The id is registered and marked for focus before the tab opens, so a listener called by
    // apply() already sees both.
    blankNotes_.insert(id);
    autofocusThoughtId_ = id;
    apply([&](const EditorWorkspace& w) { return w.openThought(id, paneId); });
    co_return id;
}

bool EditorWorkspaceNotifier::reopenClosedTab() {
    const auto existing = ports_.activeThoughtIds ? ports_.activeThoughtIds() : std::nullopt;
    // A copy, because the loop removes entries from the list as it goes.
    const auto walk = recentlyClosed_.ids();
    bool reopened = false;
    for (const auto id : walk) {
        recentlyClosed_.forget(id);
        // While the notes are still loading there is no id set, and no entry is skipped as
        // deleted. With entries 9, 4, 7, where 9 is deleted and 4 is already open, 7 is opened and
        // all three leave the list.
        if (existing && !existing->contains(id))
            continue;
        if (state_.findThoughtTab(id))
            continue;
        apply([&](const EditorWorkspace& w) { return w.openThought(id); });
        reopened = true;
        break;
    }
    // Entries can be dropped without any tab being opened, in which case apply() has announced
    // nothing.
    if (walk != recentlyClosed_.ids())
        notify();
    return reopened;
}

void EditorWorkspaceNotifier::openInNewPane(std::int64_t thoughtId) {
    const int limit = paneLimit_;
    apply([thoughtId, limit](const EditorWorkspace& w) {
        // Both outcomes are decided inside one transform, so falling back to a tab is still a
        // single stored change.
        if (auto beside = w.openBeside(thoughtId, limit)) {
            return *beside;
        }
        return w.openThought(thoughtId);
    });
}

void EditorWorkspaceNotifier::reopenClosedNote(std::int64_t thoughtId) {
    recentlyClosed_.forget(thoughtId);
    apply([&](const EditorWorkspace& w) { return w.openThought(thoughtId); });
    // Needed when the note is already open: apply() then sees no change, but the closed list may
    // have lost an entry.
    notify();
}

void EditorWorkspaceNotifier::closeTabsForThoughts(const std::vector<std::int64_t>& thoughtIds) {
    std::vector<std::int64_t> kept;
    for (auto id : thoughtIds) {
        if (state_.findThoughtTab(id))
            kept.push_back(id);
    }
    if (kept.empty())
        return;
    // All the tabs go in one transform, giving one write instead of one per tab. The inner loop
    // repeats because a note can have more than one tab.
    apply([&](const EditorWorkspace& w) {
        EditorWorkspace next = w;
        for (auto id : kept) {
            while (const auto hit = next.findThoughtTab(id)) {
                next = next.removeTab(hit->paneId, hit->tabId);
            }
        }
        return next;
    });
    for (auto id : kept) {
        // Unlike closeTab(), this keeps the notes out of the recently closed list.
        recentlyClosed_.forget(id);
        if (autofocusThoughtId_ == id)
            autofocusThoughtId_.reset();
    }
    notify();
}

// Sets the state directly instead of using apply(), which would store an empty workspace and start
// discarding the blank notes; clearing their ids first means none is deleted here.
void EditorWorkspaceNotifier::forgetWorkspace() {
    blankNotes_.clear();
    autofocusThoughtId_.reset();
    state_ = EditorWorkspace();
    recentlyClosed_.clear();
    if (prefs_) {
        try {
            prefs_->remove(kEditorWorkspaceKey);
            // Both keys must go: with only the first one removed, the next hydrate() would rebuild
            // tabs from the older list.
            prefs_->remove(kLegacyOpenSelectionKey);
        } catch (...) {
            logFailure("⚠️ Failed to forget the editor workspace: ", std::current_exception());
        }
    }
    notify();
}

void EditorWorkspaceNotifier::discardAbandonedBlankNotes() {
    // Collected first, since erasing from the set while looping over it would invalidate the
    // iterator.
    std::vector<std::int64_t> abandoned;
    for (auto id : blankNotes_) {
        if (!state_.findThoughtTab(id))
            abandoned.push_back(id);
    }
    for (auto id : abandoned) {
        // Erased before the coroutine starts, so another apply() in the meantime does not start a
        // second discard of the same note.
        blankNotes_.erase(id);
        if (autofocusThoughtId_ == id)
            autofocusThoughtId_.reset();
        spawn(discardBlankNote(id), "discard blank note");
    }
}

Task<void> EditorWorkspaceNotifier::discardBlankNote(std::int64_t thoughtId) {
    const std::weak_ptr<bool> alive = alive_;
    try {
        if (ports_.waitForEditorsSettled)
            co_await ports_.waitForEditorsSettled(thoughtId);
        if (alive.expired())
            co_return;
        if (state_.findThoughtTab(thoughtId)) {
            // Registered again so that the next close of its last tab repeats this check.
            blankNotes_.insert(thoughtId);  // reopened meanwhile
            co_return;
        }
        if (!ports_.isBlankThought)
            co_return;
        const bool blank = co_await ports_.isBlankThought(thoughtId);
        if (alive.expired())
            co_return;
        if (blank) {
            if (ports_.deleteThought)
                co_await ports_.deleteThought(thoughtId);
        } else {
            // The user typed into it: it is a real note now.
            recentlyClosed_.remember(thoughtId);
            notify();
        }
    } catch (...) {
        logFailure("⚠️ Failed to discard a blank note: ", std::current_exception());
    }
}

}  // namespace kestrova::home
