// The texts of the notes export: one note's Markdown file (optional header, the title, the body,
// the task, event or reminder section) and the archive's README.md. All times are local,
// "yyyy-MM-dd HH:mm:ss".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/time/date_time.h"
#include "db/gen/rivers.h"
#include "db/gen/thoughts.h"

namespace kestrova::settings_data {

// The product's public web address, the last line of the README.
inline constexpr const char* kExportSiteAddress = "https://kestrova.app";

std::string formatExportTime(const DateTime& time);

// The stored markdown, else the Markdown of a "superdoc" body JSON, else empty.
std::string noteExportBody(const db::Thought& note);

// `folderLabel` is "Home" for notes outside any exported folder, else the folder's stored name.
std::string noteExportMarkdown(const db::Thought& note, const std::string& folderLabel,
                               bool includeMetadata);

// Blank lines between checklist items dropped, so the items stay one list in other programs.
std::string tidyExportChecklists(std::string_view markdown);

// The editor's Markdown as CommonMark readers take it: a bullet after a checklist at the
// checklist's level, and literal brackets escaped ("\\[") instead of character references.
// Fenced code is left as written.
std::string exportCommonMark(std::string_view markdown);

// "[[label|id]]" links to other notes of the export as "[label](relative/path.md)" from the
// file `fromEntry`; `entryOf` gives a note's file by its sync id or id, none for a note the
// export leaves out, whose label stays as plain text. Fenced code is left as written.
std::string resolveExportNoteLinks(
    std::string_view markdown, std::string_view fromEntry,
    const std::function<std::optional<std::string>(std::string_view target)>& entryOf);

std::string buildExportReadme(const DateTime& exportedAt, std::size_t noteCount,
                              std::size_t folderCount, bool sensitiveIncluded);

// The archive folder of one exported folder: sanitised names from the topmost exported ancestor
// down to the folder, joined with "/"; a repeated id ends the walk (a cycle of parents).
std::string exportFolderPath(const db::River& folder,
                             const std::map<std::int64_t, db::River>& selected);

}  // namespace kestrova::settings_data
