// The texts of the "Search" settings page: how search works, the search model's status line,
// the "Download now" label, the index line and the download policy's caption. The model's name
// and size are the ones this build installs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "features/ai/embeddings/models/search_model_install_state.h"
#include "features/ai/retrieval/models/ai_embedding_index_status.h"

namespace kestrova::settings {

std::string searchExplanation(embeddings::SearchModelInstallStatus status,
                              const std::string& modelName);
std::string searchModelStatusLine(const embeddings::SearchModelInstallState& state);
// "about 330 MB" from bytes (decimal megabytes, rounded); empty when the size is not known.
std::string approximateSize(std::int64_t bytes);
// "Download now (about 330 MB)", or "Download now" without a known size.
std::string downloadNowLabel(std::int64_t bytes);
// None without entries.
std::optional<std::string> searchIndexLine(const retrieval::AiEmbeddingIndexStatus& status);
std::string searchPolicyCaption(embeddings::SearchModelDownloadPolicy policy, std::int64_t bytes);

}  // namespace kestrova::settings
