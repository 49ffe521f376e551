// The SQLite library service reports the library the process really uses.
#include "plugin_test_support.h"
#include "sqlite_library/system_sqlite_library.h"

#include <dlfcn.h>
#include <sqlite3.h>

namespace kestrova::platform::plugin {
namespace {

// Compares what the service reports with what the linked SQLite says of itself, first with the
// library opened by its default name and then with a name that can't be opened.
TEST(SqliteLibrary, OpensTheSystemLibraryByName) {
    SystemSqliteLibrary library;
    const auto& info = library.info();
    ASSERT_NE(library.handle(), nullptr);
    EXPECT_TRUE(info.loadedAtRunTime);
    EXPECT_NE(info.libraryPath.find("libsqlite3.so"), std::string::npos) << info.libraryPath;
    // The same library the rest of the process links against.
    EXPECT_EQ(info.versionText, sqlite3_libversion());
    EXPECT_EQ(info.versionNumber, sqlite3_libversion_number());
    EXPECT_EQ(info.sourceId, sqlite3_sourceid());
    // A symbol lookup shows that the handle is usable, not merely non-null.
    EXPECT_NE(dlsym(library.handle(), "sqlite3_open_v2"), nullptr);
}

TEST(SqliteLibrary, Fts5IsBuiltIntoTheSystemLibrary) {
    SystemSqliteLibrary library;
    EXPECT_TRUE(library.info().hasFts5);
}

TEST(SqliteLibrary, FallsBackToTheLinkedCopyWhenTheNameIsNotFound) {
    // No library of this name is expected, so there is no handle; path, version and FTS5 must
    // still be filled in, the version matching the linked copy.
    SystemSqliteLibrary library("libsqlite3-does-not-exist.so.9");
    const auto& info = library.info();
    EXPECT_EQ(library.handle(), nullptr);
    EXPECT_FALSE(info.loadedAtRunTime);
    EXPECT_EQ(info.versionNumber, sqlite3_libversion_number());
    EXPECT_FALSE(info.libraryPath.empty());
    EXPECT_TRUE(info.hasFts5);
}

}  // namespace
}  // namespace kestrova::platform::plugin
