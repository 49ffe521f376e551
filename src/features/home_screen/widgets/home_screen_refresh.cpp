// The home screen's reading side: what it hears from the holders, the one rebuild per turn of the
// main loop, the main column's database states, and the list's kept scroll offsets.
#include <glibmm/main.h>

#include <algorithm>
#include <cstdint>
#include <set>

#include "core/platform/error_hooks.h"
#include "core/prefs/preferences_provider.h"
#include "core/prefs/preferences_store.h"
#include "features/cloud_sync/engine/local_database_wipe.h"
#include "features/festive/festive_providers.h"
#include "features/home_screen/logic/folder_crumbs.h"
#include "features/home_screen/providers/capture_request_provider.h"
#include "features/home_screen/providers/gone_tab_guard_providers.h"
#include "features/home_screen/providers/home_recommendations_provider.h"
#include "features/home_screen/providers/insight_source_counts.h"
#include "features/home_screen/providers/note_list_providers.h"
#include "features/home_screen/providers/sensitive_tab_guard_providers.h"
#include "features/home_screen/providers/thought_multi_selection_provider.h"
#include "features/home_screen/widgets/home_screen.h"
#include "notes/logic/capture_text.h"
#include "notes/providers/folder_providers.h"
#include "notes/sensitive/sensitive_providers.h"
#include "notes/services/thought_bulk_actions.h"
#include "notes/welcome/welcome_notes.h"

namespace kestrova::home {

namespace {

constexpr int kSlowLoadMs = 5000;
constexpr int kScrollSaveMs = 220;

}  // namespace

void HomeScreen::listen() {
    const auto refreshSoon = [this](const auto&) { scheduleRefresh(); };
    subscriptions_.push_back(container_.listen(
        notes::activeThoughtsProvider,
        [this](const AsyncValue<notes::ListedThoughts>& value) {
            const bool wasLoading = notesLoading_;
            notesLoading_ = value.isLoading() && !value.hasValue();
            notesHaveValue_ = value.hasValue();
            const std::exception_ptr previousError = notesError_;
            notesError_ = value.hasError() ? value.error() : nullptr;
            // The raw error (SQLite's text, the statement) goes to the error log; the screen
            // says it in words.
            if (notesError_ && notesError_ != previousError) {
                reportUncaughtError(notesError_, "home notes load");
            }
            bool rowsOnly = false;
            if (const auto* listed = value.valueOrNull(); listed != nullptr && listed->notes) {
                data_->notes = listed->notes;  // shared with the holder, not copied
                rowsOnly = !listed->patchedIds.empty() && notesTotal_ == listed->total &&
                           notesComplete_ && !value.hasError();
                notesTotal_ = listed->total;
                notesComplete_ = listed->complete();
            }
            if (notesLoading_ && !wasLoading) {
                startSlowTimer();
            } else if (!notesLoading_) {
                stopSlowTimer();
            }
            if (rowsOnly) {
                // A save of notes that stay where they are: their rows change, nothing else.
                rowsPatched_ = true;
                queueRefresh();
            } else {
                scheduleRefresh();
            }
        },
        true));
    // The app's one recovery state: a recovery started here or on the data management screen
    // shows its steps while the notes load; the signed-in state picks the slow view's note.
    recoveryState_ = container_.read(cloud_sync::dbRecoveryStateProvider);
    subscriptions_.push_back(container_.listen(
        cloud_sync::dbRecoveryStateProvider,
        [this](const cloud_sync::DbRecoveryState& state) {
            recoveryState_ = state;
            refreshBody();
        },
        false));
    subscriptions_.push_back(container_.listen(
        homeSignedInUserIdProvider, [this](const auto&) { refreshBody(); }, false));
    // Tabs restored from the last run whose notes are gone (deleted, or another database) close
    // once the notes are known; notes opened since the start are left alone.
    subscriptions_.push_back(container_.listen(
        notes::activeThoughtIdsProvider,
        [this, restored = editor_.workspace().state().openThoughtIds(),
         done = false](const AsyncValue<std::vector<std::int64_t>>& value) mutable {
            const auto* ids = value.valueOrNull();
            if (done || ids == nullptr) {
                return;
            }
            done = true;
            std::set<std::int64_t> keep;
            for (const auto id : editor_.workspace().state().openThoughtIds()) {
                if (!restored.contains(id) || std::binary_search(ids->begin(), ids->end(), id)) {
                    keep.insert(id);
                }
            }
            editor_.workspace().apply(
                [&](const EditorWorkspace& w) { return w.pruneMissingThoughts(keep); });
        },
        true));
    // No pane keeps a note that went (deleted, archived away) or that the sensitive lock hides:
    // their tabs close, so nothing typed reaches a row no screen shows.
    subscriptions_.push_back(container_.listen(
        notes::goneTabGuardProvider, [](bool) {}, true));
    subscriptions_.push_back(container_.listen(
        notes::sensitiveTabGuardProvider, [](bool) {}, true));
    // The capture box asked for from outside (a later start with --capture) takes the keyboard
    // once this turn's layout is done; a request made before this screen existed is taken now.
    subscriptions_.push_back(container_.listen(
        captureRequestProvider,
        [this](bool pending) {
            if (!pending) {
                return;
            }
            auto alive = std::weak_ptr<bool>(alive_);
            Glib::signal_idle().connect_once([this, alive] {
                if (alive.lock() && container_.notifier(captureRequestProvider)->take()) {
                    focusComposer();
                }
            });
        },
        true));
    subscriptions_.push_back(container_.listen(
        notes::riversStreamProvider,
        [this](const AsyncValue<std::vector<db::River>>& value) {
            foldersFailed_ = value.hasError();
            if (const auto* folders = value.valueOrNull()) {
                data_->folders = std::make_shared<const std::vector<db::River>>(*folders);
                data_->foldersKnown = true;
                applyLandingRiver();
            }
            scheduleRefresh();
        },
        true));
    subscriptions_.push_back(container_.listen(
        notes::expandedRiverThoughtsProvider,
        [this](const AsyncValue<notes::ExpandedRiverThoughts>& value) {
            if (const auto* loaded = value.valueOrNull()) {
                data_->expandedThoughts =
                    std::make_shared<const notes::ExpandedRiverThoughts>(*loaded);
            }
            scheduleRefresh();
        },
        true));
    subscriptions_.push_back(container_.listen(
        notes::selectedRiverIdProvider,
        [this](const std::optional<std::int64_t>* previous,
               const std::optional<std::int64_t>& selected) {
            // Another folder drops the selection made in the previous one.
            if (previous != nullptr) {
                container_.notifier(thoughtMultiSelectionProvider)->clear();
                // Another view brings a hidden note list back.
                if (*previous != selected && columns_.flags.listHidden) {
                    updatePaneFlags([](DesktopColumnState& s) {
                        s.flags.listHidden = false;
                        return false;
                    });
                }
            }
            // The sidebar opens the enclosing folders of a newly selected one, so its row shows.
            if (selected && desktop_ && wide_) {
                auto expanded = container_.notifier(notes::expandedRiverIdsProvider);
                const FolderCrumbs crumbs = folderCrumbs(*data_->folders, *selected);
                for (std::size_t i = 0; i + 1 < crumbs.chain.size(); ++i) {
                    expanded->expand(crumbs.chain[i]->id);
                }
            }
            scheduleRefresh();
        },
        true));
    subscriptions_.push_back(container_.listen(notes::expandedRiverIdsProvider, refreshSoon, true));
    subscriptions_.push_back(container_.listen(
        thoughtMultiSelectionProvider,
        [this](const ThoughtMultiSelection& value) {
            selection_ = value;
            processButton_.setCount(desktop_ ? value.ids.size() : 0);
            list_.setSelection({value.ids.begin(), value.ids.end()});
        },
        true));
    subscriptions_.push_back(
        container_.listen(sensitive::sensitiveAccessProvider, refreshSoon, true));
    subscriptions_.push_back(
        container_.listen(sensitive::sensitiveScopeProvider, refreshSoon, true));
    subscriptions_.push_back(container_.listen(festive::festiveProvider, refreshSoon, true));
    // The download decides whether untouched welcome notes are listed, and the card with it.
    subscriptions_.push_back(container_.listen(notes::isDownloadingNotesProvider, refreshSoon));
    subscriptions_.push_back(container_.listen(notes::firstSyncStateProvider, refreshSoon));
    subscriptions_.push_back(
        container_.listen(festive::cursedThoughtIdProvider, refreshSoon, true));
    subscriptions_.push_back(container_.listen(festive::cobwebLevelsProvider, refreshSoon, true));
    subscriptions_.push_back(container_.listen(
        notes::insightSourceCountsProvider,
        [this](const AsyncValue<notes::InsightSourceCounts>& value) {
            // After a failed read the last known counts stay.
            if (const auto* counts = value.valueOrNull(); counts != nullptr && *counts) {
                data_->insightSourceCounts = *counts;
                scheduleRefresh();
            }
        },
        true));
    subscriptions_.push_back(container_.listen(
        notes::landingRiverIdProvider,
        [this](const AsyncValue<std::optional<std::int64_t>>&) { applyLandingRiver(); }, true));
    // Notes just moved into a folder: its icon plays the arrival cue. An arrival from before
    // the screen was shown does not play.
    subscriptions_.push_back(container_.listen(
        notes::folderArrivalProvider, [this](const std::optional<notes::FolderArrival>& arrival) {
            if (arrival) {
                sidebar_.playArrival(arrival->riverId, arrival->serial);
            }
        }));
}

void HomeScreen::applyLandingRiver() {
    if (landingApplied_) {
        return;
    }
    if (selectedRiver()) {
        landingApplied_ = true;  // the user (or a link) already chose
        return;
    }
    const auto landing = container_.read(notes::landingRiverIdProvider);
    const auto* id = landing.valueOrNull();
    if (id == nullptr || landing.hasError()) {
        return;  // a later value tries again
    }
    if (!*id) {
        landingApplied_ = true;
        return;
    }
    if (!data_->foldersKnown) {
        return;
    }
    landingApplied_ = true;
    const bool exists = std::any_of(data_->folders->begin(), data_->folders->end(),
                                    [&](const db::River& r) { return r.id == **id; });
    if (exists) {
        container_.notifier(notes::selectedRiverIdProvider)->select(*id);
    } else {
        container_.notifier(notes::landingRiverIdProvider)->clear();
    }
}

void HomeScreen::scheduleRefresh() {
    wholeRefresh_ = true;
    queueRefresh();
}

void HomeScreen::queueRefresh() {
    // One rebuild per main-loop turn, after the handler that asked for it has returned (a
    // sidebar row may be the one asking, and the rebuild replaces it).
    if (refreshIdle_.connected()) {
        return;
    }
    // Before the next redraw (high idle ranks above it): a window that redraws all the time
    // (a spinner, a test taking screenshots) must not starve the list of its data.
    refreshIdle_ = Glib::signal_idle().connect(
        [this] {
            refresh();
            return false;
        },
        Glib::PRIORITY_HIGH_IDLE);
}

bool HomeScreen::patchListedRows() {
    const NoteListData* shown = list_.data();
    if (shown == nullptr || !shown->notes || !data_->notes ||
        shown->notes->size() != data_->notes->size()) {
        return false;
    }
    const std::vector<db::Thought>& before = *shown->notes;
    const std::vector<db::Thought>& now = *data_->notes;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (before[i].id != now[i].id) {
            return false;
        }
    }
    auto next = std::make_shared<NoteListData>(*shown);
    next->notes = data_->notes;
    // The entries point into the vector they were composed from: the same places in the new one.
    const auto first = reinterpret_cast<std::uintptr_t>(before.data());
    const auto end = reinterpret_cast<std::uintptr_t>(before.data() + before.size());
    for (NoteListEntry& entry : next->model.entries) {
        const auto at = reinterpret_cast<std::uintptr_t>(entry.thought);
        if (entry.thought != nullptr && at >= first && at < end) {
            entry.thought = now.data() + (entry.thought - before.data());
        }
    }
    std::set<std::int64_t> changed;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (!(before[i] == now[i])) {
            changed.insert(now[i].id);
        }
    }
    list_.patchRows(next, changed);
    return true;
}

void HomeScreen::refresh() {
    refreshIdle_.disconnect();
    const bool rowsOnly = rowsPatched_ && !wholeRefresh_;
    rowsPatched_ = false;
    wholeRefresh_ = false;
    // While the welcome notes are held back, an edit may make one the user's: compose again.
    if (rowsOnly && !welcomeNotesHidden_ && patchListedRows()) {
        return;
    }
    auto next = std::make_shared<NoteListData>();
    next->notes = data_->notes;
    next->folders = data_->folders;
    next->foldersKnown = data_->foldersKnown;
    next->expandedThoughts = data_->expandedThoughts;
    next->insightSourceCounts = data_->insightSourceCounts;
    next->festive = festive::festiveRowMarks(container_.read(festive::festiveProvider),
                                             container_.read(festive::cursedThoughtIdProvider),
                                             container_.read(festive::cobwebLevelsProvider));
    NoteListInput input;
    input.selectedRiverId = selectedRiver();
    input.expanded = container_.read(notes::expandedRiverIdsProvider);
    input.sidebarShown = desktop_ && wide_;
    input.phoneSized = !desktop_;
    input.desktopList = desktop_;
    input.showAll = showAll_;
    for (const auto id : openIds()) {
        input.paneThoughtIds.insert(id);
    }
    input.now = DateTime::now();
    {
        const festive::Festive festive = container_.read(festive::festiveProvider);
        input.halloween =
            festive.enabled && festive.isActive(festive::kHalloween, festive::FestivePhase::peak);
    }
    const std::optional<std::int64_t> view = input.selectedRiverId;
    if (view != listView_) {
        // Leaving a view keeps where it was; nothing is recorded until the new one is restored.
        if (restoredView_) {
            scrollOffsets_[listView_] = std::max(0.0, list_.scrollOffset());
        }
        restoredView_.reset();
    }
    if (!container_.read(sensitive::sensitiveAccessProvider).isHidden()) {
        // Kept: the scope points into the value read.
        const auto scopeValue = container_.read(sensitive::sensitiveScopeProvider);
        if (const auto* scope = scopeValue.valueOrNull()) {
            next->sensitiveMarks = *scope;
        }
    }
    next = withExits(next, view == listView_);
    composeInto(*next, std::move(input));
    // The first download into a library holding only the welcome notes: Home shows the empty
    // state (the downloading card) rather than notes about to be replaced by the account's.
    // An account whose cloud is empty brings nothing down: its welcome notes stay in sight.
    welcomeNotesHidden_ =
        !view && data_->notes && !data_->notes->empty() &&
        container_.read(notes::isDownloadingNotesProvider) &&
        !container_.read(notes::firstSyncStateProvider).cloudEmpty &&
        std::all_of(data_->notes->begin(), data_->notes->end(), notes::isUntouchedWelcomeNote);
    if (welcomeNotesHidden_) {
        next->model = {};
    }
    list_.setData(next);
    // A folder view cannot be shown without the folders: it says so and offers another try
    // (Home simply lists its notes without folders).
    const bool foldersError = foldersFailed_ && view.has_value();
    foldersError_.set_visible(foldersError);
    list_.set_visible(!foldersError);
    applyRail();  // Home's mark follows the selection
    applyDownloadingCard();
    listView_ = view;
    restoreScrollOffset();
    // A route's note that was not in the list yet (its folder still loading) is scrolled to now.
    if (revealPending_ && list_.revealThought(*revealPending_)) {
        revealPending_.reset();
    }
    const std::vector<std::int64_t> open = openIds();
    list_.setOpenIds({open.begin(), open.end()});

    // A hidden (sensitive) note must not stay selected: a group drag would carry it along.
    // Only the whole list says what is hidden: the first screenful leaves most notes out.
    if (notesComplete_ && container_.read(sensitive::sensitiveAccessProvider).isHidden()) {
        std::set<std::int64_t> listed(next->model.visibleThoughtIds.begin(),
                                      next->model.visibleThoughtIds.end());
        container_.notifier(thoughtMultiSelectionProvider)->retainIds(listed);
    }

    const auto river = selectedRiver();
    std::string title = "Home";
    if (river) {
        title.clear();
        for (const db::River& r : *next->folders) {
            if (r.id == *river) {
                title = r.name;
            }
        }
    }
    listTitle_.set_markup("<b>" + Glib::Markup::escape_text(title) + "</b>");
    // A known folder's title opens its details; Home's and an unknown folder's are plain.
    titleFolder_ = river && !title.empty() ? river : std::nullopt;
    titleTap_.set_tooltip_text(titleFolder_ ? "Folder details" : "");
    folderMenu_.setFolder(river,
                          river && std::any_of(next->folders->begin(), next->folders->end(),
                                               [&](const db::River& r) { return r.id == *river; }));
    // The list's own notes: the rows still playing their exit (next->notes holds them beside the
    // list until it ends) are gone, and a count that kept them showed, after a first download,
    // the retired welcome notes beside the account's notes for a quarter of a second.
    // Hidden behind the downloading card, the welcome notes are not counted either.
    const std::size_t count = welcomeNotesHidden_ ? 0
                              : notesComplete_    ? (data_->notes ? data_->notes->size() : 0)
                                                  : notesTotal_;
    listCount_.set_text(notes::noteCountLabel(count));
    if (river && desktop_) {
        const FolderCrumbs crumbs = folderCrumbs(*next->folders, *river);
        crumbs_.setCrumbs(crumbs, crumbBarShown(crumbs, wide_), next->folders);
    } else {
        crumbs_.setCrumbs({}, false);
    }
    sidebar_.setFolders(*next->folders, container_.read(notes::expandedRiverIdsProvider), river);
    applyHomeEntryLook();
    if (!desktop_) {
        phoneFolders_.setFolders(next->foldersKnown ? next->folders.get() : nullptr, river);
    }
    refreshBody();
}

void HomeScreen::refreshBody() {
    RecoveryActions actions{
        .recover = [this] { recoverDatabase(); },
        .retry = [this] { retryLoad(); },
        .dataSettings =
            [this] {
                if (host_.pushRoute) {
                    host_.pushRoute("data-management");
                }
            },
        .replaceWithCloud = [this] { runRecovery(); },
        .recoverAgain = [this] { runRecovery(); },
        .detailsCopied = [this] { snackbar(toast("Error details copied.")); },
    };
    const bool cloud = host_.cloudSyncAllowed && host_.cloudSyncAllowed();
    if (notesError_) {
        if (!error_) {
            error_ = std::make_unique<NotesLoadErrorView>(actions, notesLoadErrorText(notesError_),
                                                          recovering_);
            body_.add(*error_, "error");
        }
        error_->setError(notesLoadErrorText(notesError_));
        error_->setCanReplaceWithCloud(cloud);
        error_->setBusy(recovering_);
        body_.set_visible_child("error");
        return;
    }
    if (notesHaveValue_) {
        body_.set_visible_child("content");
        return;
    }
    const bool signedIn = container_.read(homeSignedInUserIdProvider).has_value();
    if (!loading_) {
        loading_ = std::make_unique<DatabaseLoadingView>(actions, signedIn);
        body_.add(*loading_, "loading");
    }
    loading_->setSignedIn(signedIn);
    loading_->setBusy(recovering_);
    loading_->setRecovery(recoveryView(recoveryState_));
    body_.set_visible_child("loading");
}

void HomeScreen::startSlowTimer() {
    slowTimer_.disconnect();
    if (loading_) {
        loading_->setSlow(false);
    }
    slowTimer_ = Glib::signal_timeout().connect(
        [this] {
            refreshBody();
            if (loading_) {
                loading_->setSlow(true);
            }
            return false;
        },
        kSlowLoadMs);
}

void HomeScreen::stopSlowTimer() {
    slowTimer_.disconnect();
    if (loading_) {
        loading_->setSlow(false);
    }
}

std::optional<std::int64_t> HomeScreen::selectedRiver() const {
    return container_.read(notes::selectedRiverIdProvider);
}

std::vector<std::int64_t> HomeScreen::openIds() const {
    return const_cast<EditorWorkspaceView&>(editor_).workspace().state().visibleThoughtIds();
}

std::string HomeScreen::titleOf(std::int64_t thoughtId) const {
    if (data_ && data_->notes) {
        for (const auto& note : *data_->notes) {
            if (note.id == thoughtId)
                return notes::previewOfTitle(note.title.value_or(""));
        }
    }
    return {};
}

std::optional<std::string> HomeScreen::labelOf(std::int64_t thoughtId) const {
    if (data_ && data_->notes) {
        for (const auto& note : *data_->notes) {
            if (note.id == thoughtId) {
                const std::string title = notes::previewOfTitle(note.title.value_or(""));
                return title.empty() ? "Untitled" : title;
            }
        }
    }
    return std::nullopt;
}

void HomeScreen::recordScrollOffset() {
    if (!restoredView_) {
        return;  // the list is switching views: this is not the user's scroll
    }
    const double offset = std::max(0.0, list_.scrollOffset());
    scrollOffsets_[listView_] = offset;
    scrollSave_.disconnect();
    scrollSave_ = Glib::signal_timeout().connect(
        [this] {
            saveScrollOffsets();
            return false;
        },
        kScrollSaveMs);
}

void HomeScreen::saveScrollOffsets() {
    if (auto prefs = container_.read(preferencesStoreProvider)) {
        prefs->setString(kScrollOffsetsKey, encodeScrollOffsets(scrollOffsets_));
    }
}

void HomeScreen::restoreScrollOffset() {
    // Once per view, when the list has rows and a size to scroll in.
    const NoteListData* shown = list_.data();
    if (restoredView_ || shown == nullptr || shown->model.entries.empty() ||
        list_.canvas().get_allocated_height() <= 1) {
        return;
    }
    const auto it = scrollOffsets_.find(listView_);
    list_.scrollTo(it == scrollOffsets_.end() ? 0.0 : it->second);
    restoredView_ = listView_;
}

}  // namespace kestrova::home
