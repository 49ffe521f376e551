// A reply that ends while the user is away, the whole way in the composed application: the run
// coordinator's alert goes through the app's scheduler and its libnotify client to the
// notification stand-in on the suite's private bus, and the notification's default action opens
// that conversation in the chat panel, although the chat was never opened in this run (as for a
// reply resumed at start-up). The reply itself comes from a scripted run that waits until the
// window has lost the focus.
#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include <memory>

#include "app/ai_reply_engine_wiring.h"
#include "app/router/app_router.h"
#include "app/router/route_restoration.h"
#include "app/ui/main_app.h"
#include "core/async/completer.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "db/tables/ai_chat_messages.h"
#include "features/ai/chat/coordination/ai_chat_run_providers.h"
#include "features/ai/chat/widgets/ai_chat_panel.h"
#include "features/ai/cloud/models/cloud_chat_model.h"
#include "features/ai/harness/tasks/ai_task_session_notifier.h"
#include "features/notifications/providers/notification_providers.h"
#include "notifications_standin.h"
#include "support/drain_tasks.h"
#include "support/test_paths.h"
#include "support/widget_lookup.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

// Writes its reply row as streaming, waits for `release`, then completes it with "Answer".
struct GatedReplies final : ai::AiChatReplyStarter {
    class Run final : public ai::AiChatReplyRun {
      public:
        Run(GatedReplies& owner, ai::AiChatReplyTurn turn,
            std::shared_ptr<ai::AiChatReplyOwner> host)
            : owner_(owner), turn_(std::move(turn)), host_(std::move(host)) {}
        Task<void> run() override {
            db::NewAiChatMessage row{.conversationId = turn_.conversationId,
                                     .role = "assistant",
                                     .content = "",
                                     .status = "streaming"};
            messageId_ = co_await db::insertAiChatMessage(*owner_.database, std::move(row));
            host_->replyStreaming(*messageId_);
            owner_.started = true;
            co_await owner_.release.future();
            if (host_->replyStopped()) {
                co_return;
            }
            db::AiChatMessageUpdate done{
                .messageId = *messageId_, .content = "Answer", .status = "complete"};
            co_await db::updateAiChatMessage(*owner_.database, std::move(done));
            // As the reply engine ends a turn: its task session is done (kept under the
            // conversation once it has one).
            for (const std::string& key : {turn_.conversationId, turn_.sessionKey}) {
                if (auto* session = owner_.taskSession ? owner_.taskSession(key) : nullptr) {
                    session->transition(ai::AiTaskState::done, "Reply ready",
                                        ai::AiProgressItemState::done);
                }
            }
            completed_ = true;
            host_->replyEnded();
        }
        std::optional<std::int64_t> messageId() const override { return messageId_; }
        std::string partialText() const override { return ""; }
        Task<void> stop(std::string) override {
            if (!owner_.release.isCompleted()) {
                owner_.release.complete();
            }
            co_return;
        }
        bool completed() const override { return completed_; }
        Task<void> releaseLease() override { co_return; }

      private:
        GatedReplies& owner_;
        ai::AiChatReplyTurn turn_;
        std::shared_ptr<ai::AiChatReplyOwner> host_;
        std::optional<std::int64_t> messageId_;
        bool completed_ = false;
    };

    std::shared_ptr<ai::AiChatReplyRun> create(
        ai::AiChatReplyTurn turn, std::shared_ptr<ai::AiChatReplyOwner> host) override {
        return std::make_shared<Run>(*this, std::move(turn), std::move(host));
    }

    std::shared_ptr<db::AppDatabase> database;
    std::function<ai::AiTaskSessionNotifier*(const std::string&)> taskSession;
    bool started = false;
    Completer<> release;
};

class ReplyAlertEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::privateDataHome();
        if (!design::gallery::initGtk() || !gtk_test::hasXTest()) {
            GTEST_SKIP() << "no display with XTEST";
        }
        bindMainContext();
        if (!hasAppRouter()) {
            configureAppRouter(AppRouteRestorePlan{});
        }
        standin = std::make_unique<tools::NotificationsStandin>();
    }

    void TearDown() override {
        if (app) {
            if (!replies->release.isCompleted()) {
                replies->release.complete();
            }
            runUntilComplete(
                app->container().read(ai::aiChatRunCoordinatorProvider)->releaseAllRunsWithin());
            window->remove();
            app.reset();
            window.reset();
        }
        testing::drainDetachedTasks();
        standin.reset();
    }

    void start() {
        LaunchOptions launch;
        // The app's own controller ports, with the scripted run in place of the reply engine and
        // a cloud model that counts as available.
        auto scripted = replies;
        launch.containerOverrides.push_back(ai::aiChatControllerPortsProvider.overrideWith(
            [scripted](Ref& ref) -> ai::AiChatControllerPortsFactory {
                ProviderContainer* container = &ref.container();
                return [container, scripted](const std::string& executorId) {
                    ai::AiChatSessionPorts ports = replyEnginePorts(*container, executorId);
                    scripted->database = ports.database;
                    scripted->taskSession = ports.taskSession;
                    ports.replies = scripted;
                    ports.cloudAiAvailable = [] { return true; };
                    return ports;
                };
            }));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1400, 820);
        app = std::make_unique<MainApp>(design::ThemeStartupSnapshot{}, window->gobj(), nullptr,
                                        launch);
        window->add(*Glib::wrap(app->rootWidget()));
        window->show_all();
        window->present();
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return window->get_mapped(); }, 10000));
    }

    // What the window hears when the user turns to another application.
    void loseFocus() {
        GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
        event->focus_change.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
        event->focus_change.send_event = TRUE;
        event->focus_change.in = FALSE;
        gtk_widget_send_focus_change(GTK_WIDGET(window->gobj()), event);
        gdk_event_free(event);
    }

    ai::AiChatPanel* panel() {
        return gtk_test::findNamed<ai::AiChatPanel>(*window, "ai-chat-panel");
    }

    std::unique_ptr<tools::NotificationsStandin> standin;
    std::shared_ptr<GatedReplies> replies = std::make_shared<GatedReplies>();
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<MainApp> app;
};

TEST_F(ReplyAlertEndToEnd, ABackgroundReplyNotifiesAndItsDefaultActionOpensTheConversation) {
    start();
    auto& container = app->container();
    // The start-up chores (2 s after the first frame) bring up the coordinator and the
    // notification scheduler.
    const auto scheduler = container.read(notifications::localNotificationsSchedulerProvider);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return scheduler->started(); }, 15000));
    auto coordinator = container.read(ai::aiChatRunCoordinatorProvider);
    runUntilComplete(coordinator->ready());
    ASSERT_EQ(panel() == nullptr || !panel()->get_mapped(), true) << "the panel starts closed";

    // A question sent while the panel is closed; the reply runs on.
    auto composer = coordinator->current();
    ASSERT_NE(composer, nullptr);
    runUntilComplete(composer->defaultSettingsLoaded());
    runUntilComplete(composer->setChatModel(ai::cloudChatModels().front().id));
    spawn(composer->submit("Plan the trip"), "test send");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return replies->started; }, 10000))
        << (coordinator->lastNotice() ? coordinator->lastNotice()->message : "no notice");
    ASSERT_TRUE(composer->conversationId());
    const std::string conversationId = *composer->conversationId();
    // The user leaves for the next conversation and then for another application.
    runUntilComplete(coordinator->openConversation(std::nullopt));
    loseFocus();
    const auto lifecycle = container.read(ai::aiAppLifecycleReaderProvider);
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return lifecycle() == ai::AiAppLifecycle::inactive; }, 5000));

    replies->release.complete();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !standin->notified().empty(); }, 10000))
        << "no notification reached the desktop";
    gtk_test::pump(300);
    const auto shown = standin->notified();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].appName, "Kestrova");
    EXPECT_EQ(shown[0].summary, "Plan the trip");
    EXPECT_EQ(shown[0].body, "Answer");
    ASSERT_FALSE(shown[0].actions.empty());
    EXPECT_EQ(shown[0].actions[0], "default");

    // The user clicks the notification: the panel opens on that conversation.
    standin->invokeAction(shown[0].id, "default");
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            const auto current = coordinator->current();
            return panel() != nullptr && panel()->get_mapped() && current &&
                   current->conversationId() == conversationId;
        },
        10000))
        << "the panel did not open the replied conversation: panel "
        << (panel() == nullptr ? "missing" : (panel()->get_mapped() ? "shown" : "hidden"))
        << ", current " << coordinator->current()->conversationId().value_or("none")
        << ", waiting open "
        << container.read(ai::aiReplyNotificationOpenProvider).value_or("none");
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return panel()->showsConversation(); }, 5000));
    const auto image =
        Gdk::Pixbuf::create(window->get_window(), 0, 0, window->get_width(), window->get_height());
    design::gallery::saveArtifact(image, "reply-alert-opened");
}

}  // namespace
}  // namespace kestrova::app

#undef Bool
#undef Status
#undef None
#undef True
#undef False
