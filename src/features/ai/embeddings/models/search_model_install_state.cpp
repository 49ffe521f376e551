/*
 * Turns install progress into a fraction, and the download policy into its stored name and back.
 */
#include "features/ai/embeddings/models/search_model_install_state.h"

#include <algorithm>

namespace kestrova::embeddings {

std::optional<double> SearchModelInstallProgress::fraction() const {
    // This also keeps a zero total out of the division below.
    if (total <= 0) {
        return std::nullopt;
    }
    // 150 received of 100 gives 1.0, not 1.5.
    return std::clamp(static_cast<double>(received) / static_cast<double>(total), 0.0, 1.0);
}

SearchModelDownloadPolicy parseDownloadPolicy(const std::optional<std::string>& stored) {
    return stored == "always" ? SearchModelDownloadPolicy::always
                              : SearchModelDownloadPolicy::wifiOnly;
}

std::string policyName(SearchModelDownloadPolicy policy) {
    return policy == SearchModelDownloadPolicy::always ? "always" : "wifiOnly";
}

}  // namespace kestrova::embeddings
