// The stored form of the workspace: written in a fixed key order, read tolerantly.
#include <nlohmann/json.hpp>

#include "features/home_screen/logic/editor_workspace.h"

namespace kestrova::home {

namespace {

// Integers of at least 1 only; 2.0 or "2" count as missing.
std::optional<std::int64_t> positiveId(const nlohmann::json& object, const char* key) {
    // The key must hold a JSON integer from 1 to INT64_MAX; a missing key, zero, a negative number
    // or any other type gives none, so callers test for just one kind of failure.
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    // The unsigned test comes first because is_number_integer is also true for unsigned values.
    // Reading those as signed could wrap a number above INT64_MAX to a negative one.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value < 1 || value > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (it->is_number_integer()) {
        const auto value = it->get<std::int64_t>();
        return value >= 1 ? std::optional<std::int64_t>(value) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

// nextId is not written, since fromJson works it out again from the largest id it reads.
nlohmann::ordered_json EditorWorkspace::toJson() const {
    nlohmann::ordered_json out;
    out["focusedPaneId"] = focusedPaneId_ ? nlohmann::ordered_json(*focusedPaneId_) : nullptr;
    auto panes = nlohmann::ordered_json::array();
    for (const auto& pane : panes_) {
        nlohmann::ordered_json entry;
        entry["id"] = pane.id;
        entry["activeTabId"] = pane.activeTabId;
        auto tabs = nlohmann::ordered_json::array();
        for (const auto& tab : pane.tabs) {
            nlohmann::ordered_json t;
            t["id"] = tab.id;
            t["thoughtId"] = tab.thoughtId;
            tabs.push_back(std::move(t));
        }
        entry["tabs"] = std::move(tabs);
        panes.push_back(std::move(entry));
    }
    out["panes"] = std::move(panes);
    return out;
}

EditorWorkspace EditorWorkspace::fromJson(const nlohmann::json& value) {
    if (!value.is_object())
        return {};
    const auto panesIt = value.find("panes");
    if (panesIt == value.end() || !panesIt->is_array())
        return {};

    // The pointer refers into the caller's JSON value, which outlives the call, so the second pass
    // can still read the pane's own fields.
    struct Kept {
        const nlohmann::json* entry;
        std::vector<EditorTab> tabs;
    };
    // Two passes: every kept tab claims its id before any pane id is settled, so a pane can never
    // take an id that a later tab needs.
    std::vector<Kept> kept;
    std::set<std::int64_t> seenThoughts;
    std::set<std::int64_t> usedIds;
    std::int64_t largest = 0;
    for (const auto& entry : *panesIt) {
        if (!entry.is_object())
            continue;
        const auto tabsIt = entry.find("tabs");
        if (tabsIt == entry.end() || !tabsIt->is_array())
            continue;
        Kept pane{&entry, {}};
        for (const auto& tabEntry : *tabsIt) {
            if (!tabEntry.is_object())
                continue;
            const auto thoughtId = positiveId(tabEntry, "thoughtId");
            // A note is shown in one tab at most, and the first entry in reading order wins,
            // across all panes.
            if (!thoughtId || !seenThoughts.insert(*thoughtId).second)
                continue;
            const auto id = positiveId(tabEntry, "id");
            if (!id || usedIds.contains(*id))
                continue;
            usedIds.insert(*id);
            largest = std::max(largest, *id);
            pane.tabs.push_back(EditorTab{*id, *thoughtId});
        }
        // A pane left without usable tabs is dropped, which keeps every restored pane able to show
        // something.
        if (!pane.tabs.empty())
            kept.push_back(std::move(pane));
    }

    std::vector<EditorPane> panes;
    for (auto& pane : kept) {
        auto id = positiveId(*pane.entry, "id");
        // Tabs and panes share one set of ids. With tabs 3 and 7, a pane that also claims 7
        // becomes 8, and nextId ends as 9.
        if (!id || usedIds.contains(*id))
            id = ++largest;
        usedIds.insert(*id);
        largest = std::max(largest, *id);
        // The stored active tab counts only if it survived in this pane; otherwise the first tab
        // is active.
        std::int64_t active = pane.tabs.front().id;
        if (const auto wanted = positiveId(*pane.entry, "activeTabId")) {
            for (const auto& tab : pane.tabs) {
                if (tab.id == *wanted)
                    active = *wanted;
            }
        }
        panes.push_back(EditorPane{*id, std::move(pane.tabs), active});
    }

    std::optional<std::int64_t> focused;
    if (const auto wanted = positiveId(value, "focusedPaneId")) {
        for (const auto& pane : panes) {
            if (pane.id == *wanted)
                focused = *wanted;
        }
    }
    EditorWorkspace workspace;
    // One above the largest id in use, so tabs and panes created later do not collide with
    // restored ones.
    return workspace.copyWith(std::move(panes), focused, largest + 1);
}

}  // namespace kestrova::home
