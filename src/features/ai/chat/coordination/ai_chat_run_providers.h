// The app-wide providers of run coordination that the chat panel and the shell read:
// the coordinator itself, the unread marks, the reply alerts and the ports they are built from.
// The app overrides the ports providers with its services (reply engine, notifications).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/state/provider.h"
#include "features/ai/chat/application/ai_chat_session_ports.h"
#include "features/ai/chat/coordination/ai_chat_run_coordinator.h"
#include "features/ai/chat/coordination/ai_chat_unread_replies.h"
#include "features/ai/chat/coordination/ai_reply_alerts.h"

namespace kestrova::ai {

// What a new controller is made with (given its lease owner); the default has the database,
// settings and checkpoint stores, and no reply engine (saved runs are then marked, not resumed).
using AiChatControllerPortsFactory = std::function<AiChatSessionPorts(const std::string&)>;
extern const Provider<AiChatControllerPortsFactory> aiChatControllerPortsProvider;

// The desktop notification client of reply alerts; none until the notifications service is
// there (alerts then end quietly).
extern const Provider<std::shared_ptr<AiReplyNotifications>> aiReplyNotificationsProvider;
// What the app tells run coordination once its shell exists (read at call time, so the shell
// may fill them after the container was made).
struct AiRunAppHooks {
    std::function<std::optional<AiAppLifecycle>()> lifecycle{};
    std::function<bool()> sensitiveHidden{};
    std::function<void(const std::string&)> handOffReview{};
    // The notes the editor panes show now, read when a turn begins.
    std::function<std::vector<std::int64_t>()> openThoughtIds{};
    // Whether the Labs food tools are on now.
    std::function<bool()> foodNutrition{};
    // One process alone writes the profile (the launcher holds its lock).
    bool soleWriter = false;
    // Cloud sync of the chat tables: whether it may run now, and the upload of a table's
    // changed rows without the watcher's settling delay.
    std::function<bool()> cloudSyncAllowed{};
    std::function<Task<void>(std::string table)> uploadChatTable{};
};
extern const Provider<std::shared_ptr<AiRunAppHooks>> aiRunAppHooksProvider;
// The hooks' upload of one chat table; nothing before the app gave one.
Task<void> uploadChatTable(std::shared_ptr<AiRunAppHooks> hooks, std::string table);

// The application's lifecycle as the alerts see it; none before the first report.
extern const Provider<std::function<std::optional<AiAppLifecycle>()>> aiAppLifecycleReaderProvider;
// The user left a conversation (background review's hand-off); nothing by default.
extern const Provider<std::function<void(const std::string&)>> aiReviewHandOffProvider;
// Whether sensitive notes are hidden now; false by default.
extern const Provider<std::function<bool()>> aiSensitiveHiddenReaderProvider;

extern const Provider<std::shared_ptr<AiChatUnreadReplies>> aiChatUnreadRepliesProvider;
extern const Provider<std::shared_ptr<AiReplyAlerts>> aiReplyAlertsProvider;
// Created on first read (the shell reads it 2 s after the first frame, so recovery runs even
// when the panel is never opened); disposed with the container.
extern const Provider<std::shared_ptr<AiChatRunCoordinator>> aiChatRunCoordinatorProvider;

}  // namespace kestrova::ai
