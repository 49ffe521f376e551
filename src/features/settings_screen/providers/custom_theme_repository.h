// The read side of the synced `custom_themes` table: it brings the table to its current shape
// (the database's own creation statement, the two late columns, the unique sync-id index after
// removing shadowed duplicates) and reads the live themes. Rows come and go only by sync.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/state/providers.h"
#include "db/app_database.h"
#include "db/query/result_row.h"
#include "features/settings_screen/models/custom_theme_model.h"

namespace kestrova::settings {

class CustomThemeRepository {
  public:
    explicit CustomThemeRepository(std::shared_ptr<db::AppDatabase> database)
        : database_(std::move(database)) {}

    Task<void> ensureTable();
    Task<void> dedupeBySyncId();
    Task<bool> hasColumn(std::string name);
    Task<std::vector<CustomThemeModel>> listThemes();
    // The list now and after every change of the table.
    Stream<std::vector<CustomThemeModel>> watchThemes();

    // One row by column name; unusable values take their fallbacks. Throws
    // CustomThemeTimeRangeError for a time no date-time can hold.
    static CustomThemeModel fromRow(const db::ResultRow& row, std::int64_t nowMillis);
    static bool readFlag(const db::SqlValue* value);

    // The same steps on the worker's session.
    static void ensureTable(db::Session& session);
    static void dedupeBySyncId(db::Session& session);
    static bool hasColumn(db::Session& session, const std::string& name);
    // Live rows, newest first. A row that cannot be read is left out and logged, so one bad
    // synced row does not take the others with it.
    static std::vector<CustomThemeModel> listThemes(db::Session& session);

  private:
    std::shared_ptr<db::AppDatabase> database_;
};

extern const Provider<std::shared_ptr<CustomThemeRepository>> customThemeRepositoryProvider;
extern const StreamProvider<std::vector<CustomThemeModel>> customThemesProvider;

}  // namespace kestrova::settings
