/*
 * Schedules and shows desktop notifications from one State object that timers and signal callbacks
 * reach only through weak pointers, so a callback that outlives the client does nothing. A
 * scheduled entry goes into the pending map, which a worker writes to disk, and arm() sets one
 * timer for the earliest entry. When the timer runs, fireDue() takes out what is due, hands it to
 * display() and arms again. Displayed objects stay in the shown map, where taps and closings find
 * them by address. The constructor only loads the file; nothing is shown or timed until
 * initialize() has succeeded.
 */
#include "services/notifications/desktop_notification_client.h"

#include <gio/gio.h>
#include <libnotify/notify.h>

#include <algorithm>
#include <mutex>

#include <nlohmann/json.hpp>

#include "core/async/worker_pool.h"
#include "core/json/json_reader.h"
#include "core/platform/app_directories.h"
#include "core/platform/atomic_file.h"

namespace kestrova::services {

namespace {

constexpr const char* kServiceName = "org.freedesktop.Notifications";
// The timer never sleeps longer than this: after a suspend the next check is at most this late.
constexpr std::int64_t kMaxArmMicros = 60'000'000;
// Entries found overdue by more than this at start are dropped: the scheduler decides what a
// missed note notification becomes, and a stale one would only mislead.
constexpr std::int64_t kStaleMicros = 120'000'000;
constexpr std::size_t kMaxPendingFileBytes = 16 * 1024 * 1024;

struct NotificationUnref {
    void operator()(NotifyNotification* n) const noexcept { g_object_unref(n); }
};
using NotificationPtr = std::unique_ptr<NotifyNotification, NotificationUnref>;

// A pending entry with its due time, which PendingNotification itself does not carry.
struct Entry {
    PendingNotification notification;
    DateTime at;
};

}  // namespace

// Must be owned by a shared_ptr: display() and arm() call weak_from_this(), and without such an
// owner their callbacks would hold empty weak pointers and never find the state.
struct DesktopNotificationClient::State : std::enable_shared_from_this<State> {
    DesktopNotificationOptions options;
    TapHandler onTap;
    bool initialized = false;
    std::map<int, Entry> pending;
    struct Shown {
        NotificationPtr object;
        std::string payload;
        // Kept so that close() and the destructor can disconnect onClosed from the object.
        gulong closedHandler = 0;
    };
    std::map<int, Shown> shown;
    // Zero means no timer is armed. The timer callback resets it first, because GLib drops the
    // source afterwards and its id must not be removed a second time.
    guint timer = 0;

    // The file write runs on a worker; the newest snapshot wins.
    std::shared_ptr<std::mutex> fileMutex = std::make_shared<std::mutex>();
    // The number of the newest snapshot on disk, guarded by fileMutex. Both are shared pointers
    // because a queued write holds copies and may run after State is gone.
    std::shared_ptr<std::uint64_t> writtenGeneration = std::make_shared<std::uint64_t>(0);
    // Numbers the snapshots as they are taken. Zero means no write was ever requested, so the
    // destructor leaves the file alone.
    std::uint64_t generation = 0;

    DateTime now() const { return options.clock ? options.clock() : DateTime::nowUtc(); }

    // Absent texts are written as empty strings, so after a reload they come back as empty rather
    // than as none.
    std::string snapshot() const {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& [id, e] : pending) {
            list.push_back({{"id", id},
                            {"title", e.notification.title.value_or("")},
                            {"body", e.notification.body.value_or("")},
                            {"payload", e.notification.payload.value_or("")},
                            {"fireAtMicros", e.at.epochMicros}});
        }
        return nlohmann::json{{"version", 1}, {"pending", list}}.dump();
    }

    // Takes the snapshot on the calling thread and posts only the finished text, so the worker
    // never touches the pending map.
    void persist() {
        const std::uint64_t mine = ++generation;
        auto text = std::make_shared<std::string>(snapshot());
        WorkerPool::shared().post([mutex = fileMutex, written = writtenGeneration, mine, text,
                                   path = options.pendingFile] {
            const std::lock_guard lock(*mutex);
            // Jobs may get the lock out of order. If snapshot 2 was written first, the job for
            // snapshot 1 finds 2 >= 1 and leaves the newer table in place.
            if (*written >= mine) {
                return;
            }
            try {
                writeFileAtomically(path, *text);
                *written = mine;
            } catch (const std::exception&) {
                // Kept in memory; the next change writes the table again.
            }
        });
    }

    // Writes on the calling thread, waiting for a worker's write in progress. Its number is higher
    // than that of every queued job, so those later skip their older text. Unlike persist(), it
    // lets a write failure reach the caller.
    void flushNow() {
        const std::uint64_t mine = ++generation;
        const std::lock_guard lock(*fileMutex);
        writeFileAtomically(options.pendingFile, snapshot());
        *writtenGeneration = std::max(*writtenGeneration, mine);
    }

    // Fills the pending map from the file. An unreadable, missing or malformed file leaves the map
    // empty, and a malformed entry is skipped without losing the others. Nothing is written back
    // here, so dropped entries stay in the file until the next write.
    void load() {
        std::optional<std::string> text;
        try {
            text = readFileIfExists(options.pendingFile, kMaxPendingFileBytes);
        } catch (const std::exception&) {
            return;
        }
        if (!text) {
            return;
        }
        const auto json = readJsonOrDiscarded<nlohmann::json>(*text);
        if (!json.is_object() || !json.contains("pending") || !json["pending"].is_array()) {
            return;
        }
        const DateTime current = now();
        for (const auto& item : json["pending"]) {
            if (!item.is_object() || !item.value("id", nlohmann::json()).is_number_integer() ||
                !item.value("fireAtMicros", nlohmann::json()).is_number_integer()) {
                continue;
            }
            const auto micros = item["fireAtMicros"].get<std::int64_t>();
            // The range is checked before the subtraction, so only times DateTime can hold are
            // compared. An entry 90 seconds overdue is kept and shown by initialize(); one 121
            // seconds overdue is dropped.
            if (micros < -DateTime::kMaxMicros || micros > DateTime::kMaxMicros ||
                current.epochMicros - micros > kStaleMicros) {
                continue;
            }
            // A text that is missing or not a string becomes none; it does not cost the entry its
            // place.
            const auto text = [&item](const char* key) -> std::optional<std::string> {
                const auto it = item.find(key);
                return it != item.end() && it->is_string() ? std::optional(it->get<std::string>())
                                                           : std::nullopt;
            };
            const int id = item["id"].get<int>();
            pending[id] = Entry{{id, text("title"), text("body"), text("payload")},
                                DateTime::fromMicros(micros, true)};
        }
    }

    // Finds the tapped notification by object address, since the signal does not carry our id.
    // Without a handler, or once the state is gone, the tap is ignored.
    static void onAction(NotifyNotification* n, char*, gpointer data) {
        const auto* weak = static_cast<std::weak_ptr<State>*>(data);
        const auto self = weak->lock();
        if (!self || !self->onTap) {
            return;
        }
        for (const auto& [id, s] : self->shown) {
            if (s.object.get() == n) {
                // Copied because the handler may cancel this very notification, which erases the
                // map entry the payload lives in. For the same reason the loop ends right after
                // the call.
                const std::string payload = s.payload;
                self->onTap(payload);
                return;
            }
        }
    }

    // Runs when a notification closes without close() having been called for it, for example when
    // the user dismisses it, and forgets the object.
    static void onClosed(NotifyNotification* n, gpointer data) {
        const auto* weak = static_cast<std::weak_ptr<State>*>(data);
        const auto self = weak->lock();
        if (!self) {
            return;
        }
        for (auto it = self->shown.begin(); it != self->shown.end(); ++it) {
            if (it->second.object.get() == n) {
                // Released later: this signal is still being emitted on the object.
                NotifyNotification* object = it->second.object.release();
                self->shown.erase(it);
                g_idle_add(
                    [](gpointer o) -> gboolean {
                        g_object_unref(o);
                        return G_SOURCE_REMOVE;
                    },
                    object);
                break;
            }
        }
    }

    // Shows a new notification or updates the one already shown under this id, then throws if the
    // service refuses it. The hints below are set on both paths, as the kind may differ from last
    // time.
    void display(int id, const std::string& title, const std::string& body, NotificationKind kind,
                 const std::string& payload) {
        auto it = shown.find(id);
        NotifyNotification* n = nullptr;
        if (it != shown.end()) {
            // Same id: the same object, so the desktop replaces it in place.
            n = it->second.object.get();
            notify_notification_update(n, title.c_str(), body.c_str(), nullptr);
            it->second.payload = payload;
        } else {
            n = notify_notification_new(title.c_str(), body.c_str(), nullptr);
            // One weak pointer serves both callbacks. It is attached to the object as data, so it
            // is deleted with the object and not by the action or the signal, which get no destroy
            // function of their own.
            auto* weak = new std::weak_ptr<State>(weak_from_this());
            g_object_set_data_full(G_OBJECT(n), "kestrova-weak", weak, [](gpointer p) {
                delete static_cast<std::weak_ptr<State>*>(p);
            });
            notify_notification_add_action(n, "default", "Open", &State::onAction, weak, nullptr);
            const gulong handler =
                g_signal_connect(n, "closed", G_CALLBACK(&State::onClosed), weak);
            shown.emplace(id, Shown{NotificationPtr(n), payload, handler});
        }
        notify_notification_set_hint(n, "desktop-entry",
                                     g_variant_new_string(options.desktopEntry.c_str()));
        notify_notification_set_category(
            n, kind == NotificationKind::aiReply ? "im.received" : "x-kestrova.reminder");
        notify_notification_set_urgency(n, NOTIFY_URGENCY_NORMAL);
        GError* error = nullptr;
        if (!notify_notification_show(n, &error)) {
            const std::string message = error ? error->message : "unknown error";
            g_clear_error(&error);
            throw std::runtime_error("Could not show notification: " + message);
        }
    }

    // The handler is disconnected and the map entry erased before the desktop is asked to close,
    // so onClosed does not run for a closing we started. The local pointer keeps the object alive
    // through the last call.
    void close(int id) {
        const auto it = shown.find(id);
        if (it == shown.end()) {
            return;
        }
        NotificationPtr object = std::move(it->second.object);
        g_signal_handler_disconnect(object.get(), it->second.closedHandler);
        shown.erase(it);
        notify_notification_close(object.get(), nullptr);
    }

    // Shows everything that is due, in order of id rather than of time, and arms the timer for the
    // rest. It is also correct to call early: with nothing due it only re-arms.
    void fireDue() {
        const DateTime current = now();
        std::vector<Entry> due;
        for (auto it = pending.begin(); it != pending.end();) {
            // An entry due exactly now counts as due.
            if (!it->second.at.isAfter(current)) {
                due.push_back(std::move(it->second));
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        // The due entries have already left the map, so the snapshot no longer lists them. An
        // entry that then fails to show is not put back.
        if (!due.empty()) {
            persist();
        }
        for (const Entry& e : due) {
            try {
                display(e.notification.id, e.notification.title.value_or(""),
                        e.notification.body.value_or(""), NotificationKind::reminder,
                        e.notification.payload.value_or(""));
            } catch (const std::exception&) {
                // The service went away meanwhile; the scheduler's bookkeeping goes on.
            }
        }
        arm();
    }

    // Replaces the current timer, so it can be called after any change to the pending map. With an
    // empty map, or before initialize(), it leaves no timer armed.
    void arm() {
        if (timer != 0) {
            g_source_remove(timer);
            timer = 0;
        }
        if (pending.empty() || !initialized) {
            return;
        }
        const auto earliest = std::min_element(
            pending.begin(), pending.end(),
            [](const auto& a, const auto& b) { return a.second.at < b.second.at; });
        // Overdue entries give a wait of zero. An entry 150 seconds ahead is reached in three
        // steps of 60, 60 and 30 seconds, with fireDue() finding nothing in the first two.
        const std::int64_t wait = std::clamp<std::int64_t>(
            earliest->second.at.epochMicros - now().epochMicros, 0, kMaxArmMicros);
        auto* weak = new std::weak_ptr<State>(weak_from_this());
        // Rounded up to whole milliseconds: 1500 microseconds become 2 ms. Rounding down would
        // wake before the entry is due and arm again for the remainder.
        timer = g_timeout_add_full(
            G_PRIORITY_DEFAULT, static_cast<guint>((wait + 999) / 1000),
            [](gpointer data) -> gboolean {
                if (const auto self = static_cast<std::weak_ptr<State>*>(data)->lock()) {
                    self->timer = 0;
                    self->fireDue();
                }
                return G_SOURCE_REMOVE;
            },
            weak, [](gpointer p) { delete static_cast<std::weak_ptr<State>*>(p); });
    }
};

// Asks the session bus whether the name has an owner, which does not start a service. The call
// blocks its thread for up to two seconds; a missing bus, an error or a timeout all count as no
// service.
bool notificationServicePresent() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", kServiceName), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        g_clear_error(&error);
        return false;
    }
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned != FALSE;
}

// Loads the table but shows nothing, even if entries are already due; that waits for initialize().
DesktopNotificationClient::DesktopNotificationClient(DesktopNotificationOptions options)
    : state_(std::make_shared<State>()) {
    if (options.pendingFile.empty()) {
        options.pendingFile = applicationSupportDirectory() / "pending_notifications.json";
    }
    state_->options = std::move(options);
    state_->load();
}

DesktopNotificationClient::~DesktopNotificationClient() {
    // The last table lands before we go; a write still queued then finds it already written.
    if (state_->generation > 0) {
        try {
            state_->flushNow();
        } catch (const std::exception&) {
        }
    }
    // Removing the source also runs its destroy function, which deletes the weak pointer given to
    // it.
    if (state_->timer != 0) {
        g_source_remove(state_->timer);
    }
    for (auto& [id, shown] : state_->shown) {
        g_signal_handler_disconnect(shown.object.get(), shown.closedHandler);
    }
}

// Can be called again: libnotify is initialised only if it is not yet, and the new tap handler
// replaces the old one.
Task<void> DesktopNotificationClient::initialize(TapHandler onTap) {
    if (!notificationServicePresent()) {
        throw NotificationClientAbsent();
    }
    if (!notify_is_initted() && !notify_init(state_->options.appName.c_str())) {
        throw NotificationClientAbsent();
    }
    state_->onTap = std::move(onTap);
    // Set before fireDue(), because arm() refuses to start a timer until this is true. The call
    // shows loaded entries that are due and times the others.
    state_->initialized = true;
    state_->fireDue();
    co_return;
}

Task<NotificationLaunchDetails> DesktopNotificationClient::launchDetails() {
    co_return NotificationLaunchDetails{};
}

// Asks the bus afresh, so a service that has gone away since initialize() is reported as absent
// instead of as a list.
Task<std::vector<PendingNotification>> DesktopNotificationClient::pendingNotifications() {
    if (!state_->initialized || !notificationServicePresent()) {
        throw NotificationClientAbsent();
    }
    std::vector<PendingNotification> out;
    for (const auto& [id, e] : state_->pending) {
        out.push_back(e.notification);
    }
    co_return out;
}

// An id already pending is replaced, not added twice. A time in the past is accepted: the timer is
// armed with zero wait and the entry appears from the main loop, not during this call. Exact and
// inexact delivery take the same path.
Task<void> DesktopNotificationClient::schedule(int id, std::string title, std::string body,
                                               DateTime at, NotificationDelivery,
                                               std::string payload) {
    if (!state_->initialized) {
        throw NotificationClientAbsent();
    }
    state_->pending[id] =
        Entry{{id, std::move(title), std::move(body), std::move(payload)}, at.toUtc()};
    state_->persist();
    state_->arm();
    co_return;
}

Task<void> DesktopNotificationClient::show(int id, std::string title, std::string body,
                                           NotificationKind kind, std::string payload) {
    if (!state_->initialized) {
        throw NotificationClientAbsent();
    }
    state_->display(id, title, body, kind, payload);
    co_return;
}

// Tries both maps, because an id can be shown and scheduled again at once. The file and the timer
// are touched only if a pending entry was removed; an unknown id does nothing.
Task<void> DesktopNotificationClient::cancel(int id) {
    if (!state_->initialized) {
        throw NotificationClientAbsent();
    }
    if (state_->pending.erase(id) > 0) {
        state_->persist();
        state_->arm();
    }
    state_->close(id);
    co_return;
}

Task<std::optional<bool>> DesktopNotificationClient::requestPermissions() {
    // The desktop asks nobody; without a service there is nothing that could show a notification.
    if (!notificationServicePresent()) {
        throw NotificationClientAbsent();
    }
    co_return std::nullopt;
}

// Does nothing before initialize(), so entries loaded from the file are not taken out while they
// cannot be shown.
void DesktopNotificationClient::recheck() {
    if (state_->initialized) {
        state_->fireDue();
    }
}

void DesktopNotificationClient::flush() {
    state_->flushNow();
}

std::size_t DesktopNotificationClient::shownCount() const {
    return state_->shown.size();
}

std::shared_ptr<NotificationClient> desktopNotificationClient() {
    return std::make_shared<DesktopNotificationClient>();
}

}  // namespace kestrova::services
