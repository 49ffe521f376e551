// The texts a turn sends to the model: the system instruction of each harness tier, the turn
// context, the tagged user prompt and the evidence block of pre-searched excerpts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/time/date_time.h"

namespace kestrova::ai {

struct AiPromptSettings {
    std::optional<std::string> preferredName;
    std::optional<std::string> customInstruction;
    // Zero, one or two lines.
    std::vector<std::string> lines() const;
};

enum class AiReplyLanguage { norwegian, english };
std::string_view replyLanguageName(AiReplyLanguage language);
// The language most of the text's common words belong to; none when unclear.
std::optional<AiReplyLanguage> detectReplyLanguage(std::string_view text);

struct AiEvidenceBlock {
    int sourceNumber = 0;
    std::string notePath;
    std::string text;
};

struct AiFolderOutlineEntry {
    std::int64_t folderId = 0;
    std::string name;
    int hiddenSubfolders = 0;
};

struct AiFolderOutline {
    std::vector<AiFolderOutlineEntry> entries;
    int hiddenFolders = 0;
    std::string text() const;
};

// A skill as the system instruction and the decision protocol name it.
struct AiPromptSkill {
    std::string name;
    std::string category;
    std::string description;
    std::string content;
};

namespace AiHarnessPrompts {
std::string compactSystem(std::string_view memoryBlock, const AiPromptSettings& settings);
std::string standardSystem(const AiFolderOutline& outline, std::string_view memoryBlock,
                           const AiPromptSettings& settings);
std::string fullSystem(const AiFolderOutline& outline, std::string_view memoryText,
                       const AiPromptSettings& settings, const std::vector<AiPromptSkill>& skills);
std::string userPrompt(std::string_view evidence, std::string_view request,
                       std::string_view context);
std::string turnContext(const DateTime& now, std::string_view folderName,
                        const std::vector<std::string>& openNotePaths,
                        std::optional<AiReplyLanguage> language);
std::string skillsSection(const std::vector<AiPromptSkill>& skills);
// A description cut to 160 characters for prompts.
std::string clipDescription(std::string_view description);
// "&", "<" and ">" as entities.
std::string escapeMarkup(std::string_view text);
}  // namespace AiHarnessPrompts

std::string evidenceBlock(const std::vector<AiEvidenceBlock>& blocks);

}  // namespace kestrova::ai
