// The streaming filter of raw model output, fresh per model segment: it splits chunks whose
// boundaries fall anywhere (also inside a marker) into visible text, reasoning and the calls the
// model wrote as text, and never shows part of a marker.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "features/ai/local/formats/ai_format_message.h"

namespace kestrova::ai {

// What the tool loop needs of a filter.
class AiOutputFilter {
  public:
    virtual ~AiOutputFilter() = default;
    virtual AiFilteredOutput add(const std::string& text) = 0;
    // Releases what it still holds and closes an open block.
    virtual AiFilteredOutput finish() = 0;
};

using AiModelOutputFilterFactory = std::function<std::unique_ptr<AiOutputFilter>()>;

class AiModelOutputFilter final : public AiOutputFilter {
  public:
    enum class BlockKind { gemmaCall, jsonCall, xmlCall, reasoning, roleHeader };

    AiFilteredOutput add(const std::string& chunk) override;
    AiFilteredOutput finish() override;

  private:
    struct Block {
        BlockKind kind;
        std::string_view close;
    };

    AiFilteredOutput process(bool final);

    std::string pending_;
    std::optional<Block> open_;
    std::string blockText_;
};

// A fresh filter over the whole text; the visible text only.
std::string filterText(std::string_view text);

// Removes what a model echoed from its prompt (evidence blocks, header lines, instruction
// sentences, a first line repeating the question); returns the answer trimmed when nothing
// would be left.
std::string cleanAnswer(std::string_view answer, std::string_view prompt);

inline AiModelOutputFilterFactory modelOutputFilterFactory() {
    return [] { return std::make_unique<AiModelOutputFilter>(); };
}

}  // namespace kestrova::ai
