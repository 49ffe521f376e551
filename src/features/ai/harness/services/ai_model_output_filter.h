// The streaming filter of raw model output, fresh per model segment: it releases visible text,
// reasoning and calls parsed from text as they become complete. The turn engine supplies the
// real one; without it every piece passes through as visible text.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "features/ai/local/formats/ai_format_message.h"

namespace kestrova::ai {

class AiModelOutputFilter {
  public:
    virtual ~AiModelOutputFilter() = default;
    virtual AiFilteredOutput add(const std::string& text) = 0;
    // Releases what it still holds.
    virtual AiFilteredOutput finish() = 0;
};

using AiModelOutputFilterFactory = std::function<std::unique_ptr<AiModelOutputFilter>()>;

class PassThroughOutputFilter final : public AiModelOutputFilter {
  public:
    AiFilteredOutput add(const std::string& text) override {
        return AiFilteredOutput{text, {}, {}};
    }
    AiFilteredOutput finish() override { return {}; }
};

inline AiModelOutputFilterFactory passThroughFilterFactory() {
    return [] { return std::make_unique<PassThroughOutputFilter>(); };
}

}  // namespace kestrova::ai
