// ThoughtMergeService: combines the editor's draft of a note with a version that arrived by sync,
// against the version the draft started from. `merge` is the strict three-way line merge (one
// result or a conflict); `mergeKeepingBoth` never conflicts: it keeps the local version and adds
// the lines only the remote one has. Pure functions of their arguments.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::notes {

struct ThoughtMergeSnapshot {
    std::optional<std::string> title;
    std::string body;
    std::optional<std::string> bodyJson;
    std::string bodyFormat = "markdown";
    std::string bodyPlaintext;
    friend bool operator==(const ThoughtMergeSnapshot&, const ThoughtMergeSnapshot&) = default;
};

enum class ThoughtMergeStatus { merged, conflict };

struct ThoughtMergeResult {
    ThoughtMergeStatus status = ThoughtMergeStatus::conflict;
    std::optional<ThoughtMergeSnapshot> snapshot;
};

class ThoughtMergeService {
  public:
    // The line diff keeps a table of (n+1)·(m+1) cells; beyond this many cells the two texts
    // are reported as a conflict instead of exhausting memory.
    static constexpr std::size_t kMaxDiffCells = 2'000'000;

    ThoughtMergeResult merge(const ThoughtMergeSnapshot& base, const ThoughtMergeSnapshot& local,
                             const ThoughtMergeSnapshot& remote, bool remoteDeleted) const;
    ThoughtMergeSnapshot mergeKeepingBoth(const ThoughtMergeSnapshot& base,
                                          const ThoughtMergeSnapshot& local,
                                          const ThoughtMergeSnapshot& remote,
                                          bool remoteDeleted) const;
    // Absent texts read as empty; a conflict or an empty result gives nullopt.
    std::optional<std::string> mergeOptionalText(const std::optional<std::string>& base,
                                                 const std::optional<std::string>& local,
                                                 const std::optional<std::string>& remote) const;
    // The three-way merge of whole texts line by line; nullopt on conflict.
    std::optional<std::string> mergeLines(std::string_view base, std::string_view local,
                                          std::string_view remote) const;
};

// "\r\n" and "\r" become "\n"; an empty text has no lines.
std::vector<std::string> splitMergeLines(std::string_view text);

}  // namespace kestrova::notes
