/*
 * Joins the notification scheduler and the daily recall service to the root state, the router and
 * the AI chat. The provider overrides carry events out of those features: a tap becomes a
 * navigation or a request to open a chat, and an AI reply alert becomes a notification. The
 * RootServices functions run the other way, wrapping container-held services in small adapters
 * through which the root starts, pauses and stops them. Connecting reads nothing from the
 * container; the stored functions do that when called, so the container must outlive them.
 */
#include "app/ui/notification_wiring.h"

#include "app/router/app_router.h"
#include "app/router/route_table.h"
#include "features/ai/chat/coordination/ai_chat_run_providers.h"
#include "features/ai/chat/coordination/ai_reply_alerts.h"
#include "features/notifications/providers/notification_providers.h"
#include "features/recall/providers/recall_providers.h"
#include "services/notifications/desktop_notification_client.h"

namespace kestrova::app {

namespace {

using notifications::LocalNotificationsScheduler;
using notifications::NotificationNavigation;

// The root's port over the scheduler.
class SchedulerPort final : public NotificationScheduler {
  public:
    SchedulerPort(std::shared_ptr<LocalNotificationsScheduler> scheduler,
                  std::shared_ptr<services::NotificationClient> client)
        : scheduler_(std::move(scheduler)), client_(std::move(client)) {}

    // The scheduler's own task is handed back, so the caller can await the replan, unlike the
    // refresh in resume(), which runs detached.
    Task<void> replan() override { return scheduler_->rescheduleAll(); }
    void resume() override {
        // The client's timer slept with the machine: what fell due meanwhile is shown now.
        if (auto* desktop = dynamic_cast<services::DesktopNotificationClient*>(client_.get())) {
            desktop->recheck();
        }
        // resume() returns void and cannot await, so the refresh is spawned and may still be
        // running when this returns. It runs whichever client is in use; the re-check above is
        // skipped for a client of another type or a null one.
        spawn(scheduler_->refresh(), "notification refresh");
    }
    void pause() override { scheduler_->pause(); }
    void stop() override { scheduler_->dispose(); }

  private:
    std::shared_ptr<LocalNotificationsScheduler> scheduler_;
    std::shared_ptr<services::NotificationClient> client_;
};

// The root's port over the daily recall.
class RecallPort final : public DailyRecall {
  public:
    explicit RecallPort(std::shared_ptr<recall::DailySpecificRecallService> service)
        : service_(std::move(service)) {}
    void start() override { spawn(service_->start(), "daily recall start"); }
    // Pausing maps to the service's stop(), while dispose() is a separate call. The port keeps no
    // state of its own, so repeated calls reach the service unfiltered.
    void pause() override { service_->stop(); }
    void dispose() override { service_->dispose(); }

  private:
    std::shared_ptr<recall::DailySpecificRecallService> service_;
};

// The AI reply alerts show their notifications through the scheduler, which masks a sensitive
// chat's texts and keeps one notification per chat.
class SchedulerReplyNotifications : public ai::AiReplyNotifications {
  public:
    explicit SchedulerReplyNotifications(
        std::shared_ptr<notifications::LocalNotificationsScheduler> scheduler)
        : scheduler_(std::move(scheduler)) {}
    Task<bool> showAiReplyNotification(std::string conversationId, std::string title,
                                       std::string body) override {
        return scheduler_->showAiReplyNotification(std::move(conversationId), std::move(title),
                                                   std::move(body));
    }
    void clearAiReplyNotification(const std::string& conversationId) override {
        // The interface wants a plain void call, so the cancellation runs detached and the
        // notification may still be visible for a moment afterwards.
        spawn(scheduler_->cancelAiReplyNotification(conversationId), "AI reply notification clear");
    }

  private:
    std::shared_ptr<notifications::LocalNotificationsScheduler> scheduler_;
};

}  // namespace

std::vector<ProviderOverride> notificationContainerOverrides() {
    return {ai::aiReplyNotificationsProvider.overrideWith([](Ref& ref) {
                // The cast gives the lambda the interface pointer as its return type; without it
                // the deduced type would be a pointer to the concrete adapter.
                return std::shared_ptr<ai::AiReplyNotifications>(
                    std::make_shared<SchedulerReplyNotifications>(
                        ref.watch(notifications::localNotificationsSchedulerProvider)));
            }),
            notifications::aiReplyTapHandlerProvider.overrideWith([](Ref& ref) {
                // The handler captures the notifier and not `ref`, so a later tap does not depend
                // on how long that reference stays valid.
                auto opener = ref.notifier(ai::aiReplyNotificationOpenProvider);
                return std::function<void(std::string)>(
                    [opener](std::string chatId) { opener->request(std::move(chatId)); });
            }),
            notifications::notificationNavigatorProvider.overrideWith([](Ref&) {
                return std::function<void(NotificationNavigation)>([](NotificationNavigation go) {
                    // Stays default-constructed unless the tap names a home thought; the route
                    // name, path parameters and query are passed on in both cases.
                    NavigationExtra extra;
                    if (go.home) {
                        extra = HomeThoughtNavigationTarget{go.home->thoughtId, go.home->folderId,
                                                            go.home->openInEditor};
                    }
                    appRouter().goNamed(go.routeName, go.pathParameters, go.query,
                                        std::move(extra));
                });
            })};
}

void connectNotifications(RootServices& services, ProviderContainer& container) {
    services.startNotificationScheduler = [&container]() -> std::shared_ptr<NotificationScheduler> {
        auto scheduler = container.read(notifications::localNotificationsSchedulerProvider);
        // Start-up is only launched here. The port is returned without waiting for it, so calls
        // through the port may arrive while initialize() is still under way.
        spawn(scheduler->initialize(), "notifications start");
        return std::make_shared<SchedulerPort>(
            scheduler, container.read(notifications::notificationClientProvider));
    };
    services.dailyRecall = [&container]() -> std::shared_ptr<DailyRecall> {
        return std::make_shared<RecallPort>(
            container.read(recall::dailySpecificRecallServiceProvider));
    };
}

std::function<void()> notificationReplanner(ProviderContainer& container) {
    // The scheduler is looked up at each call and not captured, so creating this function does not
    // touch the provider. The caller does not wait for the replan.
    return [&container] {
        spawn(container.read(notifications::localNotificationsSchedulerProvider)->rescheduleAll(),
              "notification replan");
    };
}

}  // namespace kestrova::app
