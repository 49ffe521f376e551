// The system SQLite library as the app finds it at run time: which version, where it was loaded
// from, and whether its full-text search (FTS5) is built in.
#pragma once

#include <string>

namespace kestrova::platform {

struct SqliteLibraryInfo {
    std::string versionText;  // "3.40.1"
    int versionNumber = 0;    // 3040001
    std::string sourceId;
    std::string libraryPath;       // the loaded file; empty when it cannot be told
    bool loadedAtRunTime = false;  // opened by name, rather than the copy linked into the plug-in
    bool hasFts5 = false;
};

class SqliteLibrary {
  public:
    static constexpr const char* kServiceName = "kestrova.platform.sqlite_library";

    virtual ~SqliteLibrary() = default;

    virtual const SqliteLibraryInfo& info() const = 0;
    // The handle of the run-time opened library (for symbol look-ups); null when the linked copy
    // is in use.
    virtual void* handle() const = 0;
};

}  // namespace kestrova::platform
