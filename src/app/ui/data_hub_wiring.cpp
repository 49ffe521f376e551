/*
 * Connects the settings' data hub and file browser to the app by filling port structs with lambdas
 * over the container, sync engine, router and toasts. The coroutines that work on the database
 * take it as a shared pointer and build their repositories in their own frames, so both last until
 * the work ends. The browser's list and the settings' file count come from the same filtered read
 * and are woken by the same watch, which fires on table writes and on changes of sensitive access.
 * The container is held as a raw pointer, so it must outlive every port, screen and watch made
 * from it.
 */
#include "app/ui/data_hub_wiring.h"

#include <giomm/appinfo.h>
#include <giomm/file.h>

#include <filesystem>
#include <stdexcept>

#include "app/frame/ui/custom_snackbar.h"
#include "app/frame/ui/global_overlay.h"
#include "app/router/app_router.h"
#include "app/router/ui/screen_registry.h"
#include "app/startup/media_download_source.h"
#include "core/log/debug_log.h"
#include "core/text/utf.h"
#include "db/database_provider.h"
#include "design/widgets/app_state_views.h"
#include "features/cloud_sync/engine/app_sync_engine.h"
#include "features/settings_screen/data_hub/ui/export_save_dialog.h"
#include "features/settings_screen/files/services/media_browser_search.h"
#include "features/settings_screen/files/ui/file_browser_screen.h"
#include "features/settings_screen/files/ui/file_entry_dialogs.h"
#include "features/thought_editor/media/attachment_labels.h"
#include "features/thought_editor/media/media_availability.h"
#include "features/thought_editor/media/ui/attachment_preview.h"
#include "features/thought_editor/media/ui/audio_preview.h"
#include "notes/providers/folder_providers.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::app {
namespace {

// Three outcomes are kept apart: no engine gives nullopt, a failed refresh with no snapshot
// throws, and everything else returns the snapshot the engine holds. The engine is taken by value
// so that the coroutine's frame keeps it alive while the refresh is awaited.
Task<std::optional<cloud_sync::SyncUsageSnapshotSummary>> fetchUsage(
    std::shared_ptr<cloud_sync::AppSyncEngine> engine) {
    if (!engine) {
        co_return std::nullopt;
    }
    auto refreshing = engine->refreshUsageSnapshot();
    co_await std::move(refreshing);
    // Out of reach with nothing known yet: a failure to retry, not "no usage data".
    if (engine->usageRefreshFailed() && !engine->usageSnapshot()) {
        throw std::runtime_error("cloud usage unavailable");
    }
    // A refresh that failed while an earlier snapshot is still held also ends here: the older
    // figures are returned instead of an error.
    co_return engine->usageSnapshot();
}

// The service is built over `*database`, and both sit in this frame. Awaiting the export here,
// instead of handing its task back, keeps them alive until it has finished. `window` is a getter,
// called when the service asks for a destination, so the save dialog gets the parent that is
// current at that moment.
Task<std::size_t> exportNotes(std::shared_ptr<db::AppDatabase> database,
                              settings_data::ExportOptions options,
                              std::function<Gtk::Window*()> window) {
    settings_data::NotesExportService service(*database);
    auto exporting = service.exportNotes(options, [window](std::string name) {
        return settings_data::askExportDestination(window(), std::move(name));
    });
    co_return co_await std::move(exporting);
}

}  // namespace

// The lambdas copy what they need out of `in`, so the inputs may go away once this returns. The
// database and the access are read from the container at each call, not captured here, so a later
// call works with what the container holds then.
void fillDataHubPorts(settings_data::DataHubPorts& ports, const DataHubWiringInputs& in) {
    ProviderContainer* container = in.container;
    ports.health = [container] { return container->future(settings_data::databaseHealthProvider); };
    ports.fetchUsage = [engine = in.engine] { return fetchUsage(engine); };
    ports.exportNotes = [container, window = in.window](settings_data::ExportOptions options) {
        return exportNotes(container->read(databaseProvider), options, window);
    };
    ports.sensitiveAccess = [container] {
        return container->read(sensitive::sensitiveAccessProvider);
    };
    // The new access value is not passed on: the listener is told that something changed and can
    // ask `sensitiveAccess` for the state.
    ports.watchSensitiveAccess = [container](std::function<void()> changed) {
        return container->listen(
            sensitive::sensitiveAccessProvider,
            [changed = std::move(changed)](const sensitive::SensitiveAccess&) { changed(); });
    };
    // No PIN store is built yet: with no PIN set there is nothing to confirm.
    ports.confirmSensitivePin = nullptr;
}

namespace {

// `access` is a copy taken when the read starts, so a change during the two awaits does not alter
// this result. It takes a new call with the new access to see it, which is what the access half of
// `watchVisibleEntries` prompts.
Task<std::vector<notes::MediaBrowserAssetEntry>> visibleEntries(
    std::shared_ptr<db::AppDatabase> database, sensitive::SensitiveAccess access) {
    notes::MediaAssetsRepository repository(*database);
    auto reading = repository.browserEntries();
    auto entries = co_await std::move(reading);
    auto scoping = sensitive::loadSensitiveScope(*database);
    const auto scope = co_await std::move(scoping);
    co_return notes::visibleBrowserEntries(std::move(entries), access, scope);
}

// Follows the tables the file list is read from: answers once when listened to and again after
// every write to them.
std::shared_ptr<void> watchBrowserEntries(db::AppDatabase& database,
                                          std::function<void()> changed) {
    // The count is thrown away; the query exists to be run again. `thoughts` and `rivers` are
    // named as well as the table in the SQL because an entry also carries its thought and river: a
    // change to a river's row must refresh the list even when no media row was touched.
    auto stream = database.watchCustom("SELECT count(*) FROM media_assets", {},
                                       {"media_assets", "thoughts", "rivers"});
    // Returned as `shared_ptr<void>` so that callers need not know the subscription's type; they
    // hold it for as long as they want to be called.
    return std::make_shared<StreamSubscription>(
        stream.listen([changed = std::move(changed)](std::vector<db::ResultRow>) { changed(); },
                      // A failed re-read keeps the files already shown; the next write retries.
                      [](std::exception_ptr error) {
                          debugLog("File browser watch failed", "data_hub", error);
                      }));
}

// The visible entries change with the rows and with whether sensitive notes are shown: hiding
// them (from the palette, or by the vault's timer) must take their files off at once.
struct VisibleEntriesWatch {
    // Both halves live and end together: dropping the struct lets go of the row watch and the
    // access listener at once.
    std::shared_ptr<void> rows;
    ProviderSubscription access;
};

std::shared_ptr<void> watchVisibleEntries(ProviderContainer& container,
                                          std::function<void()> changed) {
    auto watch = std::make_shared<VisibleEntriesWatch>();
    // Each source gets its own copy of `changed` and calls it independently. Nothing merges the
    // calls, so a write and an access change close together give two, and the receiver has to cope
    // with overlapping reloads.
    watch->rows = watchBrowserEntries(*container.read(databaseProvider), changed);
    watch->access = container.listen(sensitive::sensitiveAccessProvider,
                                     [changed](const sensitive::SensitiveAccess&) { changed(); });
    return watch;
}

// One count at a time is reported: a count that ends after a newer one started is dropped.
struct MediaCountWatch {
    std::shared_ptr<void> stream;
    // The number of the newest count started. It is raised before each count, so the first one
    // runs as 1.
    std::uint64_t generation = 0;
};

// Holds the watch weakly, so a count under way neither keeps a dropped watch alive nor reports to
// it. Example: a write starts count 4 and another starts count 5 before 4 is done. When 4 ends, 4
// != 5 and its number is discarded; 5 matches and is reported, whichever finishes first.
Task<void> countVisibleFiles(std::shared_ptr<db::AppDatabase> database,
                             sensitive::SensitiveAccess access,
                             std::weak_ptr<MediaCountWatch> watch, std::uint64_t generation,
                             std::function<void(int)> count) {
    int files = 0;
    try {
        auto reading = visibleEntries(std::move(database), access);
        files = static_cast<int>((co_await std::move(reading)).size());
    } catch (...) {
        files = 0;  // an unreadable list counts no files
    }
    // Checked after the await, since the watch may have been dropped or a newer count started
    // during the read. The 0 of a failed read passes the same test, so an old failure cannot
    // overwrite a newer count.
    if (auto w = watch.lock(); w && w->generation == generation) {
        count(files);
    }
}

// Repository and loader stay in this frame until the preparation ends, which is why its task is
// awaited here and not returned directly.
Task<std::optional<settings_files::PreparedMediaAssetPreview>> preparePreview(
    std::shared_ptr<db::AppDatabase> database, db::MediaAsset asset) {
    notes::MediaAssetsRepository repository(*database);
    settings_files::MediaAssetPreviewLoader loader(repository, media::LocalMediaStore());
    auto preparing = loader.prepare(std::move(asset));
    co_return co_await std::move(preparing);
}

// `id` and `name` are taken by value because the rename can go on after the caller's own strings
// are gone.
Task<std::int64_t> renameAsset(std::shared_ptr<db::AppDatabase> database, std::string id,
                               std::string name) {
    notes::MediaAssetsRepository repository(*database);
    auto renaming = repository.renameAsset(std::move(id), std::move(name));
    co_return co_await std::move(renaming);
}

// A preview is a window of its own over the app's: what its "Open" has to say shows on it, not
// on the main window under it. Its content moves into an overlay that toasts find.
GlobalOverlay* holdToastsOn(Gtk::Dialog* dialog) {
    // With no dialog, or one without a child, the result is null and the preview's messages go to
    // the main window's toast instead.
    Gtk::Widget* inner = dialog != nullptr ? dialog->get_child() : nullptr;
    if (inner == nullptr) {
        return nullptr;
    }
    auto* overlay = Gtk::make_managed<GlobalOverlay>();
    // Removing a child drops the container's reference, which could destroy the widget. The extra
    // reference carries it over until the overlay holds it, so it must be taken before `remove`
    // and given back after `setPage`.
    inner->reference();
    dialog->remove();
    overlay->setPage(inner);
    inner->unreference();
    dialog->add(*overlay);
    // GTK 3 widgets start hidden, so the overlay has to be shown itself or the moved content would
    // vanish with it.
    overlay->show();
    return overlay;
}

void showPreview(Gtk::Widget& parent, const settings_files::PreparedMediaAssetPreview& p,
                 std::function<void(const std::string&, bool)> toast,
                 std::function<void(const std::string&)> launch) {
    // Filled once the preview's window exists; the button that runs `open` lives in it.
    auto shownOn = std::make_shared<GlobalOverlay*>(nullptr);
    // Captures a copy of the path, because `p` is the caller's and the button can be pressed long
    // after this function has returned. The inner lambda may take `toast` by reference, as
    // `openAssetExternally` calls it before returning.
    auto open = [path = p.path, toast = std::move(toast), launch = std::move(launch), shownOn] {
        openAssetExternally(
            path,
            [&toast, shownOn](const std::string& message, bool isError) {
                // Read at the press, not when `open` is made: by then the slot has been filled,
                // unless the preview's content could not be moved into an overlay.
                if (*shownOn != nullptr) {
                    SnackbarOptions options;
                    options.isError = isError;
                    showCustomSnackbar(**shownOn, message, std::move(options));
                } else {
                    toast(message, isError);
                }
            },
            launch);
    };
    using Kind = settings_files::MediaAssetPreviewKind;
    // Each branch moves `open` into the window it shows and returns, so the callback is handed
    // over once. Kinds other than image and audio fall through to the attachment preview at the
    // end.
    if (p.kind == Kind::image) {
        *shownOn = holdToastsOn(media::showImageAssetPreview(
            parent, p.displayName, media::decodePreviewPicture(p.bytes), std::move(open)));
        return;
    }
    if (p.kind == Kind::audio) {
        auto source = std::make_shared<media::AudioPreviewSource>();
        source->source = media::ResolvedAudioPlaybackSource{p.path, true};
        *shownOn = holdToastsOn(media::showAudioAssetPreview(
            parent, {p.displayName, p.asset.byteSize, source}, std::move(open)));
        return;
    }
    *shownOn = holdToastsOn(
        media::showAttachmentPreview(parent, fileAssetPreviewContent(p), std::move(open)));
}

// `entry` is a copy because the user may take any time to answer, and the browser's own entry need
// not last that long.
Task<void> goToRiver(ProviderContainer* container, std::function<Gtk::Window*()> window,
                     notes::MediaBrowserAssetEntry entry) {
    const bool inbox = !entry.river.has_value();
    auto asking = settings_files::confirmGoToRiver(window(), inbox,
                                                   settings_files::mediaEntryRiverName(entry));
    // Nothing is selected or navigated before the user agrees, so declining leaves the browser as
    // it was.
    if (!co_await std::move(asking)) {
        co_return;
    }
    // The river is selected before the route changes, so the page at "/" finds the selection in
    // place. An entry without a river belongs to the inbox, which is selected as nullopt.
    container->notifier(notes::selectedRiverIdProvider)
        ->select(inbox ? std::nullopt : std::optional<std::int64_t>(entry.river->id));
    appRouter().go("/");
}

}  // namespace

void launchWithDesktopDefault(const std::string& path) {
    Gio::AppInfo::launch_default_for_uri(Gio::File::create_for_path(path)->get_uri());
}

media::AttachmentPreviewContent fileAssetPreviewContent(
    const settings_files::PreparedMediaAssetPreview& p) {
    using Kind = settings_files::MediaAssetPreviewKind;
    media::AttachmentPreviewContent content;
    content.fileName = p.displayName;
    // The header and the notice name the file's kind as the editor's attachments do.
    const auto extension =
        p.asset.fileExtension ? p.asset.fileExtension : media::extensionOfName(p.displayName);
    // The extension stored with the asset wins; the one in the display name is used when none is
    // stored. The label and the icon below are chosen from the same extension and MIME type, so
    // they cannot disagree about the input.
    content.subtitle = media::attachmentKindLabel(extension, p.asset.mimeType) + " • " +
                       media::formatByteSize(p.asset.byteSize);
    content.iconName =
        media::attachmentIconName(media::attachmentKindIcon(extension, p.asset.mimeType));
    content.openLabel = "Open";
    content.unsupportedHint = "Open the file with another app to view it.";
    // Whatever is not PDF, plain text or DOCX text becomes unsupported. That would include images
    // and audio, but `showPreview` has dealt with those before calling this.
    content.prepared.kind = p.kind == Kind::pdf         ? media::AttachmentPreviewKind::pdf
                            : p.kind == Kind::plainText ? media::AttachmentPreviewKind::plainText
                            : p.kind == Kind::docxText  ? media::AttachmentPreviewKind::docxText
                                                        : media::AttachmentPreviewKind::unsupported;
    content.prepared.text = p.text;
    content.bytes = p.bytes;
    return content;
}

void openAssetExternally(const std::string& path,
                         const std::function<void(const std::string&, bool)>& toast,
                         const std::function<void(const std::string&)>& launch) {
    // The overload with an error code does not throw on a file system error: a path that cannot be
    // examined counts as not available, like an empty path or a directory.
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) {
        toast("This file is not available locally.", true);
        return;
    }
    try {
        launch(path);
    } catch (const Glib::Error& e) {
        const std::string message = e.what();
        // An error text of nothing but spaces, tabs or newlines would give an empty toast, so a
        // general sentence replaces it. An empty text is caught too, since the search then finds
        // nothing.
        const bool blank = message.find_first_not_of(" \t\n") == std::string::npos;
        toast(blank ? "Could not open this file." : message, true);
    } catch (...) {
        // Exceptions of other types that `launch` throws end here too, instead of escaping into
        // the button's handler.
        toast("Couldn't open this file.", true);
    }
}

void installFileBrowserScreen(const DataHubWiringInputs& in,
                              std::function<void(const std::string&, bool)> toast) {
    // The factory keeps copies of the inputs and the toast, and builds a new browser for each
    // request.
    appScreenRegistry().setFactory(
        ScreenKind::fileBrowser, [in, toast](const ScreenContext&) -> std::unique_ptr<Gtk::Widget> {
            return makeFileBrowserScreen(in, toast, [] {
                // When the browser is the first page on the stack there is nothing to pop, so
                // leaving goes to the settings by name.
                if (appRouter().canPop()) {
                    appRouter().pop();
                } else {
                    appRouter().goNamed("settings");
                }
            });
        });
}

std::unique_ptr<Gtk::Widget> makeFileBrowserScreen(
    const DataHubWiringInputs& in, std::function<void(const std::string&, bool)> toast,
    std::function<void()> leave) {
    ProviderContainer* container = in.container;
    settings_files::FileBrowserPorts ports;
    // Both providers are read at each load, so a reload after hiding sensitive notes already
    // filters with the new access.
    ports.loadEntries = [container] {
        return visibleEntries(container->read(databaseProvider),
                              container->read(sensitive::sensitiveAccessProvider));
    };
    ports.watchEntries = [container](std::function<void()> changed) {
        return watchVisibleEntries(*container, std::move(changed));
    };
    ports.loadingView = [] { return Gtk::make_managed<design::AppLoadingState>(); };
    ports.errorView = [](const std::string& message, std::function<void()> retry) {
        return Gtk::make_managed<design::AppErrorState>(message, std::nullopt, std::move(retry));
    };
    ports.sensitiveShown = [container] {
        return !container->read(sensitive::sensitiveAccessProvider).isHidden();
    };
    ports.hideSensitive = [container] {
        container->notifier(sensitive::sensitiveVaultProvider)->hide();
    };
    ports.leave = std::move(leave);
    ports.toast = toast;
    ports.prepare = [container](db::MediaAsset asset) {
        return preparePreview(container->read(databaseProvider), std::move(asset));
    };
    ports.showPreview = [toast, launch = in.launch](
                            Gtk::Widget& parent,
                            const settings_files::PreparedMediaAssetPreview& p) {
        showPreview(parent, p, toast, launch);
    };
    // One source serves both download ports, so the state told to the user comes from where the
    // download was requested. The engine's downloads and usage are fetched through callbacks, not
    // captured as values; without an engine they give null and nullopt.
    const auto source = coordinatorDownloadSource(
        [engine = in.engine] { return engine ? engine->mediaDownloads() : nullptr; },
        [engine = in.engine]() -> std::optional<std::int64_t> {
            return engine ? cloud_sync::remainingFileSyncBytes(engine->usageSnapshot())
                          : std::nullopt;
        });
    ports.requestDownload = [source](const notes::MediaBrowserAssetEntry& entry) {
        source->request(entry.asset.assetId, true);
    };
    ports.tellDownload = [source, toast](const notes::MediaBrowserAssetEntry& entry) {
        const auto state = source->stateFor(entry.asset.assetId);
        // A download waiting or running is told as plain progress. Any other stage gets the
        // availability notice, shown as an error and worded from the state and the remaining file
        // allowance.
        if (state.stage == media::MediaDownloadStage::queued ||
            state.stage == media::MediaDownloadStage::downloading) {
            toast("Downloading " + settings_files::mediaEntryTitle(entry) + "\u2026", false);
            return;
        }
        toast(media::mediaAvailabilityNotice(entry.asset, state, source->remainingFileBytes())
                  .message,
              true);
    };
    ports.rename = [container](std::string id, std::string name) {
        return renameAsset(container->read(databaseProvider), std::move(id), std::move(name));
    };
    // Expects an entry that has a thought, whose note and river ids make up the target. The token
    // is the current time in microseconds, so opening the same note again produces a different
    // query.
    ports.openNote = [](const notes::MediaBrowserAssetEntry& entry) {
        HomeThoughtNavigationTarget target{entry.thought->id, entry.thought->riverId, true};
        appRouter().goNamed("home", {},
                            {{"openToken", std::to_string(DateTime::now().epochMicros)}}, target);
    };
    // The port returns at once while the question runs as a spawned task, which gets its own copy
    // of the entry.
    ports.openRiver = [container, window = in.window](const notes::MediaBrowserAssetEntry& entry) {
        spawn(goToRiver(container, window, entry), "go to river");
    };
    return std::make_unique<settings_files::FileBrowserScreen>(std::move(ports));
}

std::shared_ptr<void> watchVisibleMediaFileCount(ProviderContainer& container,
                                                 std::function<void(int)> count) {
    auto watch = std::make_shared<MediaCountWatch>();
    ProviderContainer* c = &container;
    // The watch owns the stream and the stream owns this callback, so the callback refers back
    // weakly. A strong pointer would close a cycle, and dropping the returned value would no
    // longer stop the counting.
    watch->stream = watchVisibleEntries(
        *c, [c, weak = std::weak_ptr<MediaCountWatch>(watch), count = std::move(count)] {
            auto w = weak.lock();
            if (!w) {
                return;
            }
            spawn(countVisibleFiles(c->read(databaseProvider),
                                    c->read(sensitive::sensitiveAccessProvider), weak,
                                    ++w->generation, count),
                  "settings file count");
        });
    return watch;
}

void removeFileBrowserScreen() {
    // The installed factory holds the raw container pointer, so it should be replaced by this
    // empty one before the container is destroyed.
    appScreenRegistry().setFactory(ScreenKind::fileBrowser, {});
}

}  // namespace kestrova::app
