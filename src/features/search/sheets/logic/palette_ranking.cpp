#include "features/search/sheets/logic/palette_ranking.h"

#include <algorithm>
#include <optional>

#include "core/text/search_text.h"
#include "core/text/whitespace.h"

namespace kestrova::search {

int recencyBonus(const std::vector<std::string>& recency, std::string_view id) {
    const auto it = std::find(recency.begin(), recency.end(), id);
    return it == recency.end() ? 0 : 120 - 3 * static_cast<int>(it - recency.begin());
}

std::vector<std::string> withRecentCommand(std::vector<std::string> recency,
                                           const std::string& id) {
    std::erase(recency, id);
    recency.insert(recency.begin(), id);
    if (recency.size() > kRecencyLimit) {
        recency.resize(kRecencyLimit);
    }
    return recency;
}

std::vector<PaletteEntry> rankCommands(const AppCommandContext& context,
                                       const std::vector<AppCommand>& commands,
                                       std::string_view query,
                                       const std::vector<std::string>& recency) {
    const std::string_view trimmed = text::trim(query);
    std::vector<std::pair<const AppCommand*, int>> ranked;
    for (const AppCommand& command : commands) {
        const int bonus = recencyBonus(recency, command.id);
        if (trimmed.empty()) {
            ranked.emplace_back(&command, bonus);
            continue;
        }
        std::string text = command.title + " " + command.subtitle.value_or("") + " " +
                           std::string(categoryLabel(command.category));
        for (const std::string& keyword : command.keywords) {
            text += " " + keyword;
        }
        const std::optional<int> whole = fuzzyMatchScore(trimmed, text);
        if (!whole) {
            continue;
        }
        const int title = fuzzyMatchScore(trimmed, command.title).value_or(0);
        ranked.emplace_back(&command, 2 * title + *whole + bonus);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) {
            return a.second > b.second;
        }
        return a.first->title < b.first->title;
    });
    if (ranked.size() > kPaletteEntryLimit) {
        ranked.resize(kPaletteEntryLimit);
    }
    std::vector<PaletteEntry> out;
    for (const auto& [command, score] : ranked) {
        out.push_back(PaletteEntry{
            .id = command->id,
            .title = command->title,
            .subtitle = command->subtitle,
            .trailingLabel =
                command->shortcut ? std::optional(shortcutLabel(*command->shortcut)) : std::nullopt,
            .icon = command->icon,
            .group = std::string(categoryLabel(command->category)),
            .enabled = command->enabledIn(context),
            .payload = *command,
        });
    }
    // The best match still leads: its section comes first.
    return groupedBySection(std::move(out));
}

CommandRecency::CommandRecency(Load load, Save save) : save_(std::move(save)) {
    if (load) {
        ids_ = load();
    }
}

void CommandRecency::record(const std::string& id) {
    ids_ = withRecentCommand(std::move(ids_), id);
    if (save_) {
        save_(ids_);
    }
}

}  // namespace kestrova::search
