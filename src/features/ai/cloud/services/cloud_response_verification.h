// Whether a cloud reply's checksum and signature were verified, as the relay reports it per
// request, folded into one value per reply, and the latest value of each conversation for the
// badge. The app does no cryptography here: it reads the relay's report.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/ai/harness/tools/ai_json_text.h"

namespace kestrova::ai {

enum class CloudVerificationStatus { idle, pending, verified, failed, unavailable };
std::string_view cloudVerificationStatusName(CloudVerificationStatus status);
std::optional<CloudVerificationStatus> parseCloudVerificationStatus(std::string_view name);

struct CloudResponseVerification {
    CloudVerificationStatus status = CloudVerificationStatus::idle;
    std::optional<std::string> signer;

    static CloudResponseVerification pending() { return {CloudVerificationStatus::pending, {}}; }
    static CloudResponseVerification unavailable() {
        return {CloudVerificationStatus::unavailable, {}};
    }
    // A relay "verification" event.
    static CloudResponseVerification fromEvent(const Json& event);
    bool operator==(const CloudResponseVerification&) const = default;
};

// One reply's verification from those of its finished requests.
CloudResponseVerification foldCloudVerifications(
    const std::vector<CloudResponseVerification>& collected);

// The latest verification per conversation; emptied whenever the signed-in user changes.
class CloudVerificationNotifier {
  public:
    using Listener = std::function<void(const std::map<std::string, CloudResponseVerification>&)>;

    const std::map<std::string, CloudResponseVerification>& state() const { return state_; }
    void record(const std::optional<std::string>& conversationId,
                CloudResponseVerification verification);
    // Called with the signed-in user's id (none after sign-out).
    void userChanged(const std::optional<std::string>& userId);
    void listen(Listener listener) { listeners_.push_back(std::move(listener)); }

  private:
    void publish();

    std::map<std::string, CloudResponseVerification> state_;
    std::optional<std::optional<std::string>> user_;
    std::vector<Listener> listeners_;
};

}  // namespace kestrova::ai
