// The search model's install state as the service, the indexer, the indicators and the search
// settings read it, and the progress the installer reports.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace kestrova::embeddings {

enum class SearchModelInstallStatus {
    unsupported,
    checking,
    installed,
    waitingForNetwork,
    downloading,
    verifying,
    compiling,
    failed,
};

struct SearchModelInstallState {
    SearchModelInstallStatus status = SearchModelInstallStatus::checking;
    std::optional<double> fraction;
    std::optional<std::string> message;
    std::optional<std::string> modelPath;  // the model file when installed
    bool operator==(const SearchModelInstallState&) const = default;
};

enum class SearchModelInstallStage { downloading, verifying, compiling };

struct SearchModelInstallProgress {
    SearchModelInstallStage stage = SearchModelInstallStage::downloading;
    std::int64_t received = 0;
    std::int64_t total = 0;
    // received / total clamped to 0..1; none when the total is unknown.
    std::optional<double> fraction() const;
};

// A download or verification that noticed "Pause".
class SearchModelInstallCancelled : public std::runtime_error {
  public:
    SearchModelInstallCancelled() : std::runtime_error("The search model install was paused.") {}
};

enum class SearchModelDownloadPolicy { wifiOnly, always };

inline constexpr const char* kSearchByMeaningKey = "search_by_meaning_v1";
inline constexpr const char* kSearchModelDownloadPolicyKey = "search_model_download_policy_v1";

// "always" gives always; anything else, or nothing, wifiOnly.
SearchModelDownloadPolicy parseDownloadPolicy(const std::optional<std::string>& stored);
std::string policyName(SearchModelDownloadPolicy policy);

}  // namespace kestrova::embeddings
