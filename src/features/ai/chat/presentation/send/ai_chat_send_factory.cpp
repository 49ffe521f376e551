/*
 * Turns the two wiring structs into the dependencies of the send flow and the link handler, and
 * connects both to the panel's view callbacks and a drop target on the composer. The panel and the
 * coordinator are kept as getters and asked again at each use, so one that appears later is picked
 * up. Services are captured in closures that the built object then owns. In the other direction
 * the view callbacks and drop handlers hold weak pointers and do nothing once the target is gone,
 * so the caller has to keep the returned objects alive.
 */
#include "features/ai/chat/presentation/send/ai_chat_send_factory.h"

#include <gtkmm/widget.h>

#include "core/async/completer.h"
#include "core/log/debug_log.h"
#include "engine/plugins/url_launcher.h"
#include "features/ai/chat/coordination/ai_chat_run_coordinator.h"
#include "features/ai/chat/presentation/send/ai_chat_send_dialogs.h"
#include "features/ai/chat/presentation/send/ai_chat_thought_drafts.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::ai {
namespace {

// Answers from the panel's state at the time of the call, not of the wiring. An empty getter, a
// null widget and an unmapped widget all count as not shown, which makes the flow drop a send that
// was waiting on a dialog.
std::function<bool()> mappedCheck(std::function<Gtk::Widget*()> panel) {
    return [panel] {
        Gtk::Widget* widget = panel ? panel() : nullptr;
        return widget != nullptr && widget->get_mapped();
    };
}

void logLocalAi(const std::string& message) {
    debugLog(message, "LOCAL_AI");
}

// Bridges the launcher's callback to an awaitable result. The completer is shared because the
// callback and this suspended coroutine both need it, and the isCompleted check lets the first
// answer stand if the callback runs again. A missing launcher, a failed result and a successful
// result holding false all come out as false.
Task<bool> launch(std::shared_ptr<platform::UrlLauncher> urls, std::string uri) {
    if (!urls) {
        co_return false;
    }
    auto done = std::make_shared<Completer<bool>>();
    urls->launchUrl(std::move(uri), [done](platform::PlatformResult<bool> result) {
        if (!done->isCompleted()) {
            done->complete(result.ok() && result.value());
        }
    });
    co_return co_await done->future();
}

}  // namespace

std::shared_ptr<AiChatSendFlow> makeAiChatSendFlow(AiChatSendWiring wiring) {
    AiChatSendDeps deps;
    auto panel = wiring.panel;
    auto coordinator = wiring.coordinator;
    // No coordinator getter, or one that still returns null, gives no session; sendOrStop and stop
    // then end without effect.
    deps.currentSession = [coordinator]() -> std::shared_ptr<AiChatSessionController> {
        const auto owner = coordinator ? coordinator() : nullptr;
        return owner ? owner->current() : nullptr;
    };
    deps.sessionFor = [coordinator](const std::string& id) {
        const auto owner = coordinator ? coordinator() : nullptr;
        return owner ? owner->controllerFor(id) : nullptr;
    };
    deps.mounted = mappedCheck(panel);
    deps.toast = wiring.toast;
    deps.log = logLocalAi;
    deps.database = wiring.database;
    deps.composerText = wiring.composerText;
    deps.clearComposer = wiring.clearComposer;
    deps.cloudAiAvailable = wiring.cloudAiAvailable;
    deps.sensitiveHidden = wiring.sensitiveHidden;
    auto backend = wiring.cloudBackend;
    // Without a backend the status is nullopt, the same value ensureCloudConsent falls back to
    // when the read throws.
    deps.consentStatus = [backend]() -> Task<std::optional<AiConsentStatus>> {
        if (!backend) {
            co_return std::nullopt;
        }
        auto reading = readAiConsentStatus(backend);
        co_return co_await std::move(reading);
    };
    auto stale = wiring.markConsentStale;
    auto legal = wiring.openLegalPage;
    // The sheet is wrapped in a callable, so the panel is looked up when the sheet is shown, not
    // when consent is requested. The callable lives in this coroutine's frame and stays valid
    // until the request has finished. An unset stale callback is replaced by one that does
    // nothing, since calling an empty std::function throws.
    deps.requestConsent = [backend, stale, legal, panel]() -> Task<CloudAiConsentOutcome> {
        auto show = [panel, legal]() -> Task<bool> {
            auto showing = showCloudConsentSheet(panel ? panel() : nullptr, legal);
            co_return co_await std::move(showing);
        };
        auto asking = requestCloudAiConsent(
            backend, show, stale ? stale : [] {});
        co_return co_await std::move(asking);
    };
    deps.confirmTurnOffCloud = [panel]() -> Task<bool> {
        auto asking = confirmTurnOffCloudAi(panel ? panel() : nullptr);
        co_return co_await std::move(asking);
    };
    deps.revokeConsent = [backend]() -> Task<void> {
        auto revoking = revokeCloudAiConsent(backend);
        co_await std::move(revoking);
    };
    deps.refreshConsent = stale;
    deps.refreshCredits = wiring.refreshCredits;
    // The parameter is a reference, and a suspended coroutine does not prolong the object behind
    // it. The copy sits in this frame, so the dialog can read it for as long as it is open.
    deps.confirmSensitiveSend = [panel](const CloudChatModel& model) -> Task<bool> {
        const CloudChatModel shown = model;
        auto asking = confirmSensitiveCloudSend(panel ? panel() : nullptr, shown);
        co_return co_await std::move(asking);
    };
    auto effective = wiring.effectiveLocalModel;
    // Names the chosen model when it can't take images; nullopt means it can, or that no resolver
    // is wired. The image check uses the resolved model, but a cloud model's own display name wins
    // for the text. Without a cloud entry the resolved name is used, and an empty one falls back
    // to the id: "m1" with displayName "" yields "m1".
    deps.textOnlyModel =
        [effective](const AiChatModelSettings& settings) -> std::optional<std::string> {
        if (!effective) {
            return std::nullopt;
        }
        const ResolvedLocalChatModel resolved = effective(settings.chatModelId);
        if (resolved.model.supportsImages) {
            return std::nullopt;
        }
        const CloudChatModel* cloud = cloudChatModelForId(settings.chatModelId);
        if (cloud != nullptr) {
            return cloud->displayName;
        }
        return resolved.model.displayName.empty() ? settings.chatModelId
                                                  : resolved.model.displayName;
    };
    deps.attachmentOptions = [panel]() -> Task<std::optional<AiAttachmentAction>> {
        auto asking = showAiAttachmentOptions(panel ? panel() : nullptr);
        co_return co_await std::move(asking);
    };
    deps.pickImage = [panel]() -> Task<std::optional<std::string>> {
        auto picking = pickAiImageFile(panel ? panel() : nullptr);
        co_return co_await std::move(picking);
    };
    auto confirmSize = wiring.confirmFileSize;
    // Without a size dialog the answer is no, so a file that needs the question is not let through
    // unasked.
    deps.confirmFileSize = [confirmSize, panel](std::int64_t size) -> Task<bool> {
        if (!confirmSize) {
            co_return false;
        }
        auto asking = confirmSize(panel ? panel() : nullptr, size);
        co_return co_await std::move(asking);
    };
    deps.multiSelection = wiring.multiSelection;
    deps.clearMultiSelection = wiring.clearMultiSelection;
    auto thoughts = wiring.thoughts;
    deps.thoughtLabelSource =
        [thoughts](std::int64_t id) -> Task<std::optional<AiThoughtLabelSource>> {
        if (!thoughts) {
            co_return std::nullopt;
        }
        auto reading = thoughts->getThoughtById(id);
        const std::optional<db::Thought> thought = co_await std::move(reading);
        // A note marked deleted is treated like a missing one and gets no label source.
        if (!thought || thought->deleted) {
            co_return std::nullopt;
        }
        co_return AiThoughtLabelSource{thought->title.value_or(""), thought->preview,
                                       thought->body};
    };
    deps.showSettings = wiring.showSettings;
    deps.settingsStore = wiring.settingsStore;
    deps.releaseAllRuns = [coordinator]() -> Task<void> {
        // The local pointer is held across the await, so the coordinator can't be destroyed while
        // its runs are being released.
        const auto owner = coordinator ? coordinator() : nullptr;
        if (owner) {
            auto releasing = owner->releaseAllRunsWithin();
            co_await std::move(releasing);
        }
    };
    return std::make_shared<AiChatSendFlow>(std::move(deps));
}

std::shared_ptr<AiChatLinkHandler> makeAiChatLinkHandler(AiChatLinkWiring wiring) {
    AiChatLinkDeps deps;
    auto panel = wiring.panel;
    deps.mounted = mappedCheck(panel);
    deps.toast = wiring.toast;
    deps.toastWithAction = wiring.toastWithAction;
    deps.log = logLocalAi;
    auto thoughts = wiring.thoughts;
    deps.thoughtById = [thoughts](std::int64_t id) -> Task<std::optional<db::Thought>> {
        if (!thoughts) {
            co_return std::nullopt;
        }
        auto reading = thoughts->getThoughtById(id);
        co_return co_await std::move(reading);
    };
    deps.thoughtBySyncId = [thoughts](std::string id) -> Task<std::optional<db::Thought>> {
        if (!thoughts) {
            co_return std::nullopt;
        }
        auto reading = thoughts->getThoughtBySyncId(std::move(id));
        co_return co_await std::move(reading);
    };
    deps.openThought = wiring.openThought;
    auto urls = wiring.urls;
    // The helper takes both arguments by value, so its frame owns the launcher pointer and the
    // link and does not depend on this closure.
    deps.openExternal = [urls](std::string uri) { return launch(urls, std::move(uri)); };
    deps.confirmOtherScheme = [panel](std::string uri) -> Task<bool> {
        auto asking = confirmOpenUnusualLink(panel ? panel() : nullptr, std::move(uri));
        co_return co_await std::move(asking);
    };
    deps.database = wiring.database;
    if (thoughts) {
        deps.drafts = std::make_shared<AiRepositoryDraftPersistence>(thoughts);
    }
    return std::make_shared<AiChatLinkHandler>(std::move(deps));
}

// A null flow or handler leaves its callbacks untouched.
void bindAiChatSendCallbacks(AiChatViewCallbacks& callbacks, std::shared_ptr<AiChatSendFlow> flow,
                             std::shared_ptr<AiChatLinkHandler> links) {
    if (flow) {
        std::weak_ptr<AiChatSendFlow> weak = flow;
        callbacks.send = [weak](std::string text) {
            if (const auto f = weak.lock()) {
                spawn(f->sendOrStop(std::move(text)), "AI chat send");
            }
        };
        callbacks.stop = [weak] {
            if (const auto f = weak.lock()) {
                spawn(f->stop(), "AI chat stop");
            }
        };
        callbacks.addFiles = [weak](std::vector<std::string> paths) {
            if (const auto f = weak.lock()) {
                spawn(f->addFiles(std::move(paths)), "AI chat files");
            }
        };
        // The locked pointer stays in the coroutine frame, so the flow outlives the switch even if
        // its owner lets go meanwhile.
        callbacks.switchCloudConsent = [weak](bool on) -> Task<void> {
            if (const auto f = weak.lock()) {
                auto switching = f->switchCloudConsent(on);
                co_await std::move(switching);
            }
        };
        callbacks.composerDrop =
            [weak](Gtk::Widget& composer,
                   std::function<void(AiChatDropHint)> hover) -> std::shared_ptr<void> {
            const auto f = weak.lock();
            if (!f) {
                return nullptr;
            }
            // The unique_ptr becomes a type-erased shared_ptr that still deletes the object as an
            // AiChatComposerDrop, so the view can own the drop target without knowing its type.
            return makeAiChatComposerDrop(composer, f, std::move(hover));
        };
        callbacks.openSettings = [weak] {
            if (const auto f = weak.lock()) {
                spawn(f->showCurrentSettings(), "AI chat settings");
            }
        };
    }
    if (links) {
        std::weak_ptr<AiChatLinkHandler> weak = links;
        callbacks.openLink = [weak](const std::string& uri) {
            if (const auto l = weak.lock()) {
                spawn(l->handleLinkTap(uri), "AI chat link");
            }
        };
    }
}

std::unique_ptr<AiChatComposerDrop> makeAiChatComposerDrop(
    Gtk::Widget& composer, std::shared_ptr<AiChatSendFlow> flow,
    std::function<void(AiChatDropHint)> hover) {
    std::weak_ptr<AiChatSendFlow> weak = flow;
    AiChatComposerDropHandlers handlers;
    handlers.notes = [weak](std::vector<std::int64_t> ids) {
        const auto f = weak.lock();
        // The empty check has to come before front(), which is undefined on an empty vector. Ids
        // {7} then take the single-note path and {7, 9} the list path.
        if (!f || ids.empty()) {
            return;
        }
        if (ids.size() == 1) {
            spawn(f->addThoughtToContext(ids.front()), "AI chat note drop");
        } else {
            spawn(f->addThoughtsToContext(std::move(ids)), "AI chat note drop");
        }
    };
    handlers.files = [weak](std::vector<std::string> paths) {
        if (const auto f = weak.lock()) {
            spawn(f->addFiles(std::move(paths)), "AI chat file drop");
        }
    };
    handlers.image = [weak](std::string name, std::vector<std::uint8_t> bytes) {
        if (const auto f = weak.lock()) {
            std::vector<AiPickedFile> files;
            files.push_back({std::move(name), std::move(bytes)});
            spawn(f->addDroppedImages(std::move(files)), "AI chat image drop");
        }
    };
    handlers.hover = std::move(hover);
    return std::make_unique<AiChatComposerDrop>(composer, std::move(handlers));
}

}  // namespace kestrova::ai
