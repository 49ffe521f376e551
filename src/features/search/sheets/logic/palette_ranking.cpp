#include "features/search/sheets/logic/palette_ranking.h"

#include <algorithm>
#include <optional>

#include "core/text/case.h"
#include "core/text/search_text.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::search {

namespace {

bool startsWord(const std::u16string& t, std::size_t k) {
    if (k == 0) {
        return true;
    }
    const char16_t before = t[k - 1];
    return before == u' ' || before == u'-' || before == u'.' || before == u'/' || before == u'_';
}

// Whether the query's characters occur in order in the text with each one either following the
// one before it or starting a word: "nn" is in "New note", "home" is not in "Switch to dark
// theme" (a scattered subsequence says nothing about what the user meant).
bool matchesByWords(std::string_view query, std::string_view text) {
    const std::u16string q = text::toUtf16(text::toLower(query));
    const std::u16string t = text::toUtf16(text::toLower(text));
    // failed[i * (t.size() + 1) + k]: query from i cannot be matched with its previous
    // character at text position k - 1 (k = 0: none matched yet).
    std::vector<char> failed((q.size() + 1) * (t.size() + 1), 0);
    auto match = [&](auto&& self, std::size_t i, std::size_t next) -> bool {
        if (i == q.size()) {
            return true;
        }
        char& seen = failed[i * (t.size() + 1) + next];
        if (seen) {
            return false;
        }
        for (std::size_t k = next; k < t.size(); ++k) {
            if (t[k] != q[i]) {
                continue;
            }
            const bool follows = i > 0 && k == next;
            if ((follows || startsWord(t, k) || q[i] == u' ') && self(self, i + 1, k + 1)) {
                return true;
            }
        }
        seen = 1;
        return false;
    };
    return match(match, 0, 0);
}

}  // namespace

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
    const std::string folded = text::toLower(trimmed);
    std::vector<std::pair<const AppCommand*, int>> ranked;
    // A query that spells out a command's whole title names that command: no recent run of a
    // near match may push it down.
    std::vector<const AppCommand*> exact;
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
        if (!whole || !matchesByWords(trimmed, text)) {
            continue;
        }
        const int title = fuzzyMatchScore(trimmed, command.title).value_or(0);
        ranked.emplace_back(&command, 2 * title + *whole + bonus);
        if (text::toLower(command.title) == folded) {
            exact.push_back(&command);
        }
    }
    // Equal matches of a query keep the registry's order, which lists a screen's main command
    // first ("new": New note before New folder); the full list is ordered by title.
    const bool typed = !trimmed.empty();
    const auto isExact = [&exact](const AppCommand* command) {
        return std::find(exact.begin(), exact.end(), command) != exact.end();
    };
    std::stable_sort(ranked.begin(), ranked.end(), [&](const auto& a, const auto& b) {
        if (isExact(a.first) != isExact(b.first)) {
            return isExact(a.first);
        }
        if (a.second != b.second) {
            return a.second > b.second;
        }
        return !typed && a.first->title < b.first->title;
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
