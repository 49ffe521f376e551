// A fresh in-memory database per test, small row writers and a ZIP reader over libzip.
#pragma once

#include <zip.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../notes/notes_test_support.h"
#include "db/app_database.h"

namespace kestrova::settings_data::testing {

using notes::testing::openTestDatabase;
using notes::testing::wait;

// Returns the new row's id, which callers pass on as a parent or as a note's river. Without a
// parent the column is set to NULL, which makes a top-level folder.
inline std::int64_t addRiver(db::AppDatabase& db, const std::string& name,
                             std::optional<std::int64_t> parent = std::nullopt,
                             bool sensitive = false, bool deleted = false) {
    return wait(db.customInsert(
        "INSERT INTO rivers (name, parent_river_id, is_sensitive, deleted) VALUES (?, ?, ?, ?)",
        {name, parent ? db::SqlValue(*parent) : db::SqlValue(), sensitive ? 1 : 0, deleted ? 1 : 0},
        {{"rivers"}}));
}

// A plain aggregate, so that tests name only the fields they care about. Designated initializers
// must follow the order of declaration, so moving a member breaks the callers.
struct NoteSpec {
    std::string title;
    std::string body;
    std::optional<std::int64_t> river{};
    bool sensitive = false;
    bool archived = false;
    bool deleted = false;
    std::optional<std::string> syncId{};
};

inline std::int64_t addNote(db::AppDatabase& db, const NoteSpec& n) {
    return wait(db.customInsert(
        "INSERT INTO thoughts (title, body, river_id, is_sensitive, archived, deleted, sync_id) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        {n.title, n.body, n.river ? db::SqlValue(*n.river) : db::SqlValue(), n.sensitive ? 1 : 0,
         n.archived ? 1 : 0, n.deleted ? 1 : 0,
         n.syncId ? db::SqlValue(*n.syncId) : db::SqlValue()},
        {{"thoughts"}}));
}

struct ZipEntryInfo {
    std::string name;
    std::string bytes;
    std::uint16_t method = 0;
    std::uint32_t mode = 0;  // Unix mode from the external attributes
    std::uint8_t opsys = 0;
    time_t mtime = 0;
};

inline std::vector<ZipEntryInfo> readZip(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads straight from the caller's string, which
    // has to stay alive until the archive is discarded below.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* zip =
        source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    // The error's details are not reported, so it can be released before the result is looked at.
    zip_error_fini(&error);
    std::vector<ZipEntryInfo> out;
    if (zip == nullptr) {
        ADD_FAILURE() << "not a ZIP";
        if (source != nullptr) {
            // An opened archive owns its source. Only when opening fails does the source still
            // belong to this function.
            zip_source_free(source);
        }
        return out;
    }
    const auto count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        // The raw flag returns the name's bytes as stored, without libzip converting them, so a
        // test sees the encoding that was really written.
        zip_stat_index(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st);
        ZipEntryInfo info;
        info.name = st.name;
        info.method = st.comp_method;
        info.mtime = st.mtime;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(zip, static_cast<zip_uint64_t>(i), 0, &info.opsys,
                                         &attributes);
        // Unix tools keep the mode in the upper 16 bits: 0x81A40000 becomes 0x81A4, which is
        // 0100644 in octal.
        info.mode = attributes >> 16;
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        // The buffer is sized from the directory's record before the read, so the content is taken
        // in one call.
        info.bytes.resize(st.size);
        if (file != nullptr) {
            zip_fread(file, info.bytes.data(), st.size);
            zip_fclose(file);
        }
        out.push_back(std::move(info));
    }
    // Closes the archive without writing anything back and releases the source with it.
    zip_discard(zip);
    return out;
}

}  // namespace kestrova::settings_data::testing
