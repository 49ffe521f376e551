#include "features/ai/harness/memory/ai_memory_snapshot.h"

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/harness/memory/ai_memory_access.h"

namespace kestrova::ai {
namespace {

std::string join(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            out += separator;
        }
        out += items[i];
    }
    return out;
}

std::string escapeTagBody(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string tagged(const std::string& tag, std::string_view body) {
    return "<" + tag + ">\n" + escapeTagBody(text::trim(body)) + "\n</" + tag + ">";
}

}  // namespace

Json AiMemorySnapshot::toJson() const {
    Json json = Json::object();
    json["memory"] = memory;
    json["user"] = user;
    json["sensitive"] = sensitive;
    json["sensitiveChat"] = sensitiveChat;
    return json;
}

std::string AiMemorySnapshot::promptText() const {
    static const std::string rule = [] {
        std::string r;
        for (int i = 0; i < 46; ++i) {
            r += "\u2550";
        }
        return r;
    }();
    std::vector<std::string> sections;
    const std::pair<AiMemoryTarget, const std::vector<std::string>*> lists[] = {
        {AiMemoryTarget::memory, &memory},
        {AiMemoryTarget::user, &user},
        {AiMemoryTarget::sensitive, &sensitive}};
    for (const auto& [target, entries] : lists) {
        if (entries->empty()) {
            continue;
        }
        std::string header(memoryTargetLabel(target));
        if (sensitiveChat && target != AiMemoryTarget::sensitive) {
            header += " (read-only in this chat)";
        }
        header += " [" + memoryUsageText(target, *entries) + "]";
        sections.push_back(rule + "\n" + header + "\n" + rule + "\n" + join(*entries, "\n§\n"));
    }
    return join(sections, "\n\n");
}

std::string AiMemorySnapshot::compactPromptText() const {
    std::size_t budget = 600;
    auto take = [&budget](const std::vector<std::string>& entries, bool newestFirst) {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::string_view entry =
                text::trim(entries[newestFirst ? entries.size() - 1 - i : i]);
            if (entry.empty()) {
                continue;
            }
            const std::size_t cost = text::utf16Length(entry) + 3;
            if (budget < cost) {
                continue;
            }
            lines.push_back("- " + std::string(entry));
            budget -= cost;
        }
        return lines;
    };
    const auto userLines = take(user, false);
    const auto memoryLines = take(memory, true);
    const auto sensitiveLines = take(sensitive, false);
    std::vector<std::string> parts;
    if (!userLines.empty()) {
        parts.push_back(tagged("user_profile", join(userLines, "\n")));
    }
    if (!memoryLines.empty() || !sensitiveLines.empty()) {
        std::string body = join(memoryLines, "\n");
        if (!sensitiveLines.empty()) {
            if (!body.empty()) {
                body += "\n\n";
            }
            body += "Sensitive memory:\n" + join(sensitiveLines, "\n");
        }
        parts.push_back(tagged("memory", body));
    }
    return join(parts, "\n\n");
}

}  // namespace kestrova::ai
