// Finds the system SQLite library: opens it by its soname at run time, and falls back to the copy
// linked into this plug-in when that fails, so the app always learns which SQLite it runs on.
#pragma once

#include "engine/plugins/sqlite_library.h"

#include <string>

namespace kestrova::platform::plugin {

class SystemSqliteLibrary final : public SqliteLibrary {
  public:
    static constexpr const char* kDefaultSoname = "libsqlite3.so.0";

    explicit SystemSqliteLibrary(const std::string& soname = kDefaultSoname);
    ~SystemSqliteLibrary() override;
    SystemSqliteLibrary(const SystemSqliteLibrary&) = delete;
    SystemSqliteLibrary& operator=(const SystemSqliteLibrary&) = delete;

    const SqliteLibraryInfo& info() const override { return info_; }
    void* handle() const override { return handle_; }

  private:
    void* handle_ = nullptr;
    SqliteLibraryInfo info_;
};

}  // namespace kestrova::platform::plugin
