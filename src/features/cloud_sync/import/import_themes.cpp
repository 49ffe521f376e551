// User-made themes ("custom_themes"): a raw-SQL table of 25 colours. A tombstone for a theme
// never seen is kept as a deleted row; a newer live row brings a deleted theme back.
#include <array>

#include "features/cloud_sync/import/import_pass.h"
#include "features/cloud_sync/import/import_values.h"
#include "features/cloud_sync/import/sync_merge_rule.h"

namespace kestrova::cloud_sync {
namespace {

using db::toSqlValue;

// It replaces a missing primaryColor, and through noteDefault it is also the last resort for the
// colours whose fallback is 0. The value is above the 32-bit signed range, so colours are held as
// positive 64-bit numbers.
constexpr std::int64_t kPrimary = 0xFF58A6FF;

// Key, column and default; a default of 0 means "the note colour's default" (primaryColor).
struct ThemeColour {
    // The name in the row's data map; `column` is the matching name in the table, and it goes into
    // the SQL text as it stands.
    const char* key;
    const char* column;
    std::int64_t fallback;
};

// A list shorter than the declared 25 would still compile and leave entries with null key and
// column pointers, so change the size together with the list. The order only sets the column
// order, as each value is added next to its column.
constexpr std::array<ThemeColour, 25> kColours = {{
    {"noteColor", "note_color", 0},
    {"taskColor", "task_color", 0xFFF0D27A},
    {"newThoughtOutlineColor", "new_thought_outline_color", 0},
    {"projectColor", "project_color", 0xFF3FAA7A},
    {"eventColor", "event_color", 0xFFB59CFF},
    {"checkboxColor", "checkbox_color", 0xFFF2CC60},
    {"linkColor", "link_color", 0xFF8F63F4},
    {"primaryColor", "primary_color", kPrimary},
    {"secondaryColor", "secondary_color", 0xFFF2CC60},
    {"accentColor", "accent_color", 0xFFE85D9C},
    {"backgroundColor", "background_color", 0xFF050506},
    {"editorSurfaceColor", "editor_surface_color", 0xFF0F1114},
    {"surfaceColor", "surface_color", 0xFF0F1114},
    {"textColor", "text_color", 0xFFF5F7FA},
    {"heading1Color", "heading_1_color", 0xFFF5F7FA},
    {"heading2Color", "heading_2_color", 0xFFF5F7FA},
    {"heading3Color", "heading_3_color", 0xFF58A6FF},
    {"heading4Color", "heading_4_color", 0xFFF2CC60},
    {"heading5Color", "heading_5_color", 0xFFE85D9C},
    {"heading6Color", "heading_6_color", 0xFFC7D0DB},
    {"boldColor", "bold_color", 0xFF58A6FF},
    {"italicColor", "italic_color", 0xFFF2CC60},
    {"listColor", "list_color", 0xFFF5F7FA},
    {"bulletListColor", "bullet_list_color", 0xFFF2CC60},
    {"numberedListColor", "numbered_list_color", 0xFF58A6FF},
}};

}  // namespace

// Builds one column list and one value list that serve both the INSERT and the full UPDATE, then
// looks for a local row and inserts, skips, marks deleted or overwrites. The strict text and date
// readers run before the first SQL statement, so a name of the wrong kind throws with nothing
// written.
void ImportPass::importCustomTheme(const SyncRow& row) {
    const RowBasics basics = rowBasics(row);
    const Json& data = row.data;
    const std::string name = readText(data, "name").value_or("Custom Theme");
    const std::string base = readText(data, "baseThemeName").value_or("eclipse");
    // Read ahead of the loop because noteColor comes before primaryColor in the table. With
    // primaryColor 0xFF112233 and neither noteColor nor taskColor in the map, note_color becomes
    // 0xFF112233 while task_color gets its own 0xFFF0D27A.
    const std::int64_t noteDefault = intOrDefault(dataValue(data, "primaryColor"), kPrimary);
    std::vector<std::string> columns = {"name", "base_theme_name"};
    std::vector<db::SqlValue> values = {name, base};
    for (const ThemeColour& colour : kColours) {
        columns.emplace_back(colour.column);
        values.emplace_back(intOrDefault(dataValue(data, colour.key),
                                         colour.fallback == 0 ? noteDefault : colour.fallback));
    }
    const auto created = readDate(data, "createdAt");
    columns.insert(columns.end(), {"override_auto_contrast", "created_at", "updated_at", "deleted",
                                   "version", "last_writer_device_id"});
    // These six values must stay in the order of the six columns added above, since the
    // placeholders are matched by position. A theme without a creation time takes its update time.
    values.insert(values.end(),
                  {std::int64_t{boolOrFalse(dataValue(data, "overrideAutoContrast")) ? 1 : 0},
                   created ? created->epochMillis() : basics.updatedMillis, basics.updatedMillis,
                   std::int64_t{row.deleted ? 1 : 0}, basics.version, toSqlValue(basics.writer)});

    const std::vector<db::TableUpdate> announce = {{"custom_themes", db::UpdateKind::update}};
    // Should several rows share the sync id, the newest one is compared with the incoming row,
    // while the updates below write to all of them.
    const auto local = session_.select(
        std::string_view("SELECT id, version, updated_at FROM custom_themes WHERE sync_id = ? "
                         "ORDER BY updated_at DESC, version DESC, id DESC LIMIT 1"),
        {row.rowId});
    if (local.empty()) {
        std::string sql = "INSERT INTO custom_themes (sync_id";
        std::string marks = "?";
        for (const std::string& column : columns) {
            sql += ", " + column;
            marks += ", ?";
        }
        // sync_id opens the column list and has the first mark, so its value must come first too.
        values.insert(values.begin(), row.rowId);
        session_.customInsert(sql + ") VALUES (" + marks + ")", values, announce);
        return;
    }
    if (!shouldApplyOverRawRow(row, local.front(), basics.writer, basics.version,
                               options_.forcedRowKeys)) {
        return;
    }
    // A deletion writes the bookkeeping columns only; the name, the colours and created_at keep
    // their local values.
    if (row.deleted) {
        session_.customUpdate(
            "UPDATE custom_themes SET deleted = 1, updated_at = ?, version = ?, "
            "last_writer_device_id = ? WHERE sync_id = ?",
            {basics.updatedMillis, basics.version, toSqlValue(basics.writer), row.rowId}, announce);
        return;
    }
    std::string sql = "UPDATE custom_themes SET ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? ", " : "") + columns[i] + " = ?";
    }
    // The WHERE mark comes after those of the SET list, so the sync id is bound last.
    values.push_back(row.rowId);
    session_.customUpdate(sql + " WHERE sync_id = ?", values, announce);
}

}  // namespace kestrova::cloud_sync
