// Where taps lead (AI reply, recall, note occurrence), the AI-reply alerts, and the client's
// initialisation with its launch details.
#include "db/app_database.h"
#include "features/notifications/logic/notification_texts.h"
#include "features/notifications/logic/recall_payload.h"
#include "features/notifications/services/local_notifications_scheduler.h"
#include "features/notifications/services/notification_settings_repository.h"

namespace kestrova::notifications {

using services::NotificationClientAbsent;

namespace {

constexpr std::chrono::microseconds kDuplicateWindow{2'000'000};
constexpr const char* kMaskedReplyBody = "Open Kestrova to see it";

// Gives the start of the local day the instant falls in, without a zone in the text. At UTC+2,
// 23:30 UTC on 5 March gives 6 March at 00:00:00.000; without toLocal it would be the 5th.
std::string localMidnightText(const DateTime& instant) {
    const DateTime local = instant.toLocal();
    const DateTime midnight = DateTime::localFrom(local.year(), local.month(), local.day());
    return formatPattern(midnight, "yyyy-MM-dd'T'HH:mm:ss.SSS");
}

}  // namespace

// Registers the tap handler, then deals with a tap that started the app. Without a client it ends
// quietly. The handler holds a weak pointer, so a client that keeps it does not keep the scheduler
// alive, and a tap arriving after the scheduler is gone does nothing.
Task<void> LocalNotificationsScheduler::initializePlugin() {
    const std::weak_ptr<LocalNotificationsScheduler> weak = weak_from_this();
    try {
        // The handler and the task in statements of their own: g++ 12 destroys a capturing
        // lambda twice when it sits in the await itself.
        services::NotificationClient::TapHandler onTap =
            [weak](std::optional<std::string> payload) {
                if (const auto self = weak.lock()) {
                    self->onNotificationResponse(std::move(payload));
                }
            };
        auto initializing = deps_.client->initialize(std::move(onTap));
        co_await std::move(initializing);
        co_await handleLaunchDetails();
    } catch (const NotificationClientAbsent&) {
    }
}

// Sends the payload that launched the app down the same path as a live tap. If the client also
// reports that tap through the handler, isDuplicateTap drops the second one within its window.
Task<void> LocalNotificationsScheduler::handleLaunchDetails() {
    services::NotificationLaunchDetails details;
    try {
        details = co_await deps_.client->launchDetails();
    } catch (const std::exception&) {
        // Absent, or the launch cannot be read: it counts as a normal start.
        co_return;
    }
    if (details.launchedByNotification) {
        co_await handlePayload(details.payload);
    }
}

// The client's handler returns nothing that could be awaited, so the tap runs as a spawned task.
// The reschedule is requested at once and does not wait for the tap to be handled.
void LocalNotificationsScheduler::onNotificationResponse(std::optional<std::string> payload) {
    spawn(handlePayload(std::move(payload)), "notification tap");
    scheduleDebouncedReschedule();
}

// Has a side effect: a tap that counts as new is remembered, so call it once per tap. A repeat
// does not extend the window: the same value at 0, 1.5 and 3 seconds is accepted, dropped and
// accepted. Just the last value is kept, so A, B, A in quick succession accepts all three.
bool LocalNotificationsScheduler::isDuplicateTap(const std::string& value) {
    const DateTime current = now();
    if (lastTapValue_ == value && lastTapAt_ &&
        current.difference(*lastTapAt_) <= kDuplicateWindow) {
        return true;
    }
    lastTapValue_ = value;
    lastTapAt_ = current;
    return false;
}

// Tells the three kinds of payload apart and drops repeats before anything is opened. A payload of
// no known kind is ignored.
Task<void> LocalNotificationsScheduler::handlePayload(std::optional<std::string> payload) {
    if (!payload) {
        co_return;
    }
    const auto self = shared_from_this();
    // A view into the payload, which therefore must not be moved from while `text` is in use; the
    // chat id and the key are cut out as copies.
    const std::string_view text = *payload;
    if (text.starts_with(kAiReplyPayloadPrefix)) {
        if (!isDuplicateTap(*payload)) {
            const std::string chatId(text.substr(kAiReplyPayloadPrefix.size()));
            if (!chatId.empty() && deps_.onAiReplyTap) {
                deps_.onAiReplyTap(chatId);
            }
        }
        co_return;
    }
    if (const auto recall = parseRecallPayload(text)) {
        if (!isDuplicateTap(*payload)) {
            co_await openRecallNote(recall->entryId);
        }
        co_return;
    }
    if (text.starts_with(kNotePayloadPrefix)) {
        std::string key(text.substr(kNotePayloadPrefix.size()));
        if (!isDuplicateTap(key)) {
            co_await openOccurrence(std::move(key));
        }
    }
}

// Records the occurrence as seen, looks up its note and builds the navigation: the calendar for an
// event, home for the other types. Nothing is opened when the key does not parse or the note is
// deleted or archived, though in the latter case the record has already been made.
Task<void> LocalNotificationsScheduler::openOccurrence(std::string key) {
    const std::string openToken = std::to_string(now().epochMicros);
    const auto occurrence = parseOccurrenceKey(key);
    if (!occurrence) {
        co_return;
    }
    // A tapped occurrence was seen: recorded now, it is never shown again as missed by a later
    // start (the pass records it only two minutes after its time, which an exit may not wait
    // for). A failed record leaves that to the pass.
    std::vector<NotificationOccurrenceMarker> seen(1);
    seen[0].key = key;
    seen[0].thoughtSyncId = occurrence->thoughtSyncId;
    seen[0].occurrenceType = occurrence->type;
    // fireAt is the time carried in the key and firedAt the moment of the tap, both in UTC.
    seen[0].fireAt = occurrence->fireAt.toUtc();
    seen[0].firedAt = now().toUtc();
    try {
        auto recording = deps_.settings->recordOccurrences(std::move(seen));
        co_await std::move(recording);
    } catch (const std::exception&) {
    }
    // Should several rows share the sync id, the one updated last is opened.
    auto selecting = deps_.database->customSelect(
        "SELECT id, river_id, start_date, due_date, reminder_at FROM thoughts WHERE sync_id = ? "
        "AND archived = 0 AND deleted = 0 ORDER BY updated_at DESC LIMIT 1",
        {occurrence->thoughtSyncId});
    const std::vector<db::ResultRow> rows = co_await std::move(selecting);
    if (rows.empty()) {
        co_return;
    }
    const auto id = readInteger(rows.front()["id"]);
    if (!id) {
        co_return;
    }
    const auto folder = readInteger(rows.front()["river_id"]);
    NotificationNavigation go;
    if (occurrence->type == "event") {
        // Takes the first date that can be read, in this order. A note without a start date but
        // due on 5 March at 14:00 local time focuses 5 March at midnight; if none can be read, the
        // day of the occurrence's own fire time is used.
        std::optional<DateTime> day;
        for (const char* column : {"start_date", "due_date", "reminder_at"}) {
            if (!day) {
                day = readDate(rows.front()[column]);
            }
        }
        go.routeName = "calendar";
        go.query = {{"focusDate", localMidnightText(day.value_or(occurrence->fireAt))},
                    {"thoughtId", std::to_string(*id)},
                    {"openToken", openToken}};
    } else {
        go.routeName = "home";
        go.query = {{"openToken", openToken}};
        go.home = NotificationNavigation::HomeTarget{*id, folder, true};
    }
    if (deps_.navigate) {
        deps_.navigate(std::move(go));
    }
}

// Goes from the recall entry to its note, marks the entry as opened and navigates. Unlike
// openOccurrence it also opens an archived note, in the editor instead of on the home page.
Task<void> LocalNotificationsScheduler::openRecallNote(std::int64_t entryId) {
    auto selecting = deps_.database->customSelect(
        "SELECT t.id AS id, t.river_id AS river_id, t.archived AS archived "
        "FROM recall_history_entries rhe JOIN thoughts t ON t.id = rhe.thought_id "
        "WHERE rhe.id = ? AND t.deleted = 0 LIMIT 1",
        {entryId});
    const std::vector<db::ResultRow> rows = co_await std::move(selecting);
    if (rows.empty()) {
        co_return;
    }
    const auto id = readInteger(rows.front()["id"]);
    if (!id) {
        co_return;
    }
    const auto folder = readInteger(rows.front()["river_id"]);
    const bool archived = readFlag(rows.front()["archived"]);
    // Marked only once the note has been found, so an entry whose note is deleted gets no
    // opened_at. The write is awaited before navigating.
    const auto& entries = deps_.database->recallHistoryEntries();
    db::ColumnMap columns;
    columns.add("opened_at", db::toSqlValue(now().toUtc()));
    auto marking = deps_.database->update(entries, columns, entries.id.equals(entryId));
    co_await std::move(marking);
    const std::string openToken = std::to_string(now().epochMicros);
    NotificationNavigation go;
    if (archived) {
        go.routeName = "edit-thought";
        go.pathParameters = {{"id", std::to_string(*id)}};
    } else {
        go.routeName = "home";
        go.query = {{"openToken", openToken}};
        go.home = NotificationNavigation::HomeTarget{*id, folder, true};
    }
    if (deps_.navigate) {
        deps_.navigate(std::move(go));
    }
}

// True means the client was asked to show the alert and did not fail. Before the scheduler has
// started it gives false and does not initialize it, as the recall methods do.
Task<bool> LocalNotificationsScheduler::showAiReplyNotification(std::string chatId,
                                                                std::string title,
                                                                std::string body) {
    if (!started_) {
        co_return false;
    }
    const auto self = shared_from_this();
    const NotificationPreferences preferences = co_await deps_.settings->load();
    if (!preferences.notificationsEnabled) {
        co_return false;
    }
    // A chat over sensitive notes says only that a reply is there, as note notifications do.
    auto checking = deps_.database->customSelect(
        "SELECT 1 FROM ai_chats WHERE conversation_id = ? AND is_sensitive = 1 LIMIT 1", {chatId});
    // Any row means the chat is sensitive. Title and body are both replaced, since either could
    // give away what the chat is about.
    if (!(co_await std::move(checking)).empty()) {
        title = kAppTitle;
        body = kMaskedReplyBody;
    }
    // The payload keeps the real chat id even when the text is masked, so a tap still finds the
    // chat. One chat gives one notification id, whatever the reply says.
    const std::string payload = std::string(kAiReplyPayloadPrefix) + chatId;
    try {
        co_await deps_.client->show(notificationIdFor(payload), title, body,
                                    services::NotificationKind::aiReply, payload);
    } catch (const NotificationClientAbsent&) {
        co_return false;
    }
    co_return true;
}

// Builds the same payload as showAiReplyNotification to arrive at the same id, so no ids need
// storing. Change the payload in one of the two and the alert is no longer found here.
Task<void> LocalNotificationsScheduler::cancelAiReplyNotification(std::string chatId) {
    if (!started_) {
        co_return;
    }
    try {
        co_await deps_.client->cancel(
            notificationIdFor(std::string(kAiReplyPayloadPrefix) + chatId));
    } catch (const NotificationClientAbsent&) {
    }
}

}  // namespace kestrova::notifications
