/*
 * Wires the finder sheets into the running app: one host widget around the routed pages shows the
 * command palette, quick open and the search sheet, and its actions call back into the wiring.
 * Opening a finder hands the host a builder that reads its services from the provider container
 * and takes its destinations from the screen ports held at that time. The two pickers use the same
 * sheets but report a note id to a callback instead of navigating. A search jump travels
 * separately: it waits in the jumps service until the note page it belongs to is shown.
 */
#include "app/ui/finder_wiring.h"

#include <stdexcept>

#include "app/router/app_router.h"
#include "app/router/route_table.h"
#include "app/router/ui/screen_registry.h"
#include "app/ui/advanced_views_wiring.h"
#include "app/ui/ai_wiring.h"
#include "core/time/date_time.h"
#include "design/widgets/kestrova_loader.h"
#include "features/search/sheets/services/search_providers.h"
#include "features/search/sheets/widgets/finder_sheets.h"
#include "features/search/sheets/widgets/palette_host.h"
#include "features/sensitive/widgets/sensitive_marking.h"
#include "features/sensitive/widgets/sensitive_prompts.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"
#include "notes/providers/repository_providers.h"
#include "notes/repositories/thoughts_repository.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::app {
namespace {

// Returns callbacks that copy the port functions, so replacing the ports later does not change a
// sheet already built. The container is held by reference and must outlive them. An empty river
// port is passed on empty, as only notes have a fallback here.
search::FinderNavigation navigation(ProviderContainer& container,
                                    const FinderScreenPorts& screens) {
    auto openThought = screens.openThought;
    if (!openThought) {
        // The fallback ignores the new-tab flag, since it pushes a page on the router. Note 42
        // becomes the route "edit-thought" with the parameter id "42".
        openThought = [](std::int64_t id, bool) {
            appRouter().push(namedLocation("edit-thought", {{"id", std::to_string(id)}}));
        };
    }
    return {
        .openThought = std::move(openThought),
        .openRiver = screens.openRiver,
        .createThought = [&container](std::string text) -> Task<std::int64_t> {
            auto repository = container.read(notes::thoughtsRepositoryProvider);
            auto creating = repository->quickCapture(std::move(text));
            co_return co_await std::move(creating);
        },
    };
}

}  // namespace

// Both the container and the routed content come in by reference; the container is kept for the
// whole life of the wiring and must outlive it. The host's actions capture this object, which
// cannot be copied, so that pointer holds as long as the wiring does.
FinderWiring::FinderWiring(ProviderContainer& container, Gtk::Widget& routedContent)
    : container_(container), host_(std::make_unique<search::PaletteHost>(routedContent)) {
    host_->setActions({
        .openCommandPalette = [this] { openCommandPalette(); },
        .openQuickOpen = [this] { openQuickOpen(); },
        .openSearch = [this] { openSearch(); },
    });
}

// Defined here, where the palette host is a complete type: the header only forward-declares it,
// and the unique_ptr could not delete it from there.
FinderWiring::~FinderWiring() = default;

// Takes a snapshot of the ports and the sync action, then gives the sheet a builder for the
// command list. Ports set while the palette is open therefore take effect the next time it is
// opened.
void FinderWiring::openCommandPalette() {
    ProviderContainer& container = container_;
    // The home screen, the finders, the open note and the theme give their commands through the
    // screen ports.
    auto screens = screens_.screens;
    // These two are set on the local copy, replacing whatever the screen ports carried, so the
    // palette's finder commands lead back to this wiring and the stored ports stay untouched.
    screens.openSearch = [this] { openSearch(); };
    screens.openQuickOpen = [this] { openQuickOpen(); };
    // Each call builds the list afresh, so the advanced views reflect that moment and not the
    // opening. The anchor is a plain pointer to the host this wiring owns, so the builder must not
    // be called after the wiring is gone.
    const auto commands = [&container, syncNow = syncNow_, anchor = host_.get(), screens,
                           workspace = screens_.workspace] {
        search::AppCommandPorts ports;
        ports.screens = screens;
        ports.workspace = workspace;
        addAiCommands(ports, container, *anchor);
        if (syncNow) {
            ports.syncNow = [syncNow](search::AppCommandContext) { return syncNow(); };
        }
        ports.advancedViews = advancedViewsNow(container);
        // Every route has its screen: a command is offered for each one the app installed.
        ports.routeAvailable = [](std::string_view route) {
            // An invalid_argument from naming or resolving the route counts as unavailable, which
            // keeps one unknown name from breaking the whole list. Other exceptions still pass
            // through.
            try {
                return appScreenRegistry().hasFactory(resolveLocation(namedLocation(route)).screen);
            } catch (const std::invalid_argument&) {
                return false;  // no such route name
            }
        };
        // Asks the container at each call, so an unlock or a hide in between is seen.
        ports.sensitiveShown = [&container] {
            return !container.read(sensitive::sensitiveAccessProvider).isHidden();
        };
        ports.showSensitive = [&container, anchor](search::AppCommandContext) -> Task<void> {
            auto unlocking = sensitive::requestSensitiveUnlock(container, *anchor);
            co_await std::move(unlocking);
        };
        ports.hideSensitive = [&container] {
            container.notifier(sensitive::sensitiveVaultProvider)->hide();
        };
        ports.nowMicros = [] { return DateTime::now().epochMicros; };
        return search::buildAppCommands(ports);
    };
    // The size is measured once, at opening; a resize while the palette is up does not change it.
    search::AppCommandContext context{
        .windowWidth = static_cast<double>(host_->get_allocated_width()),
        .windowHeight = static_cast<double>(host_->get_allocated_height()),
        .pushRoute =
            [](const std::string& route, const search::RouteQuery& query) {
                // Home is the stack's base: reaching it (with its new note or chat) leaves the
                // pages over it instead of stacking a second home screen on them.
                if (route == "home") {
                    appRouter().go(namedLocation(route, {}, query));
                } else {
                    appRouter().push(namedLocation(route, {}, query));
                }
            },
    };
    auto recency = container_.read(search::commandRecencyProvider);
    host_->showSheet(
        [this, commands, recency, context](bool) {
            return std::make_unique<search::CommandPaletteSheet>(commands, recency, context,
                                                                 host_->closer());
        },
        false);
}

namespace {

// The sensitive-notes eye in quick open's filter row; the list follows the visibility it sets.
void dressQuickOpen(search::QuickOpenSheet& sheet, ProviderContainer& container) {
    sheet.addFilter(*Gtk::make_managed<sensitive::SensitiveEyeButton>(container));
    // The callback holds a bare reference to the sheet, so the subscription is handed to the sheet
    // to keep and must not outlive it.
    sheet.keep(container.listen(
        sensitive::sensitiveAccessProvider,
        [&sheet](const sensitive::SensitiveAccess&) { sheet.visibilityChanged(); }, false));
}

}  // namespace

void FinderWiring::openQuickOpen() {
    ProviderContainer& container = container_;
    host_->showSheet(
        [this, &container](bool fullScreen) {
            auto sheet = std::make_unique<search::QuickOpenSheet>(
                container.read(search::quickOpenSearchProvider),
                container.read(search::searchJumpsProvider), navigation(container, screens_),
                search::QuickOpenOptions{
                    .fullScreen = fullScreen,
                    .includeSensitive =
                        [&container] {
                            return !container.read(sensitive::sensitiveAccessProvider).isHidden();
                        },
                    .peek = &container},
                host_->closer());
            dressQuickOpen(*sheet, container);
            return sheet;
        },
        true);
}

namespace {

// The folder breadcrumbs under the results, the sensitive-notes eye in the filter row and the
// app's loader while a search runs.
void dressSearchSheet(search::SearchSheet& sheet, ProviderContainer& container) {
    sheet.showFolders(container);
    sheet.addFilter(*Gtk::make_managed<sensitive::SensitiveEyeButton>(container));
    auto loader = std::make_unique<design::KestrovaLoader>(32);
    loader->set_size_request(32, 32);
    sheet.setLoader(std::move(loader));
}

}  // namespace

void FinderWiring::openSearch() {
    ProviderContainer& container = container_;
    host_->showSheet(
        [this, &container](bool) {
            auto sheet = std::make_unique<search::SearchSheet>(
                container.read(search::hybridSearchControllerProvider),
                container.read(search::searchJumpsProvider), navigation(container, screens_),
                host_->closer());
            dressSearchSheet(*sheet, container);
            return sheet;
        },
        true);
}

// The chosen id travels through a shared optional, because the sheet's navigation writes it and
// the closing callback reads it after this method has returned. Choosing note 7 stores 7 and
// closing passes 7 to the caller; closing without a choice passes the empty optional.
void FinderWiring::pickThought(std::string hint,
                               std::function<void(std::optional<std::int64_t>)> done) {
    ProviderContainer& container = container_;
    auto picked = std::make_shared<std::optional<std::int64_t>>();
    // A pick only remembers the note: the caller decides what showing it means.
    search::FinderNavigation pick;
    // Only this callback is filled in; the river and new-note callbacks stay empty, so a pick has
    // no way to open a folder or create a note through them.
    pick.openThought = [picked](std::int64_t id, bool) { *picked = id; };
    const bool shown = host_->showSheet(
        [this, &container, pick, hint](bool) {
            auto sheet = std::make_unique<search::SearchSheet>(
                container.read(search::hybridSearchControllerProvider),
                container.read(search::searchJumpsProvider), pick, host_->closer());
            sheet->field().set_placeholder_text(hint);
            dressSearchSheet(*sheet, container);
            return sheet;
        },
        true, [picked, done] { done(*picked); });
    // When no sheet was shown, the closing callback cannot be relied on for an answer, so the
    // caller is told here that nothing was picked.
    if (!shown) {
        done(std::nullopt);
    }
}

// Delegates to the free function of the same name; the namespace qualifier is needed, as the
// unqualified name would find this method. The excluded note is passed as a one-element list.
void FinderWiring::pickThoughtToLink(std::int64_t excludedId,
                                     std::function<void(std::optional<std::int64_t>)> done) {
    ProviderContainer& container = container_;
    const bool shown = search::pickThoughtToLink(
        *host_, container.read(search::quickOpenSearchProvider), {excludedId},
        [&container] { return !container.read(sensitive::sensitiveAccessProvider).isHidden(); },
        done, [&container](search::QuickOpenSheet& sheet) { dressQuickOpen(sheet, container); });
    if (!shown) {
        done(std::nullopt);
    }
}

void FinderWiring::attachJumps(thought_editor::view::ThoughtEditorPage& page,
                               std::int64_t thoughtId) {
    auto jumps = container_.read(search::searchJumpsProvider);
    // The jump is looked up when the page is shown, not when this is called, because the block
    // index is worked out from the page's texts. With no pending jump for this note, or no block
    // matching it, the page opens without a highlight.
    page.setOnShown([&page, jumps, thoughtId] {
        if (const auto target = jumps->takePendingJump(thoughtId)) {
            if (const auto index = search::jumpBlockIndex(page.blockTexts(), *target)) {
                page.spotlightBlock(*index);
            }
        }
    });
}

}  // namespace kestrova::app
