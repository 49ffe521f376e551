/*
 * Fills a database with made-up folders, notes and attachments drawn from a generator with a fixed
 * seed. The rows go in within one transaction in that order, because notes refer to the ids of
 * folders and attachments to the ids of notes. Two entry points lead into the same filling code:
 * one prepares a profile folder with a sample file for local copies, the other keeps a reusable
 * database in the temporary folder without one. Each sets up the schema before filling and closes
 * the database it opened before it returns the path.
 */
#include "home_fixture.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/async/run_until_complete.h"
#include "core/platform/app_directories.h"
#include "core/time/date_time.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/legacy_database_move.h"
#include "db/query/session.h"
#include "db/startup/startup_open.h"

namespace kestrova::fixtures {

namespace {

constexpr const char* kWords[] = {"garden", "plan",    "budget", "reading", "trip",  "ideas",
                                  "recipe", "meeting", "notes",  "review",  "draft", "list",
                                  "music",  "workout", "book",   "project", "call",  "errands"};

// Takes one random number per word, so a changed word count shifts everything drawn afterwards.
// The count must be at least 1, as the first letter is raised to upper case.
std::string phrase(std::mt19937& random, int words) {
    std::string out;
    for (int i = 0; i < words; ++i) {
        out += (i == 0 ? "" : " ") + std::string(kWords[random() % std::size(kWords)]);
    }
    out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

// Media type, MIME type and file extension, used in turn by attachment index, so every fifth
// attachment is of the same kind. A null MIME type is stored as NULL.
constexpr const char* kFileKinds[][3] = {{"image", "image/png", "png"},
                                         {"file", "application/pdf", "pdf"},
                                         {"audio", "audio/mp4", "m4a"},
                                         {"file", "text/csv", "csv"},
                                         {"file", nullptr, "docx"}};

// With a sample, each voice note and file gets its own name in the sample's folder (a hard link
// to it), as the app's media store keeps one file per attachment.
void fillFiles(db::Session& s, int files, const std::vector<std::int64_t>& notes,
               std::int64_t nowSeconds, const std::filesystem::path& sample, std::mt19937& random) {
    // Without notes there is nothing to attach to, and the remainder by notes.size() below would
    // divide by zero, so no attachment is written however many were asked for.
    for (int i = 0; i < files && !notes.empty(); ++i) {
        const auto& kind = kFileKinds[i % std::size(kFileKinds)];
        const std::string assetId = "fixture-asset-" + std::to_string(i + 1);
        const bool image = std::string_view(kind[0]) == "image";
        const bool local = !image && !sample.empty();
        std::filesystem::path copy;
        if (local) {
            // The second attachment, for example, becomes "fixture-asset-2.pdf" beside the sample.
            copy = sample.parent_path() / (assetId + "." + kind[2]);
            std::error_code ignored;
            // A link left by an earlier run would make create_hard_link throw. The error of the
            // removal can be ignored, because a name that is still taken makes the next call fail.
            std::filesystem::remove(copy, ignored);
            std::filesystem::create_hard_link(sample, copy);
        }
        // The values stand in a braced list, which is evaluated from left to right, so the note is
        // drawn before the display name on every compiler. Every sixth attachment has no display
        // name and draws no words. The byte size is made up, not that of the sample, and each
        // attachment is dated one minute before the previous one.
        s.customInsert(
            "INSERT INTO media_assets (asset_id, thought_id, media_type, display_name, status, "
            "local_path, mime_type, file_extension, byte_size, created_at, updated_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {assetId, notes[random() % notes.size()], kind[0],
             i % 6 == 5 ? db::SqlValue(nullptr) : db::SqlValue(phrase(random, 2)),
             local ? "local_only" : "missing",
             local ? db::SqlValue(copy.string()) : db::SqlValue(nullptr),
             kind[1] != nullptr ? db::SqlValue(kind[1]) : db::SqlValue(nullptr), kind[2],
             std::int64_t{1024 + i}, nowSeconds - i * 60, nowSeconds - i * 60},
            {{"media_assets"}});
    }
}

void fill(db::Session& s, HomeFixtureCounts counts, const std::filesystem::path& sample) {
    // The fixed seed repeats names, colours and links for the same counts; the times move, as they
    // count back from now.
    std::mt19937 random(20261217);
    const std::int64_t nowSeconds = DateTime::nowUtc().epochMicros / 1000000;
    std::vector<std::int64_t> folders;
    // Runs parallel to folders: depth[k] is the level of folders[k], with 0 for a top folder.
    std::vector<int> depth;
    for (int i = 0; i < counts.folders; ++i) {
        std::optional<std::int64_t> parent;
        int level = 0;
        // Folders 5, 10, 15 and so on look for a parent among the earlier ones, so no cycle can
        // arise. Levels run from 0 to 3; if the drawn parent is already at level 3, the folder
        // stays at the top.
        if (i % 5 == 4 && !folders.empty()) {
            const std::size_t at = random() % folders.size();
            if (depth[at] < 3) {
                parent = folders[at];
                level = depth[at] + 1;
            }
        }
        const std::int64_t id = s.customInsert(
            "INSERT INTO rivers (name, color_value, parent_river_id, show_in_home, created_at, "
            "updated_at) VALUES (?, ?, ?, 1, ?, ?)",
            {phrase(random, 2) + " " + std::to_string(i + 1),
             static_cast<std::int64_t>(0xFF000000u | (random() & 0xFFFFFFu)),
             parent ? db::SqlValue(*parent) : db::SqlValue(nullptr), nowSeconds, nowSeconds},
            {{"rivers"}});
        folders.push_back(id);
        depth.push_back(level);
    }
    // 63,072,000 seconds. With 500 notes they lie 126,144 seconds apart, about 35 hours, and the
    // newest is one such step before now. The product with i needs 64 bits.
    const std::int64_t span = 2LL * 365 * 24 * 3600;
    std::vector<std::int64_t> notes;
    for (int i = 0; i < counts.notes; ++i) {
        // Oldest first, so ids grow with the creation time.
        const std::int64_t created = nowSeconds - span + span * i / std::max(1, counts.notes);
        std::optional<std::int64_t> river;
        // Notes 0, 3, 6 and so on stay at Home; without folders they all do.
        if (!folders.empty() && i % 3 != 0) {
            river = folders[random() % folders.size()];
        }
        const std::string title = phrase(random, 3);
        const std::string body = phrase(random, 12) + ".\n" + phrase(random, 8) + ".";
        // The generated body has no markup, so it also serves as the plain text, and the title as
        // the preview. Every 97th note is pinned, starting with the first: 6 of 500.
        const std::int64_t note = s.customInsert(
            "INSERT INTO thoughts (title, body, body_format, body_plaintext, preview, created_at, "
            "updated_at, river_id, pinned_at) VALUES (?, ?, 'markdown', ?, ?, ?, ?, ?, ?)",
            {title, body, body, title, created, created,
             river ? db::SqlValue(*river) : db::SqlValue(nullptr),
             i % 97 == 0 ? db::SqlValue(created) : db::SqlValue(nullptr)},
            {{"thoughts"}});
        notes.push_back(note);
    }
    // Comes last so that asking for more or fewer files leaves the folders and notes drawn before
    // unchanged.
    fillFiles(s, counts.files, notes, nowSeconds, sample, random);
}

}  // namespace

void fillHomeFixture(db::AppDatabase& database, HomeFixtureCounts counts,
                     const std::filesystem::path& sample) {
    // The closure holds its own copies of the counts and the path, as it runs on the database's
    // worker.
    runUntilComplete(
        database.transaction([counts, sample](db::Session& s) { fill(s, counts, sample); }));
}

std::filesystem::path homeFixtureDatabaseFile(const std::filesystem::path& dataDir) {
    // Purely textual: "data/../x" becomes "x" under the working folder, links are not resolved,
    // and the folder need not exist yet.
    return std::filesystem::absolute(dataDir).lexically_normal() / kApplicationId /
           db::kDatabaseFileName;
}

std::filesystem::path writeHomeFixtureProfile(const std::filesystem::path& dataDir,
                                              HomeFixtureCounts counts) {
    // The file is opened by its path, not through the app's default place: that follows
    // XDG_DATA_HOME only when it is absolute (else the user's own profile) and moves a database
    // found in the documents folder into it.
    const std::filesystem::path file = homeFixtureDatabaseFile(dataDir);
    std::filesystem::create_directories(file.parent_path());
    // Stays empty when no files are wanted, which fillFiles takes to mean that there are no local
    // copies.
    std::filesystem::path sample;
    if (counts.files > 0) {
        // The app's media store: files directly inside it are the attachments' local copies.
        sample = file.parent_path() / "media_assets" / "fixture-sample.csv";
        std::filesystem::create_directories(sample.parent_path());
        // The temporary stream closes at the end of this statement, so the sample is written out
        // before links to it are made.
        std::ofstream(sample) << "item,count\nplan,3\nbudget,5\n";
    }
    db::AppDatabase database(file.string());
    db::installMigrationStrategy(database);
    fillHomeFixture(database, counts, sample);
    runUntilComplete(database.close());
    return file;
}

std::filesystem::path sharedHomeFixtureFile(HomeFixtureCounts counts) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "kestrova-bench-home";
    std::filesystem::create_directories(dir);
    // Changes the environment of the whole process, also when the file already exists. Call this
    // before other threads read the environment.
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    const std::filesystem::path file = dir / ("home-" + std::to_string(counts.notes) + ".sqlite");
    // A reused file keeps the times of its first build, so its newest notes grow older from run to
    // run.
    if (!std::filesystem::exists(file)) {
        db::AppDatabase database(file.string());
        db::installSchemaCreation(database);
        // No sample is passed, so attachments would be stored as "missing" without a local path.
        fillHomeFixture(database, counts);
        runUntilComplete(database.close());
    }
    return file;
}

}  // namespace kestrova::fixtures
