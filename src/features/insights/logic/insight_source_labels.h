// What the insights views show for a source and an insight: the marker, title, folder and
// absorbed labels of a source row, the cited and background groups with their order, the
// processing summary, the chip and count texts and the twin editor's title. Headless.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/time/date_time.h"
#include "db/gen/rivers.h"
#include "db/gen/thoughts.h"

namespace kestrova::insights {

inline constexpr int kSourceTitleLimit = 80;  // UTF-16 units of plain text before "…"

// Cited: dropped in and then imported with its number; every other source is background.
bool isCitedSource(const db::Thought& source);
bool isProcessedSource(const db::Thought& source);
// "[n]" for a cited source, "•" for a background one.
std::string sourceMarker(const db::Thought& source);
// The trimmed title, else the trimmed preview, else the trimmed plain text (80 units, then
// "…"), else "Untitled source".
std::string sourceTitle(const db::Thought& source);
// The folder's name when it is among `liveFolders`, else "Home".
std::string sourceFolderLabel(const db::Thought& source,
                              const std::map<std::int64_t, db::River>& liveFolders);
// The sources list: "Mar 5", with ", 2024" when not this year; "absorbed" when never.
std::string sectionAbsorbedLabel(const std::optional<DateTime>& absorbedAt, const DateTime& now);
// The ingest screen: "absorbed Mar 5, 2025" always with the year; "absorbed" when never.
std::string ingestAbsorbedLabel(const std::optional<DateTime>& absorbedAt);

struct SourceGroups {
    std::vector<db::Thought> cited;       // by citation number
    std::vector<db::Thought> background;  // by absorbed time, creation when never absorbed
};
SourceGroups groupSources(std::vector<db::Thought> sources);

struct ProcessingSummary {
    int processed = 0;
    int total = 0;
    std::string text() const;  // "2/3 processed"
    // Drawn in the primary colour only then.
    bool complete() const { return total > 0 && processed == total; }
};
ProcessingSummary processingSummary(const std::vector<db::Thought>& sources);

// "Source of: " + the trimmed title, "Untitled insight" when there is none.
std::string sourceChipText(const std::optional<std::string>& insightTitle);
// "Ingest source", then " · [n]" once the number is known.
std::string twinEditorTitle(std::optional<int> citationNumber);

}  // namespace kestrova::insights
