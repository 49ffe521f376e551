// The notes export over a fixture database, read back with libzip: entry names and order, the
// README lines, modes and times, sensitive notes in or out, and how the archive reaches the
// place the user chose.
#include "features/settings_screen/data_hub/services/notes_export_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/platform/atomic_file.h"
#include "db/query/row_cursor.h"
#include "db/tables/thought_visibility.h"
#include "features/settings_screen/data_hub/services/export_markdown.h"
#include "settings_data_test_support.h"
#include "support/temp_dir.h"

namespace kestrova::settings_data {
namespace {

using namespace testing;

// Injected as the service's clock and passed to the ZIP writer, so the README's date, the
// suggested file name and the entry times can be compared with fixed values.
const DateTime kExportTime = DateTime::localFrom(2026, 3, 4, 5, 6, 7);

std::vector<std::string> names(const std::vector<ZipEntryInfo>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) {
        out.push_back(e.name);
    }
    return out;
}

// getline drops the line ends, and a final newline adds no empty element. So back() is the last
// line of text, and tests that care about the ending look at the raw bytes instead.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

// Bit 11 of the central directory records whose name is not plain ASCII: the name is UTF-8
// (plain ASCII reads the same either way). Counts the records so flagged.
int utf8FlaggedNames(const std::string& zip) {
    std::size_t at = 0;
    int flagged = 0;
    // Each central directory record starts with this signature. Counted from there, the flags are
    // at offset 8, the name's length at 28 and the name itself at 46.
    while ((at = zip.find("PK\x01\x02", at)) != std::string::npos) {
        // The fields are little-endian. Each byte goes through uint8_t first, because a signed
        // char of 0x80 or more would otherwise spread its sign over the higher bits.
        const auto flags =
            static_cast<std::uint8_t>(zip[at + 8]) | (static_cast<std::uint8_t>(zip[at + 9]) << 8);
        const auto nameLength = static_cast<std::uint8_t>(zip[at + 28]) |
                                (static_cast<std::uint8_t>(zip[at + 29]) << 8);
        const std::string name = zip.substr(at + 46, nameLength);
        const bool ascii =
            std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; });
        if (!ascii) {
            // A non-ASCII name without the flag subtracts 100 instead of adding nothing, so a miss
            // shows up as a negative result and not just as a count that is one too low.
            flagged += (flags & 0x0800) != 0 ? 1 : -100;
        }
        // Steps past the signature just found; without it the search would find the same record
        // forever.
        at += 4;
    }
    return flagged;
}

// The tests rely on the order in which SetUp writes its rows. In a fresh database the notes get
// the ids 1 to 10, and later tests name some of them directly: "Flagged-9.md", "[[Plan|1]]" and
// "[[Hidden|8]]". New fixture notes therefore belong at the end.
class NotesExport : public ::testing::Test {
  protected:
    void SetUp() override {
        db_ = openTestDatabase();
        const auto work = addRiver(*db_, "Work");
        const auto clients = addRiver(*db_, "Clients", work);
        // A deleted folder that still has a note, "Orphan". The note must not vanish with it and
        // is expected under Home/.
        const auto gone = addRiver(*db_, "Gone", std::nullopt, false, true);
        const auto secret = addRiver(*db_, "Secret", std::nullopt, true);
        // Not marked sensitive itself: it is hidden only because its parent is, so its note tests
        // that the flag is inherited down the tree.
        const auto inner = addRiver(*db_, "Inner", secret);
        addRiver(*db_, "Empty");
        addRiver(*db_, "Home");
        // A name without any character fit for a path. The folder holds no notes, so it shows only
        // in the README's folder count.
        addRiver(*db_, "???");
        // Three titles that collide when case is ignored. They become Plan.md, Plan-2.md and
        // plan-3.md, so they don't overwrite each other where file names ignore case.
        addNote(*db_, {.title = "Plan", .body = "first"});
        addNote(*db_, {.title = "Plan", .body = "second"});
        addNote(*db_, {.title = "plan", .body = "third"});
        addNote(*db_, {.title = "Q1: costs, plan", .body = "q", .river = work});
        addNote(*db_, {.title = "Grüße", .body = "g", .river = work});
        addNote(*db_, {.title = "Deal", .body = "d", .river = clients, .archived = true});
        addNote(*db_, {.title = "Orphan", .body = "o", .river = gone});
        addNote(*db_, {.title = "Hidden", .body = "h", .river = inner});
        addNote(*db_, {.title = "Flagged", .body = "f", .sensitive = true});
        addNote(*db_, {.title = "Trash", .body = "t", .deleted = true});
    }

    BuiltExport build(bool sensitive, bool ids = false) {
        // The bool parameter does not get in the way of the namespace of the same name below: a
        // name before "::" is looked up among namespaces and types only.
        NotesExportService service(*db_, [] { return kExportTime; });
        return wait(
            service.buildExportArchive({.access = sensitive ? sensitive::SensitiveAccess::shown()
                                                            : sensitive::SensitiveAccess::hidden(),
                                        .includeMetadata = true,
                                        .includeNameIds = ids}));
    }

    std::unique_ptr<db::AppDatabase> db_;
};

TEST_F(NotesExport, ArchiveLayoutNamesAndReadmeWithSensitiveHidden) {
    const auto built = build(false);
    const std::string zip = encodeExportZip(built.archive, kExportTime);
    const auto entries = readZip(zip);
    // Ten notes less Hidden, Flagged and Trash leave seven. Within a folder they keep the order in
    // which they were added, a folder's own notes come before its subfolder's, and the README
    // closes the archive, which is why entries.back() is used for it below.
    EXPECT_EQ(names(entries),
              (std::vector<std::string>{"Home/Plan.md", "Home/Plan-2.md", "Home/plan-3.md",
                                        "Home/Orphan.md", "Work/Q1-costs-plan.md", "Work/Grüße.md",
                                        "Work/Clients/Deal.md", "README.md"}));
    EXPECT_EQ(built.noteCount, 7u);
    // Only "Work/Grüße.md" has a name outside ASCII.
    EXPECT_EQ(utf8FlaggedNames(zip), 1);
    for (const auto& e : entries) {
        EXPECT_NE(e.name.back(), '/') << "no directory entries";
        EXPECT_EQ(e.method, ZIP_CM_DEFLATE) << e.name;
        EXPECT_EQ(e.opsys, ZIP_OPSYS_UNIX) << e.name;
        // The file type bits for a regular file plus rw-r--r--, so that unpacking on Unix gives
        // files their owner can write and others can read.
        EXPECT_EQ(e.mode, 0100644u) << e.name;
        // DOS times have two-second steps.
        EXPECT_NEAR(static_cast<double>(e.mtime), kExportTime.epochMicros / 1e6, 2.0) << e.name;
    }
    const auto readme = lines(entries.back().bytes);
    EXPECT_EQ(readme[0], "# Kestrova notes export");
    EXPECT_EQ(readme[2], "Exported: 2026-03-04 05:06:07");
    // The README is checked by line position, so a line added to it moves the indexes below. Of
    // the fixture's eight folders the count leaves out the deleted one, the sensitive one and the
    // one inside it, which makes five.
    EXPECT_EQ(readme[4], "- Notes: 7");
    // Work, Clients, Empty, Home and "???": folders without notes count too.
    EXPECT_EQ(readme[5], "- Folders: 5");
    EXPECT_EQ(readme[10], "aren't in a folder are in Home/. Archived notes are included.");
    EXPECT_EQ(readme[11], "");
    EXPECT_EQ(readme[12], "## What it leaves out");
    EXPECT_EQ(readme[20],
              "- Sensitive notes and folders. To include them, show sensitive notes, then tick "
              "\"Include sensitive notes\" when you export.");
    EXPECT_EQ(readme.back(), std::string("Exported from Kestrova - ") + kExportSiteAddress);
    // Together these two ask for exactly one newline at the end.
    EXPECT_TRUE(entries.back().bytes.ends_with("\n"));
    EXPECT_FALSE(entries.back().bytes.ends_with("\n\n"));

    // The title is in the header and heads the text, not only in the file's name.
    const auto deal = lines(entries[6].bytes);
    EXPECT_EQ(deal[0], "---");
    // The two spaces at the end are Markdown's hard line break and keep each field on its own
    // line. The last field has none, as nothing follows it in the paragraph.
    EXPECT_EQ(deal[1], "Title: Deal  ");
    // The header gives the folder's own name, not its path: this note lies in Work/Clients.
    EXPECT_EQ(deal[4], "Folder: Clients  ");
    EXPECT_EQ(deal[5], "Status: Archived");
    // The empty line is needed: "---" directly below text would turn that text into a heading in
    // Markdown instead of drawing a rule.
    EXPECT_EQ(deal[6], "");
    EXPECT_EQ(deal[7], "---");
    EXPECT_EQ(deal[9], "# Deal");
    EXPECT_EQ(deal[11], "d");
    EXPECT_EQ(lines(entries[3].bytes)[4], "Folder: Home  ");
}

TEST_F(NotesExport, SensitiveIncludedAddsTheirFoldersAndTheWarning) {
    // The second argument asks for ids in the names, so each file name ends in its note's row id
    // instead of a number that settles collisions.
    const auto built = build(true, true);
    const auto entries = readZip(encodeExportZip(built.archive, kExportTime));
    const auto all = names(entries);
    // Hidden and Flagged join the seven; the deleted note stays out even with sensitive notes
    // shown.
    EXPECT_EQ(built.noteCount, 9u);
    EXPECT_NE(std::find(all.begin(), all.end(), "Secret/Inner/Hidden-" + std::to_string(8) + ".md"),
              all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "Home/Flagged-9.md"), all.end());
    const auto readme = entries.back().bytes;
    // The README trades one text for the other: the warning appears, and the line listing
    // sensitive notes among what is left out goes.
    EXPECT_NE(readme.find("This export includes sensitive notes and folders."), std::string::npos);
    EXPECT_EQ(readme.find("- Sensitive notes and folders."), std::string::npos);
}

// The export's own read takes the notes no insight holds straight from their row; over insight
// chains (a deleted, sensitive, missing or sensitively filed insight) and plain notes it still
// reads exactly the notes the shared visibility rule shows.
TEST_F(NotesExport, ReadsTheNotesTheSharedVisibilityRuleShows) {
    const auto secret = addRiver(*db_, "Vault", std::nullopt, true);
    const auto plainInsight = addNote(*db_, {.title = "Insight", .body = "b"});
    const auto deletedInsight =
        addNote(*db_, {.title = "Gone insight", .body = "b", .deleted = true});
    const auto sensitiveInsight =
        addNote(*db_, {.title = "Quiet insight", .body = "b", .sensitive = true});
    const auto filedInsight =
        addNote(*db_, {.title = "Filed insight", .body = "b", .river = secret});
    const auto chained = addNote(*db_, {.title = "Two up", .body = "b"});
    // addNote cannot set insight_id, so the link is written afterwards. The values follow the
    // order of the placeholders, insight before note.
    auto holdBy = [&](std::int64_t note, std::int64_t insight) {
        wait(db_->run([&](db::Session& s) {
            s.runUpdate("UPDATE thoughts SET insight_id = ? WHERE id = ?", {insight, note});
            return 0;
        }));
    };
    holdBy(chained, sensitiveInsight);
    // One source note for each kind of insight. 9999 is an id that no note in this small database
    // has, which gives the missing insight. The body carries the insight's id to tell the equally
    // titled sources apart.
    for (const auto insight :
         {plainInsight, deletedInsight, sensitiveInsight, filedInsight, std::int64_t{9999}}) {
        holdBy(addNote(*db_, {.title = "Source", .body = std::to_string(insight)}), insight);
    }
    // Takes the first value of each row as the id, so a query passed here has to select the id
    // first. Sorting removes the export's own order from the comparison, while a note read twice
    // would still show as a difference.
    auto idsOf = [&](const std::string& sql) {
        return wait(db_->run([sql](db::Session& s) {
            std::vector<std::int64_t> ids;
            db::RowQuery query(s, sql);
            while (auto row = query.next()) {
                ids.push_back(row->required<std::int64_t>());
            }
            std::sort(ids.begin(), ids.end());
            return ids;
        }));
    };
    for (const bool sensitive : {false, true}) {
        // Archived and source notes are asked for explicitly, since the export holds both.
        const auto shared =
            idsOf("SELECT t.id FROM thoughts t WHERE t.deleted = 0 AND " +
                  db::visibleThoughtsSqlFilter(sensitive,
                                               {.includeArchived = true, .includeSources = true}));
        EXPECT_EQ(idsOf(exportNotesSql(sensitive)), shared) << "sensitive " << sensitive;
        // The query alone could agree while the building of the archive drops or repeats a note,
        // so the finished count is compared as well.
        EXPECT_EQ(build(sensitive).noteCount, shared.size());
    }
}

TEST_F(NotesExport, EmptyLibraryHoldsOnlyTheReadme) {
    // A database of its own, because SetUp has already filled db_.
    auto empty = openTestDatabase();
    NotesExportService service(*empty, [] { return kExportTime; });
    const auto built = wait(service.buildExportArchive({}));
    const auto entries = readZip(encodeExportZip(built.archive, kExportTime));
    ASSERT_EQ(names(entries), std::vector<std::string>{"README.md"});
    EXPECT_EQ(lines(entries[0].bytes)[4], "- Notes: 0");
}

TEST_F(NotesExport, SavesAtomicallyWhereChosenAndKeepsTheFile) {
    kestrova::testing::TempDir dir;
    const auto target = dir.path() / "mine.zip";
    NotesExportService service(*db_, [] { return kExportTime; });
    std::string suggested;
    // The callback stands in for the save dialog: it gets the suggested name and returns the
    // chosen path, or nullopt for a cancel. It is a coroutine that reads its captures through the
    // lambda object, which lives until the end of this statement, so wait has to finish within the
    // same statement.
    const auto count =
        wait(service.exportNotes({}, [&](std::string name) -> Task<std::optional<std::string>> {
            suggested = name;
            co_return target.string();
        }));
    // Default options leave sensitive notes out, hence seven. The archive below has eight entries,
    // since the README is not counted as a note.
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(suggested, "kestrova-notes-2026-03-04-050607.zip");
    const auto bytes = readFileIfExists(target);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(readZip(*bytes).size(), 8u);
    // Nothing but the archive: no temporary file left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(NotesExport, CancelledOrFailedSaveLeavesTheDiskAsItWas) {
    kestrova::testing::TempDir dir;
    NotesExportService service(*db_, [] { return kExportTime; });
    try {
        wait(service.exportNotes(
            {}, [](std::string) -> Task<std::optional<std::string>> { co_return std::nullopt; }));
        // Reached only when exportNotes returns normally. A cancel has to arrive as its own
        // exception type, so that the caller can tell it from a failure.
        ADD_FAILURE() << "a cancelled dialog must not count as success";
    } catch (const ExportCancelled& e) {
        EXPECT_STREQ(e.what(), "Export cancelled");
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    // The parent folder does not exist. The export has to fail without creating it, which the
    // second emptiness check confirms.
    const auto missing = (dir.path() / "no-such-folder" / "x.zip").string();
    EXPECT_ANY_THROW(wait(service.exportNotes(
        {}, [missing](std::string) -> Task<std::optional<std::string>> { co_return missing; })));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(NoteExportMarkdown, TaskEventAndReminderSectionsAndEmptyNotes) {
    db::Thought note;
    note.status = "open";
    // A status alone writes nothing, because it belongs to tasks and this note is not marked as
    // one.
    EXPECT_EQ(noteExportMarkdown(note, "Home", false), "");
    // The spaces around the context are trimmed when it is finally written: " call " becomes
    // "call" below.
    note.reminderContext = " call ";
    EXPECT_EQ(noteExportMarkdown(note, "Home", false), "") << "a context alone says nothing";
    note.isTask = true;
    EXPECT_EQ(noteExportMarkdown(note, "Home", false), "## Task\n\n- **Status**: open\n\n");
    // A note that only reminds, or an event, is no task: no status, and its own heading.
    note.isTask = false;
    note.reminderAt = DateTime::localFrom(2026, 1, 2, 3, 4, 5);
    EXPECT_EQ(
        noteExportMarkdown(note, "Home", false),
        "## Reminder\n\n- **Reminder**: 2026-01-02 03:04:05\n- **Reminder context**: call\n\n");
    // A start date alone makes the section an event.
    db::Thought event;
    event.startDate = DateTime::localFrom(2026, 1, 2, 9, 0, 0);
    EXPECT_EQ(noteExportMarkdown(event, "Home", false),
              "## Event\n\n- **Start**: 2026-01-02 09:00:00\n\n");
    // A due date makes the note a task even with isTask false: the heading changes, the status
    // returns, and the reminder moves in as further lines of the same section.
    note.dueDate = DateTime::localFrom(2026, 1, 1, 23, 0, 0);
    EXPECT_EQ(noteExportMarkdown(note, "Home", false),
              "## Task\n\n- **Status**: open\n- **Due**: 2026-01-01 23:00:00\n"
              "- **Reminder**: 2026-01-02 03:04:05\n- **Reminder context**: call\n\n");
    db::Thought doc;
    doc.bodyFormat = "superdoc";
    // In this format the text comes from the JSON's insert operations, and the newline that ends
    // the last one is dropped. Once the format says markdown, the JSON is ignored and the empty
    // body counts.
    doc.bodyJson = R"({"ops":[{"insert":"Hello\n"}]})";
    EXPECT_EQ(noteExportBody(doc), "Hello");
    doc.bodyFormat = "markdown";
    EXPECT_EQ(noteExportBody(doc), "");
}

TEST(NoteExportMarkdown, TitleHeadsTheTextOnceAndChecklistsStayOneList) {
    db::Thought note;
    note.title = "Groceries";
    // Empty lines between checklist items split the list and are removed, but the one before "Then
    // cook." stays. The same pattern inside the code fence has to survive, since there it is
    // content.
    note.body =
        "- [ ] milk\n\n- [x] eggs\n\n\n- [ ] bread\n\nThen cook.\n\n```\n- [ ] a\n\n- [ ] b\n```";
    EXPECT_EQ(noteExportMarkdown(note, "Home", false),
              "# Groceries\n\n- [ ] milk\n- [x] eggs\n- [ ] bread\n\nThen cook.\n\n```\n- [ ] "
              "a\n\n- [ ] b\n```\n\n");
    // The body already starts with the title, so no heading is added. This holds for a plain first
    // line and, below, for one that is a heading of another level.
    note.body = "Groceries\nmilk";
    EXPECT_EQ(noteExportMarkdown(note, "Home", false), "Groceries\nmilk\n\n");
    note.body = "## Groceries\nmilk";
    EXPECT_EQ(noteExportMarkdown(note, "Home", false), "## Groceries\nmilk\n\n");
}

// Debian's cmark, the CommonMark reference reader, as HTML; empty when it cannot run.
std::string commonMarkHtml(const std::string& markdown) {
    const kestrova::testing::TempDir dir;
    const auto file = dir.path() / "note.md";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before cmark opens it.
    std::ofstream(file) << markdown;
    const std::string command = "cmark '" + file.string() + "' 2>/dev/null";
    std::string html;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            html.append(buffer, n);
        }
        // A shell that does not find the command also ends with a nonzero status. Clearing the
        // output makes that case look the same as a failed run, and the caller reports it.
        if (pclose(pipe) != 0) {
            html.clear();
        }
    }
    return html;
}

// What other Markdown programs make of an exported note: the header is no heading, a bullet after
// a checklist is a list of its own and literal brackets read as brackets.
TEST(NoteExportMarkdown, OtherMarkdownReadersShowTheFileAsWritten) {
    db::Thought note;
    note.title = "Shopping [draft]";
    note.createdAt = DateTime::localFrom(2026, 1, 2, 3, 4, 5);
    note.updatedAt = note.createdAt;
    note.archived = true;
    note.archivedAt = note.createdAt;
    // As the editor stores it: a bullet one level past the checklist beside it, brackets that
    // could form a link as character references, also in code.
    note.body =
        "- [ ] milk\n- [x] eggs\n\n  * butter\n  * jam\n    * plum\n\nSee &#91;1&#93;(x) and "
        "`&#91;&#91;a&#93;&#93;`, not \\&#91;.\n\n```\n&#91;kept&#93;\n```";
    const std::string file = noteExportMarkdown(note, "Home", true);
    // Each place needs its own treatment. In running text the references become escaped brackets,
    // so "[1](x)" does not turn into a link. In inline code they become bare brackets, as a
    // backslash would be shown there. An already escaped "\&#91;" is literal text and stays as it
    // is.
    EXPECT_NE(file.find("See \\[1\\](x) and `[[a]]`, not \\&#91;."), std::string::npos) << file;
    EXPECT_EQ(file.find("&#91;1"), std::string::npos) << file;
    const std::string html = commonMarkHtml(file);
    ASSERT_FALSE(html.empty()) << "cmark is not installed (scripts/install-deps installs it)";
    // An <h2> would mean that the header's text had merged with the "---" below it.
    EXPECT_EQ(html.find("<h2>"), std::string::npos) << html;
    EXPECT_NE(html.find("<hr />\n<p>Title: Shopping [draft]<br />\nCreated: 2026-01-02 03:04:05"
                        "<br />"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("Archived: 2026-01-02 03:04:05</p>\n<hr />"), std::string::npos) << html;
    // In the note "* butter" is indented by two, which would nest it under "eggs". The expected
    // HTML has it in a list of its own at the top level, while "plum" is still nested under "jam".
    EXPECT_NE(html.find("<li>[x] eggs</li>\n</ul>\n<ul>\n<li>butter</li>\n<li>jam\n<ul>\n"
                        "<li>plum</li>\n</ul>\n</li>\n</ul>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<p>See [1](x) and <code>[[a]]</code>, not &amp;#91;.</p>"),
              std::string::npos)
        << html;
    // The fence's content is untouched: the references come out literally, with only their
    // ampersands escaped for HTML.
    EXPECT_NE(html.find("<pre><code>&amp;#91;kept&amp;#93;\n</code></pre>"), std::string::npos)
        << html;
}

// Links between notes open the linked file in any Markdown program; a link to a note the export
// leaves out keeps only its name.
TEST_F(NotesExport, LinksBetweenNotesPointAtTheirFiles) {
    addNote(
        *db_,
        {.title = "Groceries", .body = "milk", .syncId = "ccba9988-0000-4000-8000-000000000001"});
    // SetUp keeps the folder ids to itself, so this one is looked up by name.
    const auto clients = wait(db_->customSelect("SELECT id FROM rivers WHERE name = 'Clients'"));
    // The links cover each way to name a note: by sync id, by row id (1 is the first "Plan") and
    // by the id of a note the export leaves out. The unclosed "[[broken" is no link and must come
    // through unchanged.
    addNote(*db_, {.title = "Menu",
                   .body = "Buy [[Groceries|ccba9988-0000-4000-8000-000000000001]], see "
                           "[[Plan|1]] and [[Hidden|8]].\n`x` [[broken",
                   .river = clients.at(0).read<std::int64_t>("id")});
    const auto entries = readZip(encodeExportZip(build(false).archive, kExportTime));
    const auto menu = std::find_if(entries.begin(), entries.end(),
                                   [](const auto& e) { return e.name == "Work/Clients/Menu.md"; });
    ASSERT_NE(menu, entries.end());
    // Paths are relative to the linking file. Menu.md lies two folders deep, so both links climb
    // two levels before they enter Home/.
    EXPECT_NE(menu->bytes.find("Buy [Groceries](../../Home/Groceries.md), see "
                               "[Plan](../../Home/Plan.md) and Hidden.\n`x` [[broken"),
              std::string::npos)
        << menu->bytes;
}

TEST(ExportFolderPath, WalksUpThroughSelectedFoldersAndStopsOnCycles) {
    std::map<std::int64_t, db::River> selected;
    // The parents form a ring: 2 leads to 1, 1 to 3 and 3 back to 2. From Clients the walk
    // collects Clients, Work and folder 3, then meets 2 again and stops. "::" leaves nothing
    // usable for a name, so that folder is called after its id, "Folder-3".
    selected[1] = db::River{.id = 1, .name = "Work", .parentRiverId = 3};
    selected[2] = db::River{.id = 2, .name = "Clients", .parentRiverId = 1};
    selected[3] = db::River{.id = 3, .name = "::", .parentRiverId = 2};
    EXPECT_EQ(exportFolderPath(selected[2], selected), "Folder-3/Work/Clients");
    selected[3].parentRiverId = 99;  // parent not exported: the walk ends there
    EXPECT_EQ(exportFolderPath(selected[2], selected), "Folder-3/Work/Clients");
}

// The entries are deflated ahead of libzip, on several threads: what comes back must be every
// entry's bytes exactly (libzip checks each CRC as it reads), in order, and compressed.
TEST(ExportArchiveEncoding, DeflatedAheadReadsBackByteForByte) {
    ExportArchive archive;
    std::string large;
    // Grows to just over one mebibyte of text with multi-byte characters, repetitive enough to
    // compress well.
    for (int i = 0; large.size() < (1u << 20); ++i) {
        large += "Zeile " + std::to_string(i) + ": Grüße, 東京, a line that repeats itself.\n";
    }
    std::string binaryish;
    for (int i = 0; i < 4096; ++i) {
        // 131 is odd, so any 256 steps in a row give each byte value once, zero bytes included.
        // 4096 steps go through them all 16 times.
        binaryish.push_back(static_cast<char>((i * 131) % 256));
    }
    archive.add("Home/empty.md", "");
    archive.add("Home/large.md", large);
    archive.add("Home/bytes.md", binaryish);
    // Lengths 0 to 39 add many tiny entries next to the large one, so pieces finished out of order
    // would show up as swapped names or contents.
    for (int i = 0; i < 40; ++i) {
        archive.add("Many/n" + std::to_string(i) + ".md",
                    std::string(static_cast<std::size_t>(i), 'x'));
    }
    const std::string zip = encodeExportZip(archive, kExportTime);
    // The whole archive has to stay below a quarter of its largest entry, which stored,
    // uncompressed data could not do.
    EXPECT_LT(zip.size(), large.size() / 4);
    const auto entries = readZip(zip);
    // Fatal on purpose: the loop uses one index for both lists.
    ASSERT_EQ(entries.size(), archive.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, archive.entries()[i].name);
        EXPECT_EQ(entries[i].bytes, archive.entries()[i].bytes) << entries[i].name;
        EXPECT_EQ(entries[i].method, ZIP_CM_DEFLATE) << entries[i].name;
    }
}

}  // namespace
}  // namespace kestrova::settings_data
