/*
 * Checks how the support, documents and temporary folders are resolved from environment variables
 * and from scoped overrides. The tests point XDG_DATA_HOME, and in one case HOME, at temporary
 * folders before asking for a directory. Environment variables and overrides are process-wide
 * state, so both are changed through guard objects that undo themselves in reverse order of
 * construction. Guards are declared after the TempFolder objects they refer to, so the old values
 * return while those objects still exist.
 */
#include "core/platform/app_directories.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/platform/file_system_error.h"
#include "core/platform/temp_folder.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copies the text at once: the pointer from getenv may no longer be valid after the
            // setenv or unsetenv in apply.
            previous_ = old;
        }
        apply(value);
    }
    ~ScopedEnv() { apply(previous_); }

  private:
    void apply(const std::optional<std::string>& value) {
        // An absent value removes the variable, which is not the same as setting it to an empty
        // string. The destructor relies on this to restore a variable that was unset before.
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Only the pointer is kept, so the name must outlive the guard; the string literals passed
    // here do.
    const char* name_;
    std::optional<std::string> previous_;
};

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    // The mask keeps the nine permission bits and drops the file type, so a private folder
    // compares equal to 0700.
    return info.st_mode & 0777;
}

TEST(AppDirectoriesTest, SupportFolderFollowsXdgDataHomeAndIsCreatedPrivate) {
    TempFolder first;
    TempFolder second;
    {
        // Neither "nested" nor "data" exists yet, so the call has to create the whole chain and
        // not just the last folder.
        ScopedEnv data("XDG_DATA_HOME", (first / "nested" / "data").string());
        const fs::path folder = applicationSupportDirectory();
        EXPECT_EQ(folder, first / "nested" / "data" / "app.kestrova");
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_EQ(modeOf(folder), 0700u);
    }
    // Read again on every call, not cached from the first one.
    ScopedEnv data("XDG_DATA_HOME", second.path().string());
    EXPECT_EQ(applicationSupportDirectory(), second / "app.kestrova");
}

TEST(AppDirectoriesTest, RelativeOrMissingXdgDataHomeFallsBackToHome) {
    TempFolder home;
    ScopedEnv homeEnv("HOME", home.path().string());
    const fs::path expected = home / ".local" / "share" / "app.kestrova";
    // The relative value comes first and creates the folder; the unset variable then meets a
    // folder that already exists, which must be accepted too.
    for (const std::optional<std::string>& value :
         {std::optional<std::string>("relative/data"), std::optional<std::string>()}) {
        ScopedEnv data("XDG_DATA_HOME", value);
        EXPECT_EQ(applicationSupportDirectory(), expected);
    }
    EXPECT_TRUE(fs::is_directory(expected));
}

TEST(AppDirectoriesTest, SupportFolderThatCannotBeCreatedThrowsWithErrno) {
    TempFolder folder;
    // The unnamed stream closes at the end of this statement, leaving a regular file where a
    // parent folder is needed, hence ENOTDIR below.
    std::ofstream(folder / "file") << "x";
    ScopedEnv data("XDG_DATA_HOME", (folder / "file").string());
    try {
        applicationSupportDirectory();
        ADD_FAILURE() << "expected a FileSystemError";
    } catch (const FileSystemError& e) {
        EXPECT_EQ(e.errorNumber(), ENOTDIR);
        EXPECT_EQ(e.path(), folder / "file" / "app.kestrova");
    }
}

TEST(AppDirectoriesTest, ScopedOverridesNestAndRestoreTheEnvironment) {
    TempFolder env;
    TempFolder outer;
    TempFolder inner;
    ScopedEnv data("XDG_DATA_HOME", env.path().string());
    const fs::path realDocuments = documentsDirectory();
    const fs::path realTemporary = temporaryDirectory();
    EXPECT_TRUE(realTemporary.is_absolute());
    EXPECT_TRUE(realDocuments.is_absolute());
    {
        // Override paths are used as given, without "app.kestrova" appended, and the support
        // folder is still created on request.
        ScopedAppDirectories first({outer / "support", outer / "docs", outer / "tmp"});
        EXPECT_EQ(applicationSupportDirectory(), outer / "support");
        EXPECT_TRUE(fs::is_directory(outer / "support"));
        {
            // std::nullopt leaves a folder to the enclosing override, so only the support folder
            // changes in this block.
            ScopedAppDirectories second({inner.path(), std::nullopt, std::nullopt});
            EXPECT_EQ(applicationSupportDirectory(), inner.path());
            EXPECT_EQ(documentsDirectory(), outer / "docs");  // the outer one still holds
            EXPECT_EQ(temporaryDirectory(), outer / "tmp");
        }
        EXPECT_EQ(applicationSupportDirectory(), outer / "support");
    }
    EXPECT_EQ(applicationSupportDirectory(), env / "app.kestrova");
    EXPECT_EQ(documentsDirectory(), realDocuments);
    EXPECT_EQ(temporaryDirectory(), realTemporary);
}

}  // namespace
}  // namespace kestrova
