// Keeping a damaged file the app owns (preferences, error-report state) out of the way without
// losing it: it is renamed beside itself, so the app starts from defaults and the user or a
// developer can still look at what was there.
#pragma once

#include <filesystem>

namespace kestrova {

// Renames `file` to "<name>.corrupt-<UTC time>Z" in its folder and returns the new path.
// Throws FileSystemError when the rename fails (callers must then not overwrite the file).
std::filesystem::path moveDamagedFileAside(const std::filesystem::path& file);

}  // namespace kestrova
