/*
 * Prepares the custom_themes table and turns its rows into theme models, tolerating values of the
 * wrong kind. The static methods do the work on a session; the instance methods hand the same
 * steps to the database and await them. Listing runs the table preparation first, then reads the
 * rows that are not deleted and converts them one by one. Most unusable values become fallbacks,
 * while a time outside the date range drops its row from the list.
 */
#include "features/settings_screen/providers/custom_theme_repository.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

#include "core/log/debug_log.h"
#include "core/text/whitespace.h"
#include "db/creation/schema_statements.h"

namespace kestrova::settings {

namespace {

constexpr std::int64_t kDefaultTaskColor = 4293972602;  // 0xFFF0D27A
constexpr std::int64_t kDefaultLinkColor = 4287587316;  // 0xFF8F63F4
// Bound for stored times on both sides of the epoch, equal to 100,000,000 days of 86,400,000
// milliseconds.
constexpr std::int64_t kMaxDateMillis = 8'640'000'000'000'000;

// Deletes a row when another with the same sync id ranks above it by updated_at, then version,
// then id. Of two rows with equal time and version and ids 3 and 5, the one with id 3 goes. Rows
// with a null or empty sync id are left alone, however many there are.
constexpr const char* kDedupe =
    "DELETE FROM custom_themes WHERE sync_id IS NOT NULL AND sync_id != '' AND EXISTS ("
    "SELECT 1 FROM custom_themes AS newer WHERE newer.sync_id = custom_themes.sync_id AND ("
    "newer.updated_at > custom_themes.updated_at OR (newer.updated_at = custom_themes.updated_at "
    "AND (newer.version > custom_themes.version OR (newer.version = custom_themes.version AND "
    "newer.id > custom_themes.id)))))";
// The index is partial, with the same condition as the dedupe, so rows without a sync id may
// coexist. The two conditions have to stay in step, or the index could meet duplicates that the
// dedupe passed over.
constexpr const char* kUniqueIndex =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_custom_themes_sync_id_unique ON custom_themes(sync_id) "
    "WHERE sync_id IS NOT NULL AND sync_id != ''";
constexpr const char* kList =
    "SELECT * FROM custom_themes WHERE deleted = 0 ORDER BY updated_at DESC, version DESC, "
    "id DESC";

// An integer as the row gives it: integers as they are, reals cut toward zero, decimal text.
std::optional<std::int64_t> readInteger(const db::SqlValue* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    if (const auto* i = std::get_if<std::int64_t>(value)) {
        return *i;
    }
    if (const auto* d = std::get_if<double>(value)) {
        // Casting a double that does not fit in 64 bits is undefined behaviour, so NaN, infinities
        // and magnitudes close to the limit of about 9.22e18 count as unusable.
        if (!std::isfinite(*d) || std::abs(*d) >= 9.2e18) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(std::trunc(*d));
    }
    if (const auto* s = std::get_if<std::string>(value)) {
        const std::string_view t = text::trim(*s);
        std::int64_t parsed = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), parsed);
        // The whole trimmed text has to be a number: " 42 " gives 42, while "42px", an empty text
        // and a number too large for 64 bits give nothing.
        if (ec == std::errc() && end == t.data() + t.size() && !t.empty()) {
            return parsed;
        }
    }
    return std::nullopt;
}

// Text only: a number or null in the column gives nothing, so the caller's fallback applies
// instead of a converted value.
std::optional<std::string> readText(const db::SqlValue* value) {
    if (value != nullptr) {
        if (const auto* s = std::get_if<std::string>(value)) {
            return *s;
        }
    }
    return std::nullopt;
}

std::uint32_t color(const db::ResultRow& row, const char* column, std::uint32_t fallback) {
    const auto v = readInteger(row.find(column));
    // Keeps the low 32 bits, so a colour stored as a signed number still reads correctly: -1
    // becomes 0xFFFFFFFF. A stored 0 is a usable value and does not take the fallback.
    return v ? static_cast<std::uint32_t>(static_cast<std::uint64_t>(*v) & 0xFFFFFFFFu) : fallback;
}

// A missing or unreadable time becomes nowMillis, but a readable one out of range throws, naming
// the column, and fromRow passes that on to its caller.
DateTime time(const db::ResultRow& row, const char* column, std::int64_t nowMillis) {
    const std::int64_t millis = readInteger(row.find(column)).value_or(nowMillis);
    if (millis > kMaxDateMillis || millis < -kMaxDateMillis) {
        throw CustomThemeTimeRangeError(column);
    }
    return DateTime::fromMillis(millis, true);
}

std::int64_t nowInMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

// Numbers count as true when they are not zero, text only when it is "1" or "true" in any letter
// case. Text is not trimmed, so " 1" is false, as are null and a missing column.
bool CustomThemeRepository::readFlag(const db::SqlValue* value) {
    if (value == nullptr) {
        return false;
    }
    if (const auto* i = std::get_if<std::int64_t>(value)) {
        return *i != 0;
    }
    if (const auto* d = std::get_if<double>(value)) {
        return *d != 0;
    }
    if (const auto* s = std::get_if<std::string>(value)) {
        std::string lower(*s);
        // The lambda takes unsigned char because tolower is undefined for the negative values a
        // plain char can hold.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return lower == "1" || lower == "true";
    }
    return false;
}

// The current time is a parameter so that rows of one listing share the same fallback time.
CustomThemeModel CustomThemeRepository::fromRow(const db::ResultRow& row, std::int64_t nowMillis) {
    constexpr std::uint32_t kBlue = 0xFF2196F3;
    constexpr std::uint32_t kBlack = 0xFF000000;
    constexpr std::uint32_t kWhite = 0xFFFFFFFF;
    CustomThemeModel m;
    // -1 marks a row whose id could not be read.
    m.id = readInteger(row.find("id")).value_or(-1);
    m.syncId = readText(row.find("sync_id")).value_or("");
    m.name = readText(row.find("name")).value_or("Custom Theme");
    m.baseThemeName = readText(row.find("base_theme_name")).value_or("eclipse");
    m.noteColor = color(row, "note_color", kBlue);
    m.taskColor = color(row, "task_color", 0xFFF0D27A);
    m.primaryColor = color(row, "primary_color", kBlue);
    // Falls back to this row's own primary colour, so it has to be read after primaryColor is set.
    m.newThoughtOutlineColor = color(row, "new_thought_outline_color", m.primaryColor);
    m.projectColor = color(row, "project_color", 0xFF4CAF50);
    m.eventColor = color(row, "event_color", 0xFF9C27B0);
    m.checkboxColor = color(row, "checkbox_color", 0xFFFFC107);
    m.linkColor = color(row, "link_color", 0xFF8F63F4);
    m.secondaryColor = color(row, "secondary_color", 0xFF009688);
    m.accentColor = color(row, "accent_color", 0xFFFF9800);
    m.backgroundColor = color(row, "background_color", kBlack);
    m.editorSurfaceColor = color(row, "editor_surface_color", kBlack);
    m.surfaceColor = color(row, "surface_color", kBlack);
    m.textColor = color(row, "text_color", kWhite);
    m.heading1Color = color(row, "heading_1_color", kWhite);
    m.heading2Color = color(row, "heading_2_color", kWhite);
    m.heading3Color = color(row, "heading_3_color", kWhite);
    m.heading4Color = color(row, "heading_4_color", kWhite);
    m.heading5Color = color(row, "heading_5_color", kWhite);
    m.heading6Color = color(row, "heading_6_color", kWhite);
    m.boldColor = color(row, "bold_color", kWhite);
    m.italicColor = color(row, "italic_color", kWhite);
    m.listColor = color(row, "list_color", kWhite);
    m.bulletListColor = color(row, "bullet_list_color", kWhite);
    m.numberedListColor = color(row, "numbered_list_color", kWhite);
    m.overrideAutoContrast = readFlag(row.find("override_auto_contrast"));
    m.createdAt = time(row, "created_at", nowMillis);
    m.updatedAt = time(row, "updated_at", nowMillis);
    m.deleted = readFlag(row.find("deleted"));
    m.version = readInteger(row.find("version")).value_or(1);
    // Stays empty when absent, unlike the other texts, which take a default.
    m.lastWriterDeviceId = readText(row.find("last_writer_device_id"));
    return m;
}

bool CustomThemeRepository::hasColumn(db::Session& session, const std::string& name) {
    for (const db::ResultRow& row : session.select("PRAGMA table_info(custom_themes)")) {
        if (readText(row.find("name")) == name) {
            return true;
        }
    }
    return false;
}

void CustomThemeRepository::dedupeBySyncId(db::Session& session) {
    // Not announced: the watched list runs this itself, and an announcement would re-run it.
    session.runUpdate(kDedupe);
}

// Can be run repeatedly: columns are added only when absent, and the index only when it does not
// exist. The steps must keep their order, since SQLite refuses to build a unique index over rows
// that still hold duplicates.
void CustomThemeRepository::ensureTable(db::Session& session) {
    session.execute(db::customThemesTableStatement());
    // SQLite reports an error when a column is added twice, hence the check. A NOT NULL column
    // added to a table also needs a default that is not null, which the existing rows then take.
    if (!hasColumn(session, "task_color")) {
        session.execute(
            "ALTER TABLE custom_themes ADD COLUMN task_color INTEGER NOT NULL DEFAULT " +
            std::to_string(kDefaultTaskColor));
    }
    if (!hasColumn(session, "link_color")) {
        session.execute(
            "ALTER TABLE custom_themes ADD COLUMN link_color INTEGER NOT NULL DEFAULT " +
            std::to_string(kDefaultLinkColor));
        session.runUpdate("UPDATE custom_themes SET link_color = ? WHERE link_color = 0",
                          {db::SqlValue(kDefaultLinkColor)});
    }
    dedupeBySyncId(session);
    session.execute(kUniqueIndex);
}

// Prepares the table on each call, so a caller need not run ensureTable first and the query finds
// the late columns in place.
std::vector<CustomThemeModel> CustomThemeRepository::listThemes(db::Session& session) {
    ensureTable(session);
    const std::int64_t now = nowInMillis();
    std::vector<CustomThemeModel> themes;
    for (const db::ResultRow& row : session.select(kList)) {
        try {
            themes.push_back(fromRow(row, now));
        } catch (const CustomThemeTimeRangeError&) {
            debugLog("Skipped a custom theme row that cannot be read", "CUSTOM_THEMES",
                     std::current_exception());
        }
    }
    return themes;
}

Task<void> CustomThemeRepository::ensureTable() {
    auto running = database_->run([](db::Session& s) {
        ensureTable(s);
        return 0;
    });
    co_await std::move(running);
}

Task<void> CustomThemeRepository::dedupeBySyncId() {
    auto running = database_->run([](db::Session& s) {
        dedupeBySyncId(s);
        return 0;
    });
    co_await std::move(running);
}

Task<bool> CustomThemeRepository::hasColumn(std::string name) {
    // The name is captured by value, so the work does not depend on this coroutine's own copy.
    auto running = database_->run([name](db::Session& s) { return hasColumn(s, name); });
    co_return co_await std::move(running);
}

Task<std::vector<CustomThemeModel>> CustomThemeRepository::listThemes() {
    auto running = database_->run([](db::Session& s) { return listThemes(s); });
    co_return co_await std::move(running);
}

Stream<std::vector<CustomThemeModel>> CustomThemeRepository::watchThemes() {
    // Naming the table ties the query to its changes: an announced change of custom_themes runs
    // listThemes again, including the table preparation.
    return database_->watchQuery<std::vector<CustomThemeModel>>(
        [](db::Session& s) { return listThemes(s); }, {"custom_themes"});
}

}  // namespace kestrova::settings
