// What the two header marks show: the search-model pill (download, check, install, failure) and
// the glowing "e" of the index being built. The widgets draw these values and nothing else.
#pragma once

#include <optional>
#include <string>

#include "features/ai/embeddings/models/search_model_install_state.h"
#include "features/ai/embeddings/models/search_model_placement.h"
#include "features/ai/retrieval/models/ai_embedding_index_status.h"
#include "features/ai/retrieval/models/ai_retrieval_index_runtime.h"

namespace kestrova::embeddings {

struct SearchModelPillView {
    bool visible = false;
    std::string label;
    bool failed = false;
    std::optional<double> ringFraction;  // none: the ring spins
    std::string tooltip;
    bool operator==(const SearchModelPillView&) const = default;
};

SearchModelPillView searchModelPillView(const SearchModelInstallState& state, bool compact);

struct EmbeddingActivityView {
    bool visible = false;
    std::string text;  // two lines; also the tooltip and the accessible label
    int percent = 0;
    bool operator==(const EmbeddingActivityView&) const = default;
};

EmbeddingActivityView embeddingActivityView(
    const std::optional<retrieval::AiEmbeddingIndexStatus>& status,
    SearchModelInstallStatus installStatus, const retrieval::AiRetrievalIndexRuntime& runtime);

// The details dialog's "Model" value while the search model installs; none: the model state's
// own label.
std::optional<std::string> modelRowValue(const SearchModelInstallState& state);
// "Unknown" without units, else the dominant unit's label, " · " and its share in whole percent.
std::string placementText(const SearchModelPlacement& placement);

// The glow of the "e" at t (0..1): g = (sin(pi t) + 1) / 2, from 0.5 to 1.
double glowStrength(double t);

}  // namespace kestrova::embeddings
