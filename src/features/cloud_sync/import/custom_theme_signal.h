// The import writes custom themes with raw SQL, which tells no watcher of the change; after the
// custom_themes rows of a batch are written it marks the table changed, so that everything that
// watches it (the theme settings) reads it again. Main thread.
#pragma once

namespace kestrova::db {
class Database;
}

namespace kestrova::cloud_sync {

inline constexpr const char* kCustomThemesTable = "custom_themes";

void notifyCustomThemesChanged(db::Database& database);

}  // namespace kestrova::cloud_sync
