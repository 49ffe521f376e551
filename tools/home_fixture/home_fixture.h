// Fills a database with a home screen fixture: `folders` folders nested up to four deep (every
// fifth a sub-folder of an earlier one), and `notes` notes, a third of them at Home and the rest
// spread over the folders, created over the last two years (newest first by id), a few pinned.
// Deterministic for the same counts.
#pragma once

#include <cstdint>
#include <filesystem>

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::fixtures {

struct HomeFixtureCounts {
    int notes = 500;
    int folders = 40;
};

// Writes the rows in one transaction on the database's worker; returns when they are in.
void fillHomeFixture(db::AppDatabase& database, HomeFixtureCounts counts);

// A fixture database in the temporary folder, built on first use and reused by later runs
// (building it anew would weigh on the figures of the benchmarks that open it). Points
// XDG_DATA_HOME at its folder, as the app's files go beside it.
std::filesystem::path sharedHomeFixtureFile(HomeFixtureCounts counts);

}  // namespace kestrova::fixtures
