// libFuzzer target over the sync import pass. An input whose first byte is '[' is read as a JSON
// list of wire rows (each through SyncRow::fromJson, unreadable ones dropped); any other input
// drives the random batch generator of the tests, byte by byte. The batch is imported twice
// into one schema (the second time over its own result), the pending links are applied, and the
// database must pass the import checks; then everything is rolled back for the next input.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/json/json_reader.h"
#include "db/creation/schema_creation.h"
#include "db/gen/tables.h"
#include "features/cloud_sync/import/import_pass.h"
#include "features/cloud_sync/import/pending_links.h"
#include "sync_import/random_rows.h"

using namespace kestrova;

namespace {

struct Rollback {};

struct Fixture {
    Fixture() : tables(nullptr) {
        sqlite3* handle = nullptr;
        if (sqlite3_open(":memory:", &handle) != SQLITE_OK) {
            std::abort();
        }
        session = std::make_unique<db::Session>(db::SqliteConnection(handle));
        session->execute("PRAGMA recursive_triggers=ON;");
        db::createSchema(*session, tables);
    }
    db::GeneratedTables tables;
    std::unique_ptr<db::Session> session;
};

Fixture& fixture() {
    static Fixture instance;  // one schema for the whole run; each input is rolled back
    return instance;
}

std::vector<cloud_sync::SyncRow> wireRows(std::string_view text) {
    std::vector<cloud_sync::SyncRow> rows;
    const cloud_sync::Json list = kestrova::readJsonOrDiscarded<cloud_sync::Json>(text);
    if (list.is_discarded() || !list.is_array()) {
        return rows;
    }
    for (const auto& entry : list) {
        try {
            rows.push_back(cloud_sync::SyncRow::fromJson(entry));
        } catch (const std::exception&) {
        }
    }
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fixture& f = fixture();
    cloud_sync::testing::RandomBatch batch;
    if (size > 0 && data[0] == '[') {
        batch.rows = wireRows(std::string_view(reinterpret_cast<const char*>(data), size));
    } else {
        std::size_t at = 0;
        const cloud_sync::testing::Choose choose = [&](std::uint32_t bound) -> std::uint32_t {
            return at < size ? data[at++] % bound : 0;
        };
        int serial = 0;
        batch = cloud_sync::testing::randomBatch(choose, static_cast<int>(choose(40)), serial);
    }
    try {
        f.session->transaction([&](db::Session& s) {
            std::vector<cloud_sync::PendingLink> links;
            for (int round = 0; round < 2; ++round) {
                cloud_sync::ImportPassOptions options;
                options.deviceId = "dev-0";
                options.batchSize = static_cast<std::int64_t>(batch.rows.size());
                cloud_sync::ImportPass pass(s, f.tables, std::move(options));
                pass.importBatch(batch.rows);
                for (auto& link : pass.takePendingLinks()) {
                    links.push_back(std::move(link));
                }
            }
            cloud_sync::PendingLinkReport report;
            cloud_sync::applyPendingLinks(s, links, report);
            const auto failures = cloud_sync::testing::importInvariantFailures(
                s, batch.allTexts, batch.wellFormedTexts);
            if (!failures.empty()) {
                for (const std::string& failure : failures) {
                    std::fprintf(stderr, "sync import check failed: %s\n", failure.c_str());
                }
                std::abort();
            }
            throw Rollback{};
        });
    } catch (const Rollback&) {
    }
    return 0;
}
