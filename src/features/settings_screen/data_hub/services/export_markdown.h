// The texts of the notes export: one note's Markdown file (optional header, body, task section)
// and the archive's README.md. All times are local, "yyyy-MM-dd HH:mm:ss".
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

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

std::string buildExportReadme(const DateTime& exportedAt, std::size_t noteCount,
                              std::size_t folderCount, bool sensitiveIncluded);

// The archive folder of one exported folder: sanitised names from the topmost exported ancestor
// down to the folder, joined with "/"; a repeated id ends the walk (a cycle of parents).
std::string exportFolderPath(const db::River& folder,
                             const std::map<std::int64_t, db::River>& selected);

}  // namespace kestrova::settings_data
