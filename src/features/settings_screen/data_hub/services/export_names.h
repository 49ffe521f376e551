// The file and folder names of the notes export: what a title becomes on disk, cut to a length
// that every file system takes, and made unique within one archive folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kestrova::settings_data {

inline constexpr std::size_t kMaxExportNameLength = 160;  // UTF-16 code units

// Characters that break paths on some system replaced, white-space runs and hyphen runs made
// one hyphen, apostrophes and commas dropped, dots and hyphens trimmed at both ends. May be empty.
std::string sanitizeExportName(std::string_view name);

// The first `length` UTF-16 code units of the text, never cutting a character in two (a pair
// that would be split is left out whole).
std::string cutExportName(std::string_view text, std::size_t length);

struct ExportNameSource {
    std::int64_t id = 0;
    std::optional<std::string> title{};
    std::optional<std::string> preview{};
    std::optional<std::string> syncId{};
};

// The note's base name without ".md": title, else preview, else "untitled"; with name IDs the
// sync id (or the numeric id) follows after a hyphen.
std::string noteExportBaseName(const ExportNameSource& note, bool includeNameIds);

// `name`, a hyphen and `suffix`, the name cut so that the whole stays within the length limit.
std::string suffixedExportName(std::string_view name, std::string_view suffix);

// The names already used in one archive folder. Names compare without regard to case, so two
// files never differ only by case: unpacked on a case-insensitive disk they would overwrite
// each other.
class ExportNameSet {
  public:
    // `name` when free, else name-2, name-3, ... (the first free one); it is recorded as used.
    std::string claim(const std::string& name);
    // The same with `name` already case-folded (text::foldCase), as a thread preparing many
    // names ahead can give it.
    std::string claim(const std::string& name, std::string foldedName);
    bool contains(std::string_view name) const;

  private:
    std::set<std::string> folded_;
};

}  // namespace kestrova::settings_data
