// NotificationsStandin: the desktop notification service on the session bus, for tests. It owns
// "org.freedesktop.Notifications" from a thread of its own (with its own connection, so a client in
// the same process can call it synchronously), answers Notify, CloseNotification, GetCapabilities
// and GetServerInformation, records every call, and sends ActionInvoked and NotificationClosed on
// request.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kestrova::tools {

class NotificationsStandin {
  public:
    struct Notified {
        std::uint32_t id = 0;
        std::string appName;
        std::uint32_t replacesId = 0;
        std::string summary;
        std::string body;
        std::vector<std::string> actions;          // key, label, key, label...
        std::map<std::string, std::string> hints;  // strings as they are, others printed
        std::int32_t expireTimeout = -1;
    };

    // Starts the service and waits until it owns the name; throws when it cannot.
    NotificationsStandin();
    ~NotificationsStandin();
    NotificationsStandin(const NotificationsStandin&) = delete;
    NotificationsStandin& operator=(const NotificationsStandin&) = delete;

    std::vector<Notified> notified() const;
    std::vector<std::uint32_t> closeRequests() const;
    int capabilityRequests() const;
    int serverInformationRequests() const;

    // Emits the signals as the desktop does when the user clicks or dismisses.
    void invokeAction(std::uint32_t id, const std::string& actionKey);
    void closeNotification(std::uint32_t id, std::uint32_t reason = 2);

    // Prints each call as it arrives (the program).
    void setEcho(bool echo);

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace kestrova::tools
