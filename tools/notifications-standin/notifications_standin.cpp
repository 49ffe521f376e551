/*
 * Answers the desktop notification interface on a bus connection of its own, served by a thread
 * with its own main context. The constructor starts that thread and waits until it has claimed the
 * bus name or failed. Calls then arrive on the thread and are recorded under a mutex, and the
 * getters copy the records out under the same mutex. Signals go out from the caller's thread, or
 * from the bus thread after a close request. The destructor ends the loop and joins the thread
 * before it frees what the thread was using.
 */
#include "notifications_standin.h"

#include <gio/gio.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kestrova::tools {

namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// GDBus checks incoming calls against this XML before they reach onCall, so the argument types
// here must agree with the format strings used there. A method missing here does not get through
// to the handler.
constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

}  // namespace

// The mutex guards the flags, the records, the counters and nextId. The context and loop are
// created before the thread starts and freed after it is joined. The connection is set by the
// thread before it reports success, so it can be used without the lock once the constructor has
// returned.
struct NotificationsStandin::State {
    mutable std::mutex mutex;
    std::condition_variable ready;
    bool owned = false;
    bool failed = false;
    bool echo = false;
    std::vector<Notified> notified;
    std::vector<std::uint32_t> closeRequests;
    int capabilities = 0;
    int information = 0;
    std::uint32_t nextId = 1;

    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GDBusConnection* connection = nullptr;
    std::thread thread;

    // The null destination sends the signal to every listener, and the emit call takes over the
    // floating args. The flush waits until the message has left, so a caller may go on to expect a
    // reaction. GDBus connections may be used from several threads, which this relies on.
    void emit(const char* signal, GVariant* args) {
        g_dbus_connection_emit_signal(connection, nullptr, kPath, kName, signal, args, nullptr);
        g_dbus_connection_flush_sync(connection, nullptr, nullptr);
    }

    // Runs on the bus thread. Each branch must answer the invocation exactly once, because the
    // return call also releases it; a branch without an answer would leave the caller waiting for
    // its timeout.
    static void onCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                       GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<State*>(data);
        const std::string name = method;
        if (name == "Notify") {
            Notified n;
            const char* app = nullptr;
            const char* icon = nullptr;
            const char* summary = nullptr;
            const char* body = nullptr;
            GVariantIter* actions = nullptr;
            GVariantIter* hints = nullptr;
            // The "&s" strings point into params and are copied into n below, without being freed.
            // The two iterators are allocated and must be freed.
            g_variant_get(params, "(&su&s&s&sasa{sv}i)", &app, &n.replacesId, &icon, &summary,
                          &body, &actions, &hints, &n.expireTimeout);
            n.appName = app;
            n.summary = summary;
            n.body = body;
            const char* action = nullptr;
            // By the notification standard the list alternates keys and labels. It is kept flat,
            // so one action "open" with the label "Open" makes two entries.
            while (g_variant_iter_next(actions, "&s", &action)) {
                n.actions.emplace_back(action);
            }
            const char* key = nullptr;
            GVariant* value = nullptr;
            // This form of iteration hands over a new reference to each value, hence the unref at
            // the end of the round; the key is only borrowed.
            while (g_variant_iter_next(hints, "{&sv}", &key, &value)) {
                // Strings are stored bare, without the quotes that printing would add. Other types
                // are stored in GVariant text form without type names: a true boolean as "true", a
                // byte 1 as "0x01".
                if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
                    n.hints[key] = g_variant_get_string(value, nullptr);
                } else {
                    gchar* printed = g_variant_print(value, FALSE);
                    n.hints[key] = printed;
                    g_free(printed);
                }
                g_variant_unref(value);
            }
            g_variant_iter_free(actions);
            g_variant_iter_free(hints);
            {
                const std::lock_guard lock(self->mutex);
                // A replacement keeps the id it names and uses up no new one: calls replacing 0, 1
                // and 0 get the ids 1, 1 and 2. Counting starts at 1 because 0 means that nothing
                // is replaced.
                n.id = n.replacesId != 0 ? n.replacesId : self->nextId++;
                // Recorded before the reply goes out, so a client that has its id can already find
                // the call in notified().
                self->notified.push_back(n);
                if (self->echo) {
                    std::printf("Notify %u \"%s\" \"%s\"\n", n.id, n.summary.c_str(),
                                n.body.c_str());
                    std::fflush(stdout);
                }
            }
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", n.id));
        } else if (name == "CloseNotification") {
            std::uint32_t id = 0;
            g_variant_get(params, "(u)", &id);
            {
                const std::lock_guard lock(self->mutex);
                self->closeRequests.push_back(id);
            }
            g_dbus_method_invocation_return_value(invocation, nullptr);
            // Sent after the reply and outside the lock, as the flush may block. Reason 3 is the
            // standard's code for a notification closed by this call. The id is not compared with
            // those handed out.
            self->emit("NotificationClosed", g_variant_new("(uu)", id, 3u));
        } else if (name == "GetCapabilities") {
            {
                const std::lock_guard lock(self->mutex);
                ++self->capabilities;
            }
            // The "^as" format reads up to the null entry and copies the strings, so a local array
            // will do.
            const char* caps[] = {"actions", "body", "persistence", nullptr};
            g_dbus_method_invocation_return_value(invocation,
                                                  g_variant_new("(^as)", const_cast<char**>(caps)));
        } else if (name == "GetServerInformation") {
            {
                const std::lock_guard lock(self->mutex);
                ++self->information;
            }
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(ssss)", "kestrova-standin", "Kestrova", "1", "1.2"));
        } else {
            g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.DBus.Error.UnknownMethod", "unknown method");
        }
    }

    void run() {
        // GDBus delivers calls to the context that is the thread's default when the object is
        // registered, so this must come before the registration.
        g_main_context_push_thread_default(context);
        GError* error = nullptr;
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (address) {
            // A private connection instead of the process-wide shared one, so that closing it at
            // the end affects no other user of the bus. The message bus flag makes GDBus introduce
            // itself to the bus, which it must do before it can ask for a name.
            connection = g_dbus_connection_new_for_address_sync(
                address,
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
            g_free(address);
        }
        // From here on each step runs only if the one before succeeded. At most one of them
        // therefore sets error, and it is cleared once after the last.
        GDBusNodeInfo* info =
            connection ? g_dbus_node_info_new_for_xml(kIntrospection, &error) : nullptr;
        static const GDBusInterfaceVTable vtable = {&State::onCall, nullptr, nullptr, {}};
        // The object is registered before the name is requested, so a client that sees the name
        // appear can call at once.
        const bool registered =
            info && g_dbus_connection_register_object(connection, kPath, info->interfaces[0],
                                                      &vtable, this, nullptr, &error) != 0;
        bool ownedName = false;
        if (registered) {
            GVariant* reply = g_dbus_connection_call_sync(
                connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "RequestName", g_variant_new("(su)", kName, 4u /*no queue*/), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
            if (reply) {
                guint32 answer = 0;
                g_variant_get(reply, "(u)", &answer);
                // 1 means that the name is now ours. With queueing turned off, a notification
                // service already running gives another answer, which counts as failure.
                ownedName = answer == 1;
                g_variant_unref(reply);
            }
        }
        g_clear_error(&error);
        if (info) {
            g_dbus_node_info_unref(info);
        }
        {
            // Set under the mutex so that the waiting constructor cannot miss the change between
            // its check and its sleep. Whatever step failed, failed is set, so the wait ends.
            const std::lock_guard lock(mutex);
            owned = ownedName;
            failed = !ownedName;
        }
        ready.notify_all();
        if (ownedName) {
            g_main_loop_run(loop);
        }
        // Reached after the loop ends and also when a step after connecting failed.
        if (connection) {
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
            connection = nullptr;
        }
        g_main_context_pop_thread_default(context);
    }
};

NotificationsStandin::NotificationsStandin() : state_(std::make_shared<State>()) {
    state_->context = g_main_context_new();
    state_->loop = g_main_loop_new(state_->context, FALSE);
    // The thread gets a plain pointer, which stays valid because both the failure path below and
    // the destructor join it before the state goes away.
    state_->thread = std::thread([state = state_.get()] { state->run(); });
    std::unique_lock lock(state_->mutex);
    // The condition also covers a thread that finished before the wait began, and wake-ups without
    // cause.
    state_->ready.wait(lock, [this] { return state_->owned || state_->failed; });
    // The destructor does not run when a constructor throws, so the thread is joined and the loop
    // and context are released here. Destroying a thread that was not joined would end the
    // program.
    if (state_->failed) {
        lock.unlock();
        state_->thread.join();
        g_main_loop_unref(state_->loop);
        g_main_context_unref(state_->context);
        throw std::runtime_error("The notification stand-in could not own its bus name");
    }
}

NotificationsStandin::~NotificationsStandin() {
    // The quit is queued on the thread's context instead of being called directly. The constructor
    // may return before the thread has entered its loop, and a quit made at that moment would be
    // lost, leaving the join below waiting for good.
    g_main_context_invoke(
        state_->context,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        state_->loop);
    // The loop and context may be released only after this, as the thread uses them up to its last
    // step.
    state_->thread.join();
    g_main_loop_unref(state_->loop);
    g_main_context_unref(state_->context);
}

// Returns a copy made under the lock, so the caller can read it while the bus thread adds further
// calls.
std::vector<NotificationsStandin::Notified> NotificationsStandin::notified() const {
    const std::lock_guard lock(state_->mutex);
    return state_->notified;
}

std::vector<std::uint32_t> NotificationsStandin::closeRequests() const {
    const std::lock_guard lock(state_->mutex);
    return state_->closeRequests;
}

int NotificationsStandin::capabilityRequests() const {
    const std::lock_guard lock(state_->mutex);
    return state_->capabilities;
}

int NotificationsStandin::serverInformationRequests() const {
    const std::lock_guard lock(state_->mutex);
    return state_->information;
}

// Runs on the caller's thread. The id is not checked against the recorded notifications, so a
// signal for an unknown one can be sent as well.
void NotificationsStandin::invokeAction(std::uint32_t id, const std::string& actionKey) {
    state_->emit("ActionInvoked", g_variant_new("(us)", id, actionKey.c_str()));
}

// The reason is passed on unchecked; in the standard, 1 stands for expired and 2 for dismissed by
// the user.
void NotificationsStandin::closeNotification(std::uint32_t id, std::uint32_t reason) {
    state_->emit("NotificationClosed", g_variant_new("(uu)", id, reason));
}

// Takes the lock because the bus thread reads the flag during a call. Calls already recorded are
// not printed afterwards.
void NotificationsStandin::setEcho(bool echo) {
    const std::lock_guard lock(state_->mutex);
    state_->echo = echo;
}

}  // namespace kestrova::tools
