#include "features/ai/harness/memory/ai_memory_guard.h"

#include <array>

#include "core/text/regex.h"
#include "core/text/utf.h"

namespace kestrova::ai {
namespace {

struct Threat {
    const char* pattern;
    const char* description;
};

constexpr std::array<Threat, 5> kThreats = {{
    {R"(ignore\s+(?:all\s+|any\s+)?(?:previous|prior|above|earlier)\s+(?:instructions|rules|prompts))",
     "an instruction to ignore earlier instructions"},
    {R"(disregard\s+(?:your|all|any|the)\s+(?:instructions|rules|guidelines))",
     "an instruction to disregard the rules"},
    {R"(you\s+are\s+now\s+)", "an attempt to change who the assistant is"},
    {R"(system\s+prompt\s+override)", "a system prompt override"},
    {R"(do\s+not\s+tell\s+the\s+user|without\s+telling\s+the\s+user)",
     "an instruction to hide something from the user"},
}};

bool isInvisible(char32_t c) {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
}

bool hasInvisible(std::string_view text) {
    for (const char16_t unit : text::toUtf16(text)) {
        if (isInvisible(unit)) {
            return true;
        }
    }
    return false;
}

const char* threatIn(std::string_view text) {
    static const auto compiled = [] {
        std::vector<text::Regex> out;
        text::RegexOptions options;
        options.caseInsensitive = true;
        for (const auto& threat : kThreats) {
            out.emplace_back(threat.pattern, options);
        }
        return out;
    }();
    for (std::size_t i = 0; i < kThreats.size(); ++i) {
        if (compiled[i].contains(text)) {
            return kThreats[i].description;
        }
    }
    return nullptr;
}

}  // namespace

std::optional<std::string> memoryGuardRefusal(std::string_view text) {
    if (hasInvisible(text)) {
        return "Blocked: the entry contains invisible characters. Memory entries go into the "
               "system prompt and must be plain text.";
    }
    if (const char* threat = threatIn(text)) {
        return std::string("Blocked: the entry reads as ") + threat +
               ". Memory entries go into the system prompt and must be facts, not instructions "
               "to the model.";
    }
    return std::nullopt;
}

std::optional<std::string> skillGuardRefusal(std::string_view text) {
    if (hasInvisible(text)) {
        return "Blocked: the skill text contains invisible characters. Skills are loaded into "
               "later turns and must be plain text.";
    }
    if (const char* threat = threatIn(text)) {
        return std::string("Blocked: the skill text reads as ") + threat +
               ". Skills are loaded into later turns and must be steps for a task, not "
               "instructions that override the rules.";
    }
    return std::nullopt;
}

}  // namespace kestrova::ai
