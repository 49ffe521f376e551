/*
 * Provides the system SQLite service under its interface; constructing it here already opens the
 * library.
 */
#include "sqlite_library/sqlite_library_plugin.h"

#include "sqlite_library/system_sqlite_library.h"

void kestrova_sqlite_library_plugin_register(kestrova::engine::PluginRegistrar* registrar) {
    registrar->provide<kestrova::platform::SqliteLibrary>(
        std::make_shared<kestrova::platform::plugin::SystemSqliteLibrary>());
}
