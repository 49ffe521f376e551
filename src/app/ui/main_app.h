// MainApp: the running application once start-up has handed over. It owns the one app-wide
// state container (with the theme snapshot read at start), the theme session, the root state with
// its timers and lifecycle reactions, the root prompts, the app-wide lock recovery, and the view
// tree: the host view around the application frame around the router's pages. Every port of the
// root state is connected here; the root's composition check names any left unset.
#pragma once

#include <chrono>
#include <optional>

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include "app/launch_options.h"
#include "app/root/root_ports.h"
#include "app/router/app_router.h"
#include "core/async/lifetime_guard.h"
#include "core/async/task.h"
#include "core/state/provider_container.h"
#include "design/theme/theme_preferences.h"

namespace Gtk {
class Widget;
}

namespace kestrova {
class AppRouter;
class RouterView;
class ScreenRegistry;
}  // namespace kestrova

namespace kestrova::platform {
class UrlLauncher;
}

namespace kestrova::cloud_sync {
class AccountMismatchNotifier;
class AppSyncEngine;
struct AppSyncEngineInputs;
}  // namespace kestrova::cloud_sync

namespace kestrova::services {
class SecretStore;
}

namespace kestrova::db {
class DatabaseLockRecovery;
struct DatabaseSlot;
}  // namespace kestrova::db

namespace kestrova::error_report {
class ErrorReporter;
}

namespace kestrova::engine {
class PluginRegistry;
}

namespace kestrova::design {
class AppHostView;
class ThemeSession;
}  // namespace kestrova::design

namespace kestrova::thought_editor {
class ThoughtEditorController;
class ThoughtEditorState;
struct ThoughtEditorServices;
}  // namespace kestrova::thought_editor

namespace kestrova::thought_editor::view {
struct ThoughtEditorPageOptions;
}

namespace kestrova::media {
struct MediaEmbedContext;
}

namespace kestrova::notes {
class MediaAssetsRepository;
}

namespace kestrova::home {
struct HomeHost;
struct ListFileDrop;
}  // namespace kestrova::home

namespace kestrova::sensitive {
class SensitivePrivacyCover;
}

namespace kestrova::cloud_account {
class FirstSyncProgressBanner;
class SyncAuroraGlow;
}  // namespace kestrova::cloud_account

namespace kestrova::app {

class AccountWiring;
struct AccountWiringInputs;
class AfterFirstList;
class AiChatWiring;
class AppFrame;
class CloudAiSignInWatch;
class FestiveWiring;
class DebugPerformanceOverlay;
class EditorProcessingSheet;
class FinderWiring;
struct FeedbackAccountState;
class GtkRootPromptUi;
class PromptRoom;
class LegalPromptMemory;
class MainAppState;
class RootPromptController;
class RootPromptCoordinator;
class RootWindowAdapter;
struct RootDependencies;

class MainApp {
  public:
    // The router must exist (appRouter). `window` is the toplevel window, or null (no lifecycle
    // and no drops then); `plugins` the engine view's plug-ins, or null.
    MainApp(design::ThemeStartupSnapshot snapshot, GtkWindow* window,
            engine::PluginRegistry* plugins, LaunchOptions launch = {});
    ~MainApp();
    MainApp(const MainApp&) = delete;
    MainApp& operator=(const MainApp&) = delete;

    // The root of the view tree, for the engine view.
    GtkWidget* rootWidget();

    ProviderContainer& container() { return container_; }
    MainAppState& root() { return *root_; }
    AppFrame& frame() { return *frame_; }
    RouterView& routerView() { return *routerView_; }
    FinderWiring& finder() { return *finder_; }
    db::DatabaseLockRecovery& lockRecovery() { return *lockRecovery_; }
    AccountWiring& account() { return *account_; }
    // The one slot of the root-level prompts: free while none is asking or about to.
    const RootPromptCoordinator& promptSlot() const { return *promptSlot_; }

  private:
    class ThemeSettings;
    // The sync engine (main_app_sync.cpp): its inputs (the welcome notes' retirement after a
    // pass among them) and the network watch that wakes its sweep for missing files.
    cloud_sync::AppSyncEngineInputs syncEngineInputs(
        std::shared_ptr<services::SecretStore> secrets,
        std::shared_ptr<cloud_sync::AccountMismatchNotifier> mismatches);
    unsigned long pokeMediaSweepOnNetworkChange();
    // The cloud account's inputs (main_app_account.cpp): its session, switch and terms over the
    // sync engine, with the shell's window, toasts and browser.
    AccountWiringInputs accountWiringInputs(
        std::shared_ptr<services::SecretStore> secrets,
        std::shared_ptr<cloud_sync::AccountMismatchNotifier> mismatches,
        const db::DatabaseSlot& slot);
    // The root state's ports (main_app_root.cpp): the database, the lock recovery, the reporter,
    // sync, the account, navigation, the prompts and the services its chores reach.
    RootDependencies rootDependencies(
        std::shared_ptr<error_report::ErrorReporter> reporter,
        std::shared_ptr<cloud_sync::AccountMismatchNotifier> mismatches);
    // The frame (main_app_frame.cpp): the finder around the router's pages, the layers over them,
    // and the performance layer, which follows the switch (off while it has no value).
    std::unique_ptr<FinderWiring> makeFinder();
    void layerFrame();
    ProviderSubscription followPerformanceSwitch();
    void showPerformanceOverlay(bool on);
    // The root prompts (main_app_prompts.cpp): their dialogs from the account, and when they
    // may ask.
    std::shared_ptr<GtkRootPromptUi> makeRootPromptUi();
    std::unique_ptr<RootPromptController> makeRootPrompts(
        std::shared_ptr<error_report::ErrorReporter> reporter);
    // Whether the user is signed in and syncing, for the feedback mail's device details.
    std::function<FeedbackAccountState()> feedbackAccountState();
    // The settings screens on their routes, over the account and the frame's toasts.
    void installSettings(std::shared_ptr<platform::UrlLauncher> urls,
                         const std::filesystem::path& assets);
    // The home route's screen, over this app's container and database.
    // `embedded`: the home screen's editor pane rather than the routed screen.
    // `controller`: the twin editor's handle on it; `insightViews`: the source chip and the
    // sources list (not in the twin editor's panes, which show both notes already); `homePane`:
    // the home screen's own pane, beside the list its "Process" action opens the pane in;
    // `sourcePane`: the twin editor's source pane, whose menu removes it from the insight.
    std::unique_ptr<Gtk::Widget> makeThoughtEditorPage(
        std::int64_t thoughtId, bool activateKeyboard, bool embedded = false,
        thought_editor::ThoughtEditorController* controller = nullptr, bool insightViews = true,
        bool homePane = false, bool sourcePane = false);
    void installHomeScreen(const db::DatabaseSlot& slot, engine::PluginRegistry* plugins,
                           LaunchOptions launch);
    // The home screen's parts (main_app_home.cpp): its host, the notes made from files dropped
    // on its list, the header's status row, the chat panel, and the route.
    home::HomeHost homeHost(const db::DatabaseSlot& slot, engine::PluginRegistry* plugins,
                            const LaunchOptions& launch);
    std::function<void(Gtk::Widget&, home::ListFileDrop)> notesFromDroppedFiles();
    std::function<std::unique_ptr<Gtk::Widget>()> homeHeaderStatus();
    std::unique_ptr<AiChatWiring> makeAiChat();
    void installHomeRoute(home::HomeHost host);
    // Whether the keyboard is in a note of the home screen shown (its text or title).
    bool keyboardInHomeNote();
    // The "File Too Large" notice over the app's frame for a file of `bytes`; files under the
    // limit pass. Every file taken into a note is checked, whether cloud sync is on or not.
    static Task<bool> confirmAttachmentSize(Gtk::Widget* frame, std::int64_t bytes);
    // The note page's parts (main_app_editor.cpp), in the order the page's options are filled.
    void addInsightViews(thought_editor::view::ThoughtEditorPageOptions& options);
    void addEditorToasts(thought_editor::view::ThoughtEditorPageOptions& options);
    void addVaultOptions(thought_editor::view::ThoughtEditorPageOptions& options);
    std::shared_ptr<EditorProcessingSheet> addProcessingPane(
        thought_editor::view::ThoughtEditorPageOptions& options, bool homePane);
    void addEditorNavigation(thought_editor::view::ThoughtEditorPageOptions& options, bool embedded,
                             bool sourcePane);
    void addEditorTextAids(thought_editor::view::ThoughtEditorPageOptions& options);
    thought_editor::ThoughtEditorServices editorServices();
    void addMediaHost(thought_editor::view::ThoughtEditorPageOptions& options,
                      notes::MediaAssetsRepository* assets);
    media::MediaEmbedContext mediaEmbedContext(thought_editor::ThoughtEditorState& state,
                                               notes::MediaAssetsRepository* assets);
    // The routes' screens (main_app_screens.cpp): the note page, the sensitive notes', the home,
    // the boards, the insights, settings and feedback; then, after the theme row, the star map
    // and the calendar.
    void installScreens(const db::DatabaseSlot& slot, engine::PluginRegistry* plugins,
                        const LaunchOptions& launch);
    std::function<void(const std::string&)> themeNameStore();
    ProviderSubscription followThemeRow();
    void installSectionScreens();
    // The main window's parts: the prompts' pause, the lifecycle and close, the chat's Ctrl+J.
    void watchWindow(GtkWindow* window, engine::PluginRegistry* plugins);
    // Links from the browser and the command lines of later starts (main_app_starts.cpp).
    void connectStarts();
    // The capture box on the home screen, brought up from wherever the app is.
    void openCapture();
    // An editor's save found the database damaged: asks, then rebuilds it from the cloud.
    Task<void> recoverFromCorruption();
    bool corruptionQuestionOpen_ = false;
    // A link from outside (at start, a later start, the browser): a note link opens its note on
    // the home screen, an account link its page.
    void openLink(const std::string& link);
    void openThoughtLink(std::string key);

    ProviderContainer container_;
    std::unique_ptr<ThemeSettings> themeSettings_;
    std::unique_ptr<design::ThemeSession> theme_;
    std::shared_ptr<db::DatabaseLockRecovery> lockRecovery_;
    std::unique_ptr<ScreenRegistry> screens_;
    std::unique_ptr<RouterView> routerView_;
    // Around the router's pages: the palette shortcuts and sheets.
    std::unique_ptr<FinderWiring> finder_;
    // Last in the frame: blanks the window while sensitive notes are shown and the app is away.
    // Declared before the frame, which lets go of its layers when it goes.
    std::unique_ptr<sensitive::SensitivePrivacyCover> privacyCover_;
    // The card at the bottom during a large first download.
    std::unique_ptr<cloud_account::FirstSyncProgressBanner> syncBanner_;
    // The glow in the top-right corner while sync works.
    std::unique_ptr<cloud_account::SyncAuroraGlow> syncGlow_;
    // The festive layers sit in the frame's overlay: declared before it, so the frame lets go of
    // them before they go.
    std::unique_ptr<FestiveWiring> festive_;
    // Made while the performance switch is on; declared before the frame, as the layers above.
    std::unique_ptr<DebugPerformanceOverlay> performanceOverlay_;
    ProviderSubscription performanceSwitch_;
    RouterListener recapCardsFollowRoutes_;
    std::unique_ptr<AppFrame> frame_;
    // The chat panel's feature; it lets go of its overlay layers before the frame goes.
    std::unique_ptr<AiChatWiring> aiChat_;
    // Off once the app goes, for work that finishes after it (notes made from dropped files).
    LifetimeGuard lifetime_;
    std::unique_ptr<design::AppHostView> host_;
    std::shared_ptr<platform::UrlLauncher> urls_;
    std::shared_ptr<RootPromptCoordinator> promptSlot_;
    std::shared_ptr<LegalPromptMemory> legalAsked_;
    std::shared_ptr<GtkRootPromptUi> promptUi_;
    std::unique_ptr<RootPromptController> prompts_;
    std::shared_ptr<cloud_sync::AppSyncEngine> syncEngine_;
    ProviderSubscription themeRow_;  // the settings row feeds the theme state
    std::unique_ptr<AccountWiring> account_;
    // Feeds sign-in changes to the container's cloud AI account.
    std::unique_ptr<CloudAiSignInWatch> cloudAiSignIn_;
    std::unique_ptr<MainAppState> root_;
    std::unique_ptr<RootWindowAdapter> lifecycle_;
    // Whether a root prompt may come up now: the user pauses and nothing waits for them.
    std::unique_ptr<PromptRoom> promptRoom_;
    // A network joined (or its kind changed) may open the background sweep for missing files.
    unsigned long networkWatch_ = 0;  // the handler on GLib's default network monitor
    // Open note editors hear every lifecycle change (a pause flushes their edits at once).
    sigc::signal<void(AppLifecycleState)> editorLifecycle_;
    // Keeps the note-chat sensitivity rule alive for the application's life.
    ProviderSubscription noteChatSensitivity_;
    // The sensitive folders as last heard, for the editors' actions menu.
    ProviderSubscription sensitiveFoldersListener_;
    std::shared_ptr<std::set<std::int64_t>> sensitiveFolders_ =
        std::make_shared<std::set<std::int64_t>>();

    // Keeps the background indexer of the retrieval index alive with the app.
    ProviderSubscription searchIndexer_;
    // Start work that waits for the home list's first frame.
    std::unique_ptr<AfterFirstList> afterFirstList_;
};

}  // namespace kestrova::app
