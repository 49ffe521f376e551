// What keeps the preferences file from being read and saved at all, in words for the user: what
// is wrong and what to do. The store runs on its defaults, in memory only, while there is one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kestrova {

// None while `file` is a file or missing; a folder in its place is a problem.
std::optional<std::string> preferencesFileProblem(const std::filesystem::path& file);

}  // namespace kestrova
