// Fills a database with a home screen fixture: `folders` folders nested up to four deep (every
// fifth a sub-folder of an earlier one), and `notes` notes, a third of them at Home and the rest
// spread over the folders, created over the last two years (newest first by id), a few pinned;
// and `files` attachments spread over the notes (images, voice notes and files). Deterministic for
// the same counts.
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
    int files = 0;
};

// Writes the rows in one transaction on the database's worker; returns when they are in. Given a
// sample file, voice notes and files get local copies of it beside it (hard links, one name per
// attachment); images never have a local copy.
void fillHomeFixture(db::AppDatabase& database, HomeFixtureCounts counts,
                     const std::filesystem::path& sample = {});

// The database file the app opens with XDG_DATA_HOME=<dataDir>; a relative folder counts from the
// working folder.
std::filesystem::path homeFixtureDatabaseFile(const std::filesystem::path& dataDir);

// Writes the fixture into homeFixtureDatabaseFile(dataDir), creating the folders and the schema,
// with the attachments' local copies in its media folder; returns the database file. Only that
// folder is touched, whatever XDG_DATA_HOME or HOME say.
std::filesystem::path writeHomeFixtureProfile(const std::filesystem::path& dataDir,
                                              HomeFixtureCounts counts);

// A fixture database in the temporary folder, built on first use and reused by later runs
// (building it anew would weigh on the figures of the benchmarks that open it). Points
// XDG_DATA_HOME at its folder, as the app's files go beside it.
std::filesystem::path sharedHomeFixtureFile(HomeFixtureCounts counts);

}  // namespace kestrova::fixtures
