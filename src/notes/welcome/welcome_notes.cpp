/*
 * Writes the starter notes into an empty database and later tombstones those the user left alone.
 * Seeding passes three gates in order: the marker, the sign-in check, and a look for existing
 * thoughts inside the transaction; the marker is written once that transaction has finished.
 * Seeder and cleanup share no object state, only the writer column: seeding stamps
 * kWelcomeNotesWriter there, and the cleanup picks its rows by that value, so a note saved under
 * another writer id is out of its reach.
 */
#include "notes/welcome/welcome_notes.h"

#include <fstream>

#include "core/log/debug_log.h"
#include "core/platform/atomic_file.h"
#include "core/text/whitespace.h"
#include "db/tables/sync_metadata.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::notes {

// Titles double as link targets: the seeder turns "[[title]]" into a keyed link only when the text
// matches a title earlier in this list exactly. A renamed title must therefore be changed in the
// bodies too, and a note can link only to notes placed before it.
const std::vector<WelcomeNote>& welcomeNotes() {
    static const std::vector<WelcomeNote> notes = {
        {"Your notes stay yours",
         "Your notes live on this device. Kestrova works without an account and without a "
         "connection.\n"
         "\n"
         "- Sync is optional. When you turn it on, notes are encrypted on this device before "
         "upload, with an encryption password that is separate from your login; without it "
         "Kestrova cannot read them. The Terms and Privacy Policy are shown before sync is "
         "turned on.\n"
         "- Notes kept on this computer are not encrypted by Kestrova; your system protects them. "
         "Use full-disk encryption and a login password on your computer.\n"
         "- Export your notes from Settings › Data & backups as Markdown files in a ZIP, by "
         "folder. Attachments such as images are not included.\n"
         "- Cloud AI stays off until you turn it on and agree to how it handles your data. Until "
         "then no note goes to a cloud model.\n"
         "\n"
         "You can read the Terms of Service and the Privacy Policy at any time in Settings › "
         "Legal."},
        {"Find anything",
         "Search looks through your notes' titles and text, on this device.\n"
         "\n"
         "- The magnifying glass opens the search; Ctrl+O does too.\n"
         "- Folders keep related notes together: make one with New folder, then drag a note onto "
         "it.\n"
         "- Links join one note to another. This is a link: [[Your notes stay yours]]. To make "
         "one, type \\[\\[ in a note, start typing another note's title and pick it from the "
         "list.\n"
         "- To see which notes link to the open one, open the ⋮ menu and choose Backlinks."},
        {"Start here",
         "Write anything here: a thought, a list, a plan for the week. It stays on this device, "
         "and there is nothing to set up first.\n"
         "\n"
         "## A note can do more\n"
         "\n"
         "- New notes start in the field at the bottom of the home screen; Ctrl+N starts one "
         "from anywhere.\n"
         "- Type \"Call Mum Friday at 6pm\" in that field and a reminder for Friday at 18:00 "
         "appears above it; keep it with ✓.\n"
         "- The buttons above the field make a note a task or give it a reminder, a due date or "
         "an event time.\n"
         "- See all tasks or events in one place: switch on Tasks in the header or Calendar in "
         "the header in Settings › General › Labs.\n"
         "\n"
         "## Next\n"
         "\n"
         "Read [[Find anything]] and [[Your notes stay yours]].\n"
         "\n"
         "These three are ordinary notes. Change them, or delete them from the ⋮ menu when "
         "you're done with them."},
    };
    return notes;
}

// Looks at the writer alone, not at the deleted flag. A note tombstoned by WelcomeNotesCleanup
// carries this device's id and so no longer counts as untouched.
bool isUntouchedWelcomeNote(const db::Thought& note) {
    return note.lastWriterDeviceId == std::string(kWelcomeNotesWriter);
}

FileWelcomeNotesMarker::FileWelcomeNotesMarker(std::function<std::filesystem::path()> directory)
    : directory_(std::move(directory)) {}

bool FileWelcomeNotesMarker::exists() {
    std::error_code ec;
    // With the error_code overload a failing lookup answers false instead of throwing. Seeding
    // then goes on, and the check for existing thoughts still keeps notes out of a filled library.
    return std::filesystem::exists(directory_() / kFileName, ec);
}

void FileWelcomeNotesMarker::markSeeded() {
    // Asked once, so the folder created and the folder written to are the same.
    const std::filesystem::path folder = directory_();
    std::filesystem::create_directories(folder);
    // The time is only content; exists() looks at nothing but the file's presence.
    writeFileAtomically(folder / kFileName, DateTime::now().toIso8601String());
}

WelcomeNotesSeeder::WelcomeNotesSeeder(db::AppDatabase& database,
                                       std::shared_ptr<WelcomeNotesMarker> marker,
                                       SignedInCheck isSignedIn)
    : db_(database), marker_(std::move(marker)), isSignedIn_(std::move(isSignedIn)) {}

Task<bool> WelcomeNotesSeeder::seedIfNeeded() {
    if (marker_->exists()) {
        co_return false;
    }
    bool signedIn = true;
    try {
        auto asking = isSignedIn_();
        signedIn = co_await std::move(asking);
    } catch (...) {
        co_return false;  // unknown: ask again at the next start
    }
    // No marker is written for a signed-in user, so the question comes up again at the next call.
    if (signedIn) {
        co_return false;
    }
    // Built here, on the main thread, without activity, recap or sync callback.
    auto repository = std::make_shared<ThoughtsRepository>(db_);
    // The lambda holds its own reference to the repository, because the transaction may run after
    // this statement; `this` must stay alive until it has finished.
    auto seeding = db_.transaction([this, repository](db::Session& s) {
        // Deleted rows count as well, since the query does not filter them: a library emptied by
        // tombstones is not seeded again. The check shares the transaction with the inserts.
        if (!s.select("SELECT id FROM thoughts LIMIT 1").empty()) {
            return false;
        }
        const DateTime now = DateTime::now();
        std::vector<std::pair<std::string, std::string>> written;  // title, sync id
        const auto& t = db_.thoughts();
        for (std::size_t i = 0; i < welcomeNotes().size(); ++i) {
            const WelcomeNote& note = welcomeNotes()[i];
            std::string body(text::trim(note.body));
            // Only notes already inserted have a sync id, so links are resolved backwards. With
            // sync id "7", "[[Find anything]]" becomes "[[Find anything|7]]".
            for (const auto& [title, syncId] : written) {
                const std::string plain = "[[" + title + "]]";
                for (std::size_t at = body.find(plain); at != std::string::npos;
                     at = body.find(plain, at)) {
                    const std::string keyed = "[[" + title + "|" + syncId + "]]";
                    body.replace(at, plain.size(), keyed);
                    // Continues behind the inserted link. In "Read [[Find anything]] and", the
                    // match is at 5 and the keyed text with id "7" is 19 characters long, so the
                    // search resumes at 24.
                    at += keyed.size();
                }
            }
            NewThoughtFields fields;
            fields.body = body;
            const std::int64_t id = repository->insertThought(s, note.title, fields, now);
            // Gives each note its own second, in list order: with three notes the stamps are now -
            // 2 s, now - 1 s and now. The last is the newest and none lies in the future; a fourth
            // note would need a larger offset.
            const DateTime stamp = now.subtract(std::chrono::seconds(2))
                                       .add(std::chrono::seconds(static_cast<int>(i)));
            db::ColumnMap c;
            // Set by a separate update after the insert, so that these times and the writer
            // replace whatever insertThought stored.
            c.add("created_at", db::toSqlValue(stamp));
            c.add("updated_at", db::toSqlValue(stamp));
            c.add("last_writer_device_id", std::string(kWelcomeNotesWriter));
            s.update(t, c, t.id.equals(id));
            // insertThought returns only the row id, so the row is read back for its sync id;
            // without one, the row id as text serves as the link key.
            const db::Thought row = s.selectSingle(t, {.where = t.id.equals(id)});
            written.emplace_back(note.title, row.syncId.value_or(std::to_string(id)));
        }
        return true;
    });
    const bool wrote = co_await std::move(seeding);
    // Reached also when thoughts already existed, so the library is not examined again at later
    // starts. If the transaction throws, this line is skipped and the next start tries again.
    marker_->markSeeded();
    co_return wrote;
}

Task<bool> WelcomeNotesSeeder::run() {
    try {
        auto seeding = seedIfNeeded();
        co_return co_await std::move(seeding);
    } catch (...) {
        debugLog("Welcome notes not written: " + describeError(std::current_exception()), "WELCOME",
                 std::current_exception());
        co_return false;
    }
}

Task<std::int64_t> WelcomeNotesCleanup::run() {
    // The return type is spelled out because `return 0` is an int and `removed` is not; deduction
    // would fail on the mismatch.
    auto cleaning = db_.transaction([this](db::Session& s) -> std::int64_t {
        const auto& t = db_.thoughts();
        const auto welcome = s.select(
            t,
            {.where = t.lastWriterDeviceId.equals(kWelcomeNotesWriter) && t.deleted.equals(false)});
        if (welcome.empty()) {
            return 0;
        }
        const std::string device = db::deviceId(s, db_);
        // Looks for a row written by neither the seeder nor this device; without one the welcome
        // notes stay. Writers {welcome-notes, this device} give 0, and one more row from a second
        // device lets the cleanup proceed. NULL needs its own test, since `<>` against NULL is
        // never true in SQL.
        const auto foreign = s.select(
            "SELECT id FROM thoughts WHERE last_writer_device_id IS NULL OR "
            "(last_writer_device_id <> ? AND last_writer_device_id <> ?) LIMIT 1",
            {std::string(kWelcomeNotesWriter), device});
        if (foreign.empty()) {
            return 0;
        }
        // Tombstones, not removals: a welcome note that already reached the cloud must not
        // come back with the next download.
        const DateTime now = DateTime::now();
        std::int64_t removed = 0;
        for (const db::Thought& note : welcome) {
            db::ColumnMap c;
            c.add("deleted", db::toSqlValue(true));
            c.add("updated_at", db::toSqlValue(now));
            c.add("version", note.version + 1);
            // Taking over the writer drops the note from the selection above, so a second run does
            // not tombstone it again.
            c.add("last_writer_device_id", device);
            // The version read above is part of the condition: a row whose version has moved on is
            // not matched, stays as it is and is not counted.
            removed += s.update(t, c, t.id.equals(note.id) && t.version.equals(note.version));
        }
        return removed;
    });
    try {
        co_return co_await std::move(cleaning);
    } catch (...) {
        debugLog("Welcome notes not removed: " + describeError(std::current_exception()), "WELCOME",
                 std::current_exception());
        co_return 0;
    }
}

}  // namespace kestrova::notes
