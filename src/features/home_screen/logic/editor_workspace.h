// The editor area's value: panes left to right, each an ordered row of tabs showing notes.
// Immutable: every operation returns a workspace, the given one when there is nothing to do, so
// the holder can compare by value and store or announce only real changes.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kestrova::home {

struct EditorTab {
    std::int64_t id = 0;
    std::int64_t thoughtId = 0;
    bool operator==(const EditorTab&) const = default;
};

struct EditorPane {
    std::int64_t id = 0;
    std::vector<EditorTab> tabs;
    std::int64_t activeTabId = 0;

    // -1 when absent.
    int indexOfTab(std::int64_t tabId) const;
    // The tab named by activeTabId, else the first tab; none only for a pane without tabs.
    const EditorTab* activeTab() const;
    bool operator==(const EditorPane&) const = default;
};

struct ThoughtTabRef {
    std::int64_t paneId = 0;
    std::int64_t tabId = 0;
};

enum class PaneSide { before, after };

class EditorWorkspace {
  public:
    EditorWorkspace() = default;

    const std::vector<EditorPane>& panes() const { return panes_; }
    std::optional<std::int64_t> focusedPaneId() const { return focusedPaneId_; }
    std::int64_t nextId() const { return nextId_; }

    // Replaces the given parts, then points a focus that names no pane at the last pane.
    EditorWorkspace copyWith(std::optional<std::vector<EditorPane>> panes,
                             std::optional<std::optional<std::int64_t>> focused = std::nullopt,
                             std::optional<std::int64_t> nextId = std::nullopt) const;

    const EditorPane* find(std::int64_t paneId) const;
    const EditorPane* focusedPane() const;
    std::optional<ThoughtTabRef> findThoughtTab(
        std::int64_t thoughtId, std::optional<std::int64_t> preferPaneId = {}) const;
    std::vector<std::int64_t> visibleThoughtIds() const;
    std::set<std::int64_t> openThoughtIds() const;

    EditorWorkspace openThought(std::int64_t thoughtId, std::optional<std::int64_t> paneId = {},
                                std::optional<int> index = {}) const;
    EditorWorkspace appendPaneWithTab(std::int64_t thoughtId) const;
    EditorWorkspace selectTab(std::int64_t paneId, std::int64_t tabId) const;
    EditorWorkspace focusPane(std::int64_t paneId) const;
    EditorWorkspace removeTab(std::int64_t paneId, std::int64_t tabId) const;
    EditorWorkspace moveTab(std::int64_t fromPaneId, std::int64_t tabId, std::int64_t toPaneId,
                            std::optional<int> index = {}) const;
    // None when the pane limit forbids the new pane.
    std::optional<EditorWorkspace> moveTabToNewPane(PaneSide side, std::int64_t anchorPaneId,
                                                    std::int64_t fromPaneId, int limit,
                                                    std::int64_t tabId) const;
    std::optional<EditorWorkspace> openBeside(std::int64_t thoughtId, int limit) const;
    EditorWorkspace collapsePane(int count) const;
    EditorWorkspace showThoughtInActiveTab(std::int64_t paneId, std::int64_t thoughtId) const;
    EditorWorkspace pruneMissingThoughts(const std::set<std::int64_t>& existing) const;

    nlohmann::ordered_json toJson() const;
    // Tolerant: drops what it cannot use; anything unusable gives the empty workspace.
    static EditorWorkspace fromJson(const nlohmann::json& value);
    static EditorWorkspace fromLegacySelection(const std::vector<std::int64_t>& thoughtIds);

    bool operator==(const EditorWorkspace&) const = default;

  private:
    int paneIndex(std::int64_t paneId) const;

    std::vector<EditorPane> panes_;
    std::optional<std::int64_t> focusedPaneId_;
    std::int64_t nextId_ = 1;
};

// The open note ids sorted ascending, joined by ",".
std::string openThoughtIdsKey(const EditorWorkspace& workspace);

}  // namespace kestrova::home
