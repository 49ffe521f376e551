#include "features/ai/cloud/services/cloud_response_verification.h"

#include <set>

#include "features/ai/runtime/models/model_text.h"

namespace kestrova::ai {
namespace {

constexpr std::pair<CloudVerificationStatus, std::string_view> kNames[] = {
    {CloudVerificationStatus::idle, "idle"},
    {CloudVerificationStatus::pending, "pending"},
    {CloudVerificationStatus::verified, "verified"},
    {CloudVerificationStatus::failed, "failed"},
    {CloudVerificationStatus::unavailable, "unavailable"}};

std::string textField(const Json& event, const char* key) {
    return event.contains(key) && event[key].is_string() ? event[key].get<std::string>()
                                                         : std::string();
}

}  // namespace

std::string_view cloudVerificationStatusName(CloudVerificationStatus status) {
    for (const auto& [value, name] : kNames) {
        if (value == status) {
            return name;
        }
    }
    return "idle";
}

std::optional<CloudVerificationStatus> parseCloudVerificationStatus(std::string_view name) {
    for (const auto& [value, text] : kNames) {
        if (text == name) {
            return value;
        }
    }
    return std::nullopt;
}

CloudResponseVerification CloudResponseVerification::fromEvent(const Json& event) {
    if (!event.is_object() || textField(event, "scope") != "checksum_signature") {
        return unavailable();
    }
    std::optional<std::string> signer;
    if (event.contains("signer") && event["signer"].is_string()) {
        signer = event["signer"].get<std::string>();
    }
    const std::string status = textField(event, "status");
    if (status == "verified" && (signer == "gateway" || signer == "provider_tee")) {
        return {CloudVerificationStatus::verified, signer};
    }
    if (status == "failed") {
        return {CloudVerificationStatus::failed, signer};
    }
    return {CloudVerificationStatus::unavailable, signer};
}

CloudResponseVerification foldCloudVerifications(
    const std::vector<CloudResponseVerification>& collected) {
    if (collected.empty()) {
        return CloudResponseVerification::unavailable();
    }
    bool unavailable = false;
    std::set<std::optional<std::string>> signers;
    for (const auto& v : collected) {
        if (v.status == CloudVerificationStatus::failed) {
            return {CloudVerificationStatus::failed, {}};
        }
        if (v.status == CloudVerificationStatus::unavailable) {
            unavailable = true;
        }
        signers.insert(v.signer);
    }
    if (unavailable) {
        return CloudResponseVerification::unavailable();
    }
    return {CloudVerificationStatus::verified,
            signers.size() == 1 ? *signers.begin() : std::nullopt};
}

void CloudVerificationNotifier::record(const std::optional<std::string>& conversationId,
                                       CloudResponseVerification verification) {
    if (!conversationId || trimmedText(*conversationId).empty()) {
        return;
    }
    auto next = state_;
    next[trimmedText(*conversationId)] = std::move(verification);
    state_ = std::move(next);
    publish();
}

void CloudVerificationNotifier::userChanged(const std::optional<std::string>& userId) {
    if (user_ && *user_ == userId) {
        return;
    }
    user_ = userId;
    state_.clear();
    publish();
}

void CloudVerificationNotifier::publish() {
    for (const auto& listener : listeners_) {
        listener(state_);
    }
}

}  // namespace kestrova::ai
