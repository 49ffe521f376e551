/*
 * Supplies the three views a chat panel is made of (recent chats, conversation and composer) as
 * factories over the app's container. Each factory runs when a panel asks for its view and wires
 * it to the panel's callbacks, the app's services and providers read from the container. The ports
 * for list actions are built here once in code and serve both the recent list and the panel's own
 * menu. Notices find their widget through one context getter at the moment they are shown, so a
 * message without a place to appear is dropped. The container is held by pointer and must outlive
 * the views.
 */
#include "app/ui/ai_chat_views_wiring.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include "app/frame/ui/custom_snackbar.h"
#include "core/async/main_loop.h"
#include "core/async/task.h"
#include "core/async/worker_pool.h"
#include "core/log/debug_log.h"
#include "core/prefs/preferences_provider.h"
#include "core/state/provider_container.h"
#include "db/database_provider.h"
#include "features/ai/chat/coordination/ai_chat_panel_providers.h"
#include "features/ai/chat/coordination/ai_chat_run_providers.h"
#include "features/ai/chat/coordination/ai_chat_scroll_offsets.h"
#include "features/ai/chat/coordination/ai_task_sessions.h"
#include "features/ai/chat/lists/ai_chat_list_actions.h"
#include "features/ai/chat/lists/ai_chat_list_status.h"
#include "features/ai/chat/presentation/send/ai_chat_send_factory.h"
#include "features/ai/chat/providers/ai_background_review_provider.h"
#include "features/ai/chat/services/ai_chat_settings_store.h"
#include "features/ai/chat/widgets/ai_chat_composer.h"
#include "features/ai/chat/widgets/ai_chat_composer_wiring.h"
#include "features/ai/chat/widgets/ai_chat_conversation_hooks.h"
#include "features/ai/chat/widgets/ai_chat_conversation_view.h"
#include "features/ai/chat/widgets/ai_chat_feature.h"
#include "features/ai/chat/widgets/ai_chat_recent_chats_view.h"
#include "features/ai/chat/widgets/ai_chat_relay_info_dialog.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "features/ai_edits/ai_thought_edit_applier_provider.h"
#include "features/ai_edits/widgets/ai_pending_edits_list.h"
#include "features/festive/festive_calendar.h"
#include "features/festive/festive_providers.h"
#include "features/thought_editor/media/ui/attachment_preview.h"
#include "notes/providers/repository_providers.h"
#include "notes/sensitive/sensitive_providers.h"
#include "utils/email_addresses.h"

namespace kestrova::app {
namespace {

using ai::AiChatControllerView;
using ai::AiChatSessionController;
using ai::AiChatViewCallbacks;

// The provider's type is left open, so the caller names T. A read that throws becomes null, which
// the link handler and the list ports receive as a missing service.
template <typename T>
std::shared_ptr<T> readOrNull(ProviderContainer& container, const auto& provider) {
    try {
        return container.read(provider);
    } catch (const std::exception&) {
        return nullptr;  // a test container without that service
    }
}

bool sensitiveHidden(ProviderContainer& container) {
    return container.read(sensitive::sensitiveAccessProvider).isHidden();
}

// A read that throws counts as cloud AI being off, so the relay info can still open.
bool cloudAiOn(ProviderContainer& container) {
    try {
        return container.read(ai::cloudAiAvailableProvider);
    } catch (const std::exception&) {
        return false;
    }
}

// Translates a list notice into snackbar options. An empty icon keeps the snackbar's default, and
// a notice without a label gets no button even if it carries an action.
SnackbarOptions snackbarOf(const ai::AiChatListNotice& notice) {
    SnackbarOptions options;
    options.isError = notice.isError;
    options.duration = notice.duration;
    if (!notice.icon.empty()) {
        options.icon = notice.icon;
    }
    if (notice.actionLabel) {
        options.actionLabel = *notice.actionLabel;
        // The action is copied, so it outlives the notice, which is gone by the time the button is
        // pressed. The done call follows in either case.
        options.onActionPressed = [action = notice.onAction](std::function<void()> done) {
            if (action) {
                action();
            }
            done();
        };
    }
    return options;
}

// The recent chats with the relay and privacy entry above them.
class AppRecentChatsView : public AiChatControllerView {
  public:
    // The list must not be null: its widget is packed right here. The two getters are kept rather
    // than their answers, so the dialog tells the state at the click.
    AppRecentChatsView(std::unique_ptr<AiChatControllerView> list, std::function<bool()> cloud,
                       std::function<bool()> ownServer)
        : list_(std::move(list)), cloud_(std::move(cloud)), ownServer_(std::move(ownServer)) {
        relay_.set_image_from_icon_name("dialog-information-symbolic", Gtk::ICON_SIZE_BUTTON);
        relay_.set_relief(Gtk::RELIEF_NONE);
        relay_.set_tooltip_text("Anonymous relay and privacy info");
        relay_.get_accessible()->set_name("Anonymous relay and privacy info");
        relay_.signal_clicked().connect([this] {
            // The cast gives null while the view sits outside a window, because the toplevel is
            // then some other widget; the dialog is handed that null.
            auto* window = dynamic_cast<Gtk::Window*>(root_.get_toplevel());
            spawn(ai::showAiRelayInfo(window, cloud_ && cloud_(), ownServer_ && ownServer_()),
                  "relay info");
        });
        top_.set_margin_end(6);
        top_.pack_end(relay_, Gtk::PACK_SHRINK);
        root_.pack_start(top_, Gtk::PACK_SHRINK);
        // The list takes all remaining height, while the row with the button keeps its natural
        // size.
        root_.pack_start(list_->widget(), Gtk::PACK_EXPAND_WIDGET);
        root_.show_all();
    }
    Gtk::Widget& widget() override { return root_; }
    // The relay button does not depend on the chat, so the controller goes straight to the list.
    void setController(std::shared_ptr<AiChatSessionController> controller) override {
        list_->setController(std::move(controller));
    }

  private:
    // Declared before the boxes, so it is destroyed after them: the box lets go of the list's
    // widget before the list itself goes.
    std::unique_ptr<AiChatControllerView> list_;
    std::function<bool()> cloud_;
    std::function<bool()> ownServer_;
    Gtk::Box root_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box top_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Button relay_;
};

// Turns the festive state into what the conversation draws with. With the layer switched off the
// facts keep their defaults, apart from playful being set to false.
ai::AiChatFestiveFacts festiveFacts(const festive::Festive& state,
                                    const festive::FestiveDateTime& now) {
    ai::AiChatFestiveFacts facts;
    facts.wording.playful = state.enabled;
    // Today's event's phrases, or the night's before 5 in the morning.
    if (state.enabled) {
        // No phrases for this moment means an empty list, so the loop adds nothing.
        for (std::string_view phrase :
             festive::festiveWorkingPhrases(now).value_or(std::vector<std::string_view>{})) {
            facts.wording.seasonalPhrases.emplace_back(phrase);
        }
    }
    // Null while the layer is off, which also keeps the lines and the palette below at their
    // defaults.
    const festive::FestiveEvent* event = state.enabled ? state.event() : nullptr;
    if (event && state.phase) {
        // Needs an event with a prism line and a phase nearer than the season. Such an event gives
        // true in the phase day and false in the phase season.
        facts.refractingLines = event->prismLine && *state.phase != festive::FestivePhase::season;
        // "ember" is the one palette mapped here; an event with another name keeps the default
        // colours.
        if (event->palette == "ember") {
            facts.refractPalette = design::PrismRefractPalette::ember;
        }
    }
    return facts;
}

// A greeting needs the layer switched on, an event, the phase day and a text. An unset phase also
// compares unequal to day, so it ends in none as well.
std::optional<std::string> festiveGreeting(const festive::Festive& state) {
    const festive::FestiveEvent* event = state.enabled ? state.event() : nullptr;
    if (!event || state.phase != festive::FestivePhase::day || !event->greeting) {
        return std::nullopt;
    }
    return std::string(*event->greeting);
}

// The title and the bytes are taken by value, so they live in the task while it moves between
// threads. The widget is a bare pointer: it may be touched only on the main loop and after the
// check of alive.
Task<void> previewImage(Gtk::Widget* from, std::shared_ptr<bool> alive, std::string title,
                        std::vector<std::uint8_t> bytes) {
    // A large photo takes a while to decode: not on the main loop.
    co_await onWorker();
    media::PixbufPtr picture = media::decodePreviewPicture(bytes);
    // Back to the main loop before alive is read: the flag is a plain bool that the view's
    // destructor clears there, and GTK widgets must not be used from a worker.
    co_await onMain();
    // The view may have been closed during decoding; the picture is then discarded.
    if (*alive) {
        media::showImagePreview(*from, title.empty() ? std::string("Image") : title,
                                std::move(picture));
    }
}

// The conversation view, its note drafts through the link handler, and a redraw whenever the
// festive layer changes.
class AppConversationView : public AiChatControllerView {
  public:
    // Builds the link handler first, then the hooks that refer to it, then the view, and only then
    // registers for changes, so a refresh finds a finished view.
    AppConversationView(ProviderContainer& container, const AppChatViewsServices& services,
                        const AiChatViewCallbacks& callbacks) {
        ai::AiChatLinkWiring links;
        // The slot is still null here, because the view does not exist yet. The handler gets the
        // cell rather than its content and so sees the widget filled in further down.
        links.panel = [slot = slot_] { return *slot; };
        links.database = readOrNull<db::AppDatabase>(container, databaseProvider);
        links.thoughts =
            readOrNull<notes::ThoughtsRepository>(container, notes::thoughtsRepositoryProvider);
        links.openThought = services.openThought;
        links.urls = services.urls;
        links.toast = callbacks.toast;
        links.toastWithAction = [context = services.noticeContext](const std::string& message,
                                                                   const std::string& label,
                                                                   std::function<void()> action) {
            // Asked when the message is shown, so it appears on the widget that is current then;
            // without one it is dropped along with its action.
            if (Gtk::Widget* widget = context ? context() : nullptr) {
                ai::AiChatListNotice notice;
                notice.message = message;
                notice.actionLabel = label;
                notice.onAction = std::move(action);
                showCustomSnackbar(*widget, message, snackbarOf(notice));
            }
        };
        links_ = ai::makeAiChatLinkHandler(std::move(links));

        ai::AiChatConversationHooks hooks;
        sessions_ = container.read(ai::aiTaskSessionsProvider);
        hooks.taskSession = [sessions = sessions_](const AiChatSessionController& controller) {
            const auto& id = controller.conversationId();
            // Task sessions go by conversation id, and by the controller's session key while the
            // id is missing or empty. A chat with id "a1" looks up "a1"; a chat not yet given an
            // id looks up its key.
            return sessions->value(id && !id->empty() ? *id : controller.sessionKey());
        };
        hooks.thinkingText = [](const AiChatSessionController& controller) {
            return controller.thinkingText();
        };
        ProviderContainer* c = &container;
        // The clock is made once but asked at each call, so a view left open past midnight gets
        // the facts of the new day.
        hooks.festive = [c, clock = festive::systemFestiveClock()] {
            return festiveFacts(c->read(festive::festiveProvider), clock());
        };
        hooks.festiveGreeting = [c] { return festiveGreeting(c->read(festive::festiveProvider)); };
        // Weak, since links_ is the owner here: the hooks go into the view and must not prolong
        // the handler's life.
        std::weak_ptr<ai::AiChatLinkHandler> weak = links_;
        hooks.saveDraft = [weak](std::int64_t messageId, ai::AiIngestedAttachment draft,
                                 std::function<void()> done) {
            // The lock happens at the click and the task holds the strong pointer from then on, so
            // a save under way is not cut off when the view closes.
            spawn(saveDraft(weak.lock(), messageId, std::move(draft), std::move(done)),
                  "chat draft save");
        };
        hooks.setDraftDismissed = [weak](std::int64_t messageId, ai::AiIngestedAttachment draft,
                                         bool dismissed) {
            // With the handler gone the dismissal is skipped; there is no callback that waits for
            // it.
            if (const auto handler = weak.lock()) {
                spawn(handler->setDraftDismissed(messageId, std::move(draft), dismissed),
                      "chat draft dismiss");
            }
        };
        hooks.showImage = [alive = alive_](Gtk::Widget& from, const std::string& title,
                                           const std::vector<std::uint8_t>& bytes) {
            // The task takes its own copies of the title and the bytes, because the references are
            // good only during this call. It shares alive_, which tells it later whether the view
            // still exists.
            spawn(previewImage(&from, alive, title, bytes), "chat image preview");
        };
        hooks.copyText = [](const std::string& text) { return utils::flattenEmailLinks(text); };
        review_ = container.read(ai::aiBackgroundReviewProvider);
        // Weak here, while review_ keeps the notifier for as long as this view lives.
        hooks.reviewRunning = [review = std::weak_ptr<ai::AiBackgroundReviewNotifier>(review_)](
                                  std::int64_t messageId) -> std::optional<ai::AiReviewRunning> {
            const auto notifier = review.lock();
            if (!notifier) {
                return std::nullopt;
            }
            const ai::AiBackgroundReviewState& state = notifier->state();
            // One review state is shared by all messages, so the id has to match: a review running
            // for message 7 gives none for message 8.
            if (!state.running || state.messageId != messageId) {
                return std::nullopt;
            }
            return ai::AiReviewRunning{.memory = state.memory, .skills = state.skills};
        };
        hooks.scrollOffsets = container.read(ai::aiChatScrollOffsetsProvider);
        // The hooks are moved away here, so they must be complete by this point. The widget goes
        // into the slot right after, which is what makes it visible to the link handler.
        view_ = ai::makeAiChatConversationView(callbacks, std::move(hooks));
        *slot_ = &view_->widget();
        // The callback captures this, so the subscription is kept as a member and does not outlast
        // the view.
        festive_ = container.listen(festive::festiveProvider,
                                    [this](const festive::Festive&) { refresh(); });
        // The sessions and the reviews are shared objects that may live longer than this view. The
        // ids are kept so that the destructor can take these callbacks off again.
        sessionsListener_ = sessions_->addListener([this] { refresh(); });
        reviewListener_ = review_->addListener([this] { refresh(); });
    }
    // The listeners go first, so neither can call into a view being taken down. Clearing alive_
    // then stops a preview still decoding, and clearing the slot stops the link handler from
    // reaching the destroyed widget; both cells are shared and may outlive this object.
    ~AppConversationView() override {
        sessions_->removeListener(sessionsListener_);
        review_->removeListener(reviewListener_);
        *alive_ = false;
        *slot_ = nullptr;
    }
    Gtk::Widget& widget() override { return view_->widget(); }
    void setController(std::shared_ptr<AiChatSessionController> controller) override {
        view_->setController(std::move(controller));
    }

  private:
    // Static and by value throughout, so the task needs nothing from the view and can finish after
    // it is gone. The done call is reached on success, on a failed save and without a handler.
    static Task<void> saveDraft(std::shared_ptr<ai::AiChatLinkHandler> handler,
                                std::int64_t messageId, ai::AiIngestedAttachment draft,
                                std::function<void()> done) {
        if (handler) {
            try {
                auto saving = handler->saveDraft(messageId, std::move(draft));
                co_await std::move(saving);
            } catch (const std::exception&) {
                // The handler shows its own failure; the card must still leave its busy state.
            }
        }
        if (done) {
            done();
        }
    }
    // The factory returns the general interface, which has no refresh; a view of another type is
    // left as it is.
    void refresh() {
        if (auto* view = dynamic_cast<ai::AiChatConversationView*>(view_.get())) {
            view->refresh();
        }
    }

    // Holds the address of the view's widget, null before the view is built and after it is
    // destroyed.
    std::shared_ptr<Gtk::Widget*> slot_ = std::make_shared<Gtk::Widget*>(nullptr);
    // True while this object lives; image previews share it, as they may finish later.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<ai::AiChatLinkHandler> links_;
    std::unique_ptr<AiChatControllerView> view_;
    // Declared after view_, so it is destroyed before the view its callback redraws.
    ProviderSubscription festive_;
    std::shared_ptr<ai::AiTaskSessions> sessions_;
    int sessionsListener_ = 0;
    std::shared_ptr<ai::AiBackgroundReviewNotifier> review_;
    int reviewListener_ = 0;
};

// Gathers what the recent list needs. The status source gets the same unread replies provider as
// the action ports, so a reply marked as read by an action and the list's marks rest on one state.
ai::AiChatRecentChatsDeps recentDeps(ProviderContainer& container,
                                     const AppChatViewsServices& services,
                                     const AiChatViewCallbacks& callbacks) {
    ProviderContainer* c = &container;
    ai::AiChatRecentChatsDeps deps;
    deps.actionPorts = appChatListActionPorts(container, services);
    const auto unread = container.read(ai::aiChatUnreadRepliesProvider);
    deps.status = ai::aiChatListStatusSource(container, unread);
    // The docked column exists only in the wide layout; the drawer and the page are narrow hosts.
    deps.docked = callbacks.wideLayout;
    deps.onSensitiveAccessChanged = [c](std::function<void()> changed) -> std::shared_ptr<void> {
        // The list gets the subscription without having to know its type. The shared pointer still
        // destroys it as a ProviderSubscription, so the list must hold the result for as long as
        // it wants the calls.
        return std::make_shared<ProviderSubscription>(c->listen(
            sensitive::sensitiveAccessProvider,
            [changed = std::move(changed)](const sensitive::SensitiveAccess&) { changed(); }));
    };
    return deps;
}

}  // namespace

// Fills the ports that both the recent list and the panel's "Chat options" menu start from; the
// menu then replaces some of them with its own. The database may be null, while the unread replies
// and the run coordinator are read without a fallback and have to be in the container.
ai::AiChatListActionPorts appChatListActionPorts(ProviderContainer& container,
                                                 const AppChatViewsServices& services) {
    ProviderContainer* c = &container;
    ai::AiChatListActionPorts ports;
    ports.database = readOrNull<db::AppDatabase>(container, databaseProvider);
    // The store gets a getter instead of the preferences themselves, so they are read from the
    // container when needed.
    ports.settingsStore = std::make_shared<ai::AiChatSettingsStore>(
        [c] { return c->read(preferencesStoreProvider); });
    const auto unread = container.read(ai::aiChatUnreadRepliesProvider);
    ports.unread = unread;
    ports.sensitiveHidden = [c] { return sensitiveHidden(*c); };
    // Answers with an empty sink when no widget can show a notice now, so a caller can tell
    // beforehand. The sink asks for the widget again when used, because it may have gone in
    // between.
    ports.rootNotice = [context = services.noticeContext]() -> ai::AiChatNoticeSink {
        if (!context || !context()) {
            return {};
        }
        return [context](ai::AiChatListNotice notice) {
            if (Gtk::Widget* widget = context()) {
                showCustomSnackbar(*widget, notice.message, snackbarOf(notice));
            }
        };
    };
    // Clears what the panel remembers of a conversation. The scroll offset is dropped in any case,
    // the reply notices only while a feature exists to hold them.
    ports.forgetPanelMemory = [c, feature = services.feature](const std::string& id) {
        c->read(ai::aiChatScrollOffsetsProvider)->forget(id);
        if (ai::AiChatFeature* f = feature ? feature() : nullptr) {
            f->state().replyNotices().dismissFor(id);
        }
    };
    ports.logDiagnostic = [](const std::string& message) { debugLog(message, "ai_chat_lists"); };
    // Comes last and works on the ports filled above, adding the connection to running replies.
    ai::bindAiChatListPortsToCoordinator(ports, container.read(ai::aiChatRunCoordinatorProvider));
    return ports;
}

namespace {

// The offers waiting in the composer: applied through the app's applier, their results (with
// the 6 s undo) as the app's notices.
ai::AiPendingEditsListPorts pendingEditPorts(ProviderContainer& container,
                                             const AppChatViewsServices& services) {
    ai::AiPendingEditsListPorts ports;
    ports.applier = container.read(ai::aiThoughtEditApplierProvider);
    ports.showMessage = [services](const std::string& text, bool isError,
                                   std::function<void()> undo, int millis) {
        Gtk::Widget* widget = services.noticeContext ? services.noticeContext() : nullptr;
        // Without a widget the message is dropped, and with it the chance to undo through its
        // button.
        if (widget == nullptr) {
            return;
        }
        SnackbarOptions options;
        options.isError = isError;
        // The applier's side counts in milliseconds: 6000 shows the notice for 6 seconds.
        options.duration = std::chrono::milliseconds(millis);
        // Just a change that can be undone gets the button; an error or a plain message comes
        // without an undo function.
        if (undo) {
            options.actionLabel = "Undo";
            // The change is taken back before done reports the press as handled.
            options.onActionPressed = [undo](std::function<void()> done) {
                undo();
                done();
            };
        }
        showCustomSnackbar(*widget, text, std::move(options));
    };
    return ports;
}

}  // namespace

// Each factory keeps its own copy of the services, so the argument may go after the call. The
// views are made anew at each call and belong to whoever asked.
ai::AiChatPanelViews appChatPanelViews(ProviderContainer& container,
                                       AppChatViewsServices services) {
    ai::AiChatPanelViews views;
    ProviderContainer* c = &container;
    views.recentChats =
        [c,
         services](const AiChatViewCallbacks& callbacks) -> std::unique_ptr<AiChatControllerView> {
        // The dependencies take the callbacks' layout, so they are built per panel; the factory
        // made from them is used once, with the same callbacks.
        auto list =
            ai::aiChatRecentChatsViewFactory(recentDeps(*c, services, callbacks))(callbacks);
        return std::make_unique<AppRecentChatsView>(
            std::move(list), [c] { return cloudAiOn(*c); },
            [c] { return c->read(ai::ollamaEndpointProvider).has_value(); });
    };
    views.conversation =
        [c,
         services](const AiChatViewCallbacks& callbacks) -> std::unique_ptr<AiChatControllerView> {
        return std::make_unique<AppConversationView>(*c, services, callbacks);
    };
    views.composer =
        [c,
         services](const AiChatViewCallbacks& callbacks) -> std::unique_ptr<AiChatControllerView> {
        // The sources take the pending edits as a function, so the list is created when the
        // composer asks for it. It is a managed widget: the container it is added to owns and
        // frees it.
        return ai::makeAiChatComposer(
            callbacks, ai::appComposerSources(
                           *c,
                           [c, services]() -> Gtk::Widget* {
                               return Gtk::make_managed<ai::AiPendingEditsList>(
                                   *c, pendingEditPorts(*c, services));
                           },
                           // The gauge reads the running reply's figures and the usage measured.
                           [](const ai::AiChatSessionController& controller) {
                               return controller.replyState();
                           }));
    };
    return views;
}

// GTK selects the whole text of a selectable label when it gets the focus; this turns that off for
// the entire app, not just the chat. Without a default screen there are no settings and the call
// does nothing, so it has to come after GTK has started.
void turnOffLabelSelectOnFocus() {
    if (const auto settings = Gtk::Settings::get_default()) {
        settings->property_gtk_label_select_on_focus() = false;
    }
}

}  // namespace kestrova::app
