// Where the program keeps its files: the application-support folder (database, media, models,
// logs, preferences), the user's documents folder and the temporary folder. Tests redirect them
// with ScopedAppDirectories.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace kestrova {

inline constexpr const char* kApplicationId = "app.kestrova";

// $XDG_DATA_HOME/app.kestrova (~/.local/share/app.kestrova when unset), created with mode 0700
// when missing. The environment is read on every call. Throws FileSystemError when the folder
// cannot be created.
std::filesystem::path applicationSupportDirectory();

// The XDG documents folder, or ~/Documents when none is configured. Not created here.
std::filesystem::path documentsDirectory();

// GLib's temporary folder ($TMPDIR, else /tmp).
std::filesystem::path temporaryDirectory();

// Where a copy of a note that the database refused goes when the application-support folder
// refuses it too (the same full or read-only disk), in the order tried:
// $XDG_RUNTIME_DIR/kestrova-unsaved-notes/<profile> (when the session has one), then
// <temporary folder>/kestrova-unsaved-notes-<uid>/<profile>. <profile> keeps two profiles' copies
// of notes with the same id apart.
std::vector<std::filesystem::path> fallbackNoteCopyFolders(
    const std::filesystem::path& applicationSupport);

// Removes every copy of the profile's unsaved notes: "unsaved-notes" in its application-support
// folder and its fallback folders. Clearing the local data and signing out leave none behind.
void removeNoteCopyFolders(const std::filesystem::path& applicationSupport);

// Folders to use instead of the real ones; an empty member leaves that folder alone.
struct AppDirectoryOverrides {
    std::optional<std::filesystem::path> applicationSupport;
    std::optional<std::filesystem::path> documents;
    std::optional<std::filesystem::path> temporary;
};

// While alive, the functions above answer with the overrides (process-wide). Scopes nest; the
// destructor restores what was in force before, and without overrides the functions read the
// environment again.
class ScopedAppDirectories {
  public:
    explicit ScopedAppDirectories(AppDirectoryOverrides overrides);
    ~ScopedAppDirectories();
    ScopedAppDirectories(const ScopedAppDirectories&) = delete;
    ScopedAppDirectories& operator=(const ScopedAppDirectories&) = delete;

  private:
    AppDirectoryOverrides previous_;
};

}  // namespace kestrova
