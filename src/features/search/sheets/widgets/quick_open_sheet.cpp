/*
 * Runs the quick-open search behind a palette scaffold and either opens the chosen row or, when a
 * pick callback is given, hands its id back. Typed text passes a debounce timer into query_, and
 * runQuery starts a cancellable coroutine whose results fill results_ and then the controller's
 * list. An Enter that comes before the answer is remembered in openOnArrival_ and carried out when
 * that search finishes. The coroutine can outlive the widget, so it checks a shared alive flag
 * before touching it. Activation closes the sheet first and then navigates, using copies only.
 */
#include "features/search/sheets/widgets/finder_sheets.h"

#include <utility>

#include "core/async/task.h"
#include "core/text/whitespace.h"
#include "design/widgets/type_ahead.h"
#include "features/search/sheets/widgets/palette_host.h"

namespace kestrova::search {

QuickOpenSheet::QuickOpenSheet(std::shared_ptr<QuickOpenSearch> search,
                               std::shared_ptr<SearchJumps> jumps, FinderNavigation navigation,
                               QuickOpenOptions options, std::function<void()> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      search_(std::move(search)),
      jumps_(std::move(jumps)),
      navigation_(std::move(navigation)),
      options_(std::move(options)),
      close_(std::move(close)) {
    const bool linkMode = static_cast<bool>(options_.onPick);
    PaletteScaffoldOptions scaffold{
        .hintText = linkMode ? "Search thoughts to link" : "Search thoughts and rivers",
        .emptyText = "Searching…",
        .footer = linkMode ? std::vector<std::string>{"↑↓ move · ↵ link"}
                           : std::vector<std::string>{"↑↓ move · ↵ open · Ctrl+↵ new tab",
                                                      "Ctrl+P for commands"},
        .fullScreen = options_.fullScreen,
        .onQueryChanged = [this](const std::string& text) { onQueryChanged(text); },
        .onActivate = [this](const PaletteEntry& e, bool alternate) { activate(e, alternate); },
        .onEnter = [this](bool alternate) { return enterBeforeResults(alternate); },
        .onClose = [this] { close_(); },
        .peek = options_.peek,
    };
    scaffold_ = std::make_unique<PaletteScaffold>(controller_, std::move(scaffold));
    // Set before the toggled handler is connected, so the initial state does not start a search of
    // its own.
    sources_.set_active(includeSources_);
    markSourcesFilter(sources_);  // the search sheet's circled S
    archived_.set_image_from_icon_name("package-x-generic-symbolic");
    archived_.set_always_show_image(true);
    sources_.signal_toggled().connect([this] {
        includeSources_ = sources_.get_active();
        results_.clear();  // a filter change empties the list until new results arrive
        runQuery();
    });
    archived_.signal_toggled().connect([this] {
        includeArchived_ = archived_.get_active();
        results_.clear();
        runQuery();
    });
    filters_.pack_start(sources_, false, false);
    filters_.pack_start(archived_, false, false);
    scaffold_->setFilters(filters_);
    pack_start(*scaffold_, true, true);
    show_all();
    // Comes last because the result callback uses scaffold_; the sheet thus opens with the results
    // for an empty query.
    runQuery();
}

// The flag goes down before the cancel, so a coroutine that resumes from here on finds it false
// and leaves the members alone.
QuickOpenSheet::~QuickOpenSheet() {
    *alive_ = false;
    if (running_) {
        running_->cancel();
    }
}

void QuickOpenSheet::addFilter(Gtk::Widget& widget) {
    filters_.pack_start(widget, false, false);  // the widget decides when it shows
}

// Compares with the value the last runQuery used, so a notification that changes nothing for this
// sheet keeps the list. Otherwise the old rows are dropped at once rather than left up until the
// new results come.
void QuickOpenSheet::visibilityChanged() {
    if (sensitiveShown() == shownSensitive_) {
        return;
    }
    results_.clear();
    runQuery();
}

void QuickOpenSheet::keep(ProviderSubscription subscription) {
    kept_.push_back(std::move(subscription));
}

bool QuickOpenSheet::sensitiveShown() const {
    return options_.includeSensitive && options_.includeSensitive();
}

// Each edit withdraws a pending Enter and the waiting timer, even when the trimmed text is
// unchanged. With query_ "tea", typing "teal" and deleting the "l" before the timer fires ends in
// the early return, and no search runs. Clearing the field skips the debounce.
void QuickOpenSheet::onQueryChanged(const std::string& text) {
    debounce_.cancel();
    openOnArrival_.reset();
    const std::string trimmed(text::trim(text));
    if (trimmed == query_) {
        return;
    }
    if (trimmed.empty()) {
        query_.clear();
        runQuery();
        return;
    }
    debounce_ = Timer::oneShot(kDebounce, [this, trimmed] {
        query_ = trimmed;
        runQuery();
    });
}

void QuickOpenSheet::runQuery() {
    if (running_) {
        running_->cancel();
    }
    // A fresh cancellation source per run: the earlier run keeps its cancelled token while this
    // one starts uncancelled.
    running_.emplace();
    // Until this run completes, no text counts as answered, so Enter is deferred instead of
    // opening a row of the older list.
    answered_.reset();
    const bool sensitive = sensitiveShown();
    shownSensitive_ = sensitive;
    QuickOpenRequest request{.text = query_,
                             .includeArchived = includeArchived_,
                             // Folders only where something can open them.
                             .includeRivers = !options_.onPick && navigation_.openRiver,
                             .includeSources = includeSources_,
                             .includeSensitive = sensitive};
    // The previous list stays on screen until the new results arrive.
    controller_.setEntries(quickOpenEntries(results_, options_.excludeIds));
    auto alive = alive_;
    // The lambda captures nothing on purpose: a coroutine's parameters are copied into its frame,
    // whereas captures would stay in this local closure, which is gone once runQuery returns.
    auto run = [](QuickOpenSheet* self, std::shared_ptr<bool> alive,
                  std::shared_ptr<QuickOpenSearch> search, QuickOpenRequest request,
                  CancellationToken token) -> Task<void> {
        // Copied before the request is moved away; query_ may have changed by the time the search
        // ends.
        const std::string asked = request.text;
        try {
            auto searching = search->results(
                std::move(request),
                [self, alive](std::vector<QuickOpenResult> results) {
                    if (*alive) {
                        self->results_ = std::move(results);
                        self->scaffold_->setEmptyText("Nothing matches that.");
                        self->controller_.setEntries(
                            quickOpenEntries(self->results_, self->options_.excludeIds));
                    }
                },
                token);
            co_await std::move(searching);
            if (*alive && !token.isCancelled()) {
                // Set only when the whole search has ended uncancelled, not when results first
                // arrive.
                self->answered_ = asked;
                // Taken and cleared in one step before activating, so one Enter acts once and no
                // member has to be reset after the sheet may be gone.
                if (const auto alternate = std::exchange(self->openOnArrival_, std::nullopt)) {
                    const PaletteEntry* top = self->controller_.selected();
                    if (top == nullptr || !top->enabled) {
                        // Nothing opens: the keys typed after Enter go on in the field.
                        design::TypeAhead::release(*self);
                    } else {
                        // May close the sheet: nothing of it is touched after.
                        self->scaffold_->activateSelected(*alternate);
                    }
                }
            }
        } catch (...) {
            // A cancelled run ends here silently, since the list and the pending Enter now belong
            // to the run that replaced it.
            if (*alive && !token.isCancelled()) {
                if (std::exchange(self->openOnArrival_, std::nullopt)) {
                    design::TypeAhead::release(*self);
                }
                self->results_.clear();
                self->scaffold_->setEmptyText("Search could not load. Try again.");
                self->controller_.setEntries({});
            }
        }
    };
    spawn(run(this, alive, search_, std::move(request), running_->token()), "quick open");
}

// Returns false only when the list answers exactly the trimmed text in the field. If "tea" is
// typed and Enter follows within the debounce, the timer is dropped, the search starts at once and
// the top row is activated on arrival. If that search is already running, it is left to finish.
bool QuickOpenSheet::enterBeforeResults(bool alternate) {
    const std::string typed(text::trim(scaffold_->field().get_text().raw()));
    // An empty answered_ equals no string, not even "", so Enter in a blank field also waits for
    // the first results.
    if (!debounce_.isActive() && answered_ == typed) {
        return false;
    }
    // The rows shown are those of the letters typed before: the top row of what was typed is
    // meant, as in the search sheet, not the row of an earlier list under the highlight.
    openOnArrival_ = alternate;
    // The keys typed after Enter belong to the note it opens (its text takes them once shown),
    // not to this field. A picked link target is not opened for typing.
    if (!options_.onPick) {
        design::TypeAhead::holdFor(*this);
    }
    if (debounce_.isActive() || query_ != typed) {
        debounce_.cancel();
        query_ = typed;
        runQuery();
    }
    return true;
}

// Entries whose payload is not a QuickOpenResult are ignored. In link mode only a thought closes
// the sheet; anything else leaves it open.
void QuickOpenSheet::activate(const PaletteEntry& entry, bool alternate) {
    const auto* result = std::any_cast<QuickOpenResult>(&entry.payload);
    if (result == nullptr) {
        return;
    }
    // A copy, because closing may destroy the sheet along with the entry this reference points to.
    const QuickOpenResult chosen = *result;
    if (options_.onPick) {
        if (chosen.kind == QuickOpenKind::thought) {
            auto pick = options_.onPick;
            close_();
            pick(chosen.id);
        }
        return;
    }
    if (chosen.kind == QuickOpenKind::thought && jumps_) {
        jumps_->recordJump(chosen.id, chosen.matchTarget);
    }
    // Copied for the same reason: after close_() no member may be read.
    const FinderNavigation navigation = navigation_;
    close_();
    if (chosen.kind == QuickOpenKind::river) {
        if (navigation.openRiver) {
            navigation.openRiver(chosen.id);
        }
    } else if (navigation.openThought) {
        navigation.openThought(chosen.id, alternate);
    }
}

// Passes null jumps and an empty navigation, which works because activate returns from its onPick
// branch before using either.
bool pickThoughtToLink(PaletteHost& host, std::shared_ptr<QuickOpenSearch> search,
                       std::set<std::int64_t> excludeIds, std::function<bool()> includeSensitive,
                       std::function<void(std::optional<std::int64_t>)> done,
                       std::function<void(QuickOpenSheet&)> dress) {
    // Shared by the sheet's pick callback and the host's final callback, so the value does not
    // depend on the sheet's lifetime. It stays empty until a thought is picked.
    auto picked = std::make_shared<std::optional<std::int64_t>>();
    return host.showSheet(
        [&host, search, excludeIds, includeSensitive, picked, dress](bool fullScreen) {
            auto sheet = std::make_unique<QuickOpenSheet>(
                search, nullptr, FinderNavigation{},
                QuickOpenOptions{.fullScreen = fullScreen,
                                 .onPick = [picked](std::int64_t id) { *picked = id; },
                                 .excludeIds = excludeIds,
                                 .includeSensitive = includeSensitive},
                host.closer());
            // Runs on a fully built sheet whose first search has already been started by the
            // constructor.
            if (dress) {
                dress(*sheet);
            }
            return sheet;
        },
        true,
        [picked, done = std::move(done)] {
            if (done) {
                done(*picked);
            }
        });
}

}  // namespace kestrova::search
