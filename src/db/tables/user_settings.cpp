/*
 * Keeps the user settings down to a single row. Loading picks the newest row and deletes the
 * others, so even a plain read can write; the first use inserts a row of defaults. Changes to an
 * existing row stamp the time, the device and a raised version together, and the functions that
 * make them run in a transaction.
 */
#include "db/tables/user_settings.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text/whitespace.h"
#include "db/tables/detail/free_table.h"
#include "db/tables/row_import_helpers.h"

namespace kestrova::db {
namespace {

const UserSettingsTable& settingsTable() {
    return detail::freeTable<UserSettingsTable>();
}

}  // namespace

UserSettingsCompanion firstUseUserSettings(const DateTime& now, const std::string& deviceId) {
    UserSettingsCompanion c;
    c.themeName = std::string(kDefaultThemeName);
    c.syncId = std::string(kUserSettingsSingletonSyncId);
    c.updatedAt = now;
    c.version = std::int64_t{1};
    c.lastWriterDeviceId = deviceId;
    c.creativeBackgroundOpacity = kDefaultBackgroundOpacity;
    c.professionalBackgroundOpacity = kDefaultBackgroundOpacity;
    c.etherealBackgroundOpacity = kDefaultBackgroundOpacity;
    c.industrialBackgroundOpacity = kDefaultBackgroundOpacity;
    c.snowfallBackgroundOpacity = kDefaultBackgroundOpacity;
    c.midnightBackgroundOpacity = kDefaultBackgroundOpacity;
    return c;
}

std::optional<UserSetting> loadNewestUserSettings(Session& session) {
    const UserSettingsTable& table = settingsTable();
    // Version and then id break ties, so the choice is definite: of two rows updated at 12:00 with
    // versions 4 and 6, the 6 is kept. The code below relies on the newest row coming first.
    std::vector<UserSetting> rows = session.select(
        table, {.orderBy = {table.updatedAt.desc(), table.version.desc(), table.id.desc()}});
    if (rows.empty()) {
        return std::nullopt;
    }
    if (rows.size() > 1) {
        std::vector<std::int64_t> older;
        older.reserve(rows.size() - 1);
        std::transform(rows.begin() + 1, rows.end(), std::back_inserter(older),
                       [](const UserSetting& row) { return row.id; });
        session.deleteWhere(table, table.id.isIn(older));
    }
    return std::move(rows.front());
}

std::int64_t nextUserSettingsVersion(Session& session, const UserSetting& row) {
    const std::string syncId(text::trim(row.syncId.value_or("")));
    constexpr std::string_view kAll = "SELECT MAX(version) AS v FROM user_settings";
    constexpr std::string_view kShared =
        "SELECT MAX(version) AS v FROM user_settings WHERE sync_id = ?";
    // A row with a missing or blank sync id is measured against the whole table, any other only
    // against rows sharing its id.
    const std::vector<ResultRow> result =
        syncId.empty() ? session.select(kAll) : session.select(kShared, {SqlValue(syncId)});
    // MAX over no matching rows still returns one row, holding NULL, hence the nullable read.
    const std::optional<std::int64_t> largest =
        result.empty() ? std::nullopt : result.front().readNullable<std::int64_t>("v");
    // Row version 3 with a largest of 7 gives 8, and with no match gives 4. No match can happen
    // when the stored id has outer spaces, since the search uses the trimmed one.
    return std::max(largest.value_or(row.version), row.version) + 1;
}

UserSetting getOrCreateUserSettings(Session& session, const DateTime& now,
                                    const std::string& deviceId) {
    const UserSettingsTable& table = settingsTable();
    // Clearing older rows, relabelling or inserting, and reading back take effect together or not
    // at all.
    return session.transaction([&](Session& s) {
        if (auto row = loadNewestUserSettings(s)) {
            // A null sync id differs from the fixed one too, so such a row is relabelled and keeps
            // its other settings.
            if (row->syncId == kUserSettingsSingletonSyncId) {
                return std::move(*row);
            }
            UserSettingsCompanion relabel;
            relabel.syncId = std::string(kUserSettingsSingletonSyncId);
            relabel.updatedAt = now;
            relabel.version = nextUserSettingsVersion(s, *row);
            relabel.lastWriterDeviceId = deviceId;
            s.update(table, relabel, table.id.equals(row->id));
            return s.selectSingle(table, {.where = table.id.equals(row->id)});
        }
        const std::int64_t id = s.insert(table, firstUseUserSettings(now, deviceId));
        return s.selectSingle(table, {.where = table.id.equals(id)});
    });
}

// Without a settings row the answer is false, and none is created.
bool hasSeenSyncPrompt(Session& session, const std::string& userId) {
    const std::optional<UserSetting> row = loadNewestUserSettings(session);
    return row && row->lastSyncPromptUserId == userId;
}

void markSyncPromptSeen(Session& session, const std::string& userId, const DateTime& now,
                        const std::string& deviceId) {
    const UserSettingsTable& table = settingsTable();
    session.transaction([&](Session& s) {
        // Creates the row when there is none, so the update below has a target. On first use the
        // row is inserted with version 1 and leaves this function with version 2.
        const UserSetting row = getOrCreateUserSettings(s, now, deviceId);
        UserSettingsCompanion seen;
        seen.lastSyncPromptUserId = userId;
        seen.lastSyncPromptAt = now;
        seen.updatedAt = now;
        seen.version = nextUserSettingsVersion(s, row);
        seen.lastWriterDeviceId = deviceId;
        s.update(table, seen, table.id.equals(row.id));
        return 0;
    });
}

}  // namespace kestrova::db
