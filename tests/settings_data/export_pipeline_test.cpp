// The export's work ahead of the ZIP encoder: each entry deflated with a window fitted to its
// size (read back by plain zlib), and the notes prepared on several threads while the rows are
// read (order, names and contents as one thread would give them, failures passed on).
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <stdexcept>
#include <string>

#include "features/settings_screen/data_hub/services/export_deflate.h"
#include "features/settings_screen/data_hub/services/export_markdown.h"
#include "features/settings_screen/data_hub/services/export_note_pipeline.h"
#include "features/settings_screen/data_hub/services/notes_export_service.h"
#include "settings_data_test_support.h"

namespace kestrova::settings_data {
namespace {

using namespace testing;

std::string inflateRaw(const std::string& deflated, std::size_t size) {
    std::string out(size, '\0');
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    z.avail_in = static_cast<uInt>(deflated.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

// Sizes on both sides of where the window and the symbol buffer change size.
TEST(ExportDeflate, RoundTripsOnBothSidesOfEveryTableSize) {
    for (const std::size_t size : {0u, 1u, 249u, 250u, 251u, 511u, 512u, 513u, 762u, 4096u, 4097u,
                                   32768u, 32769u, 300000u}) {
        std::string text;
        for (std::size_t i = 0; text.size() < size; ++i) {
            text += "line " + std::to_string(i % 97) + " of the note, Grüße\n";
        }
        text.resize(size);
        const DeflatedBytes d = deflateExportBytes(text);
        ASSERT_TRUE(d.ok) << size;
        EXPECT_EQ(d.crc, crc32(0, reinterpret_cast<const Bytef*>(text.data()),
                               static_cast<uInt>(text.size())))
            << size;
        EXPECT_EQ(inflateRaw(d.data, size + 1), text) << size;
        if (size >= 4096) {
            EXPECT_LT(d.data.size(), size / 4) << "repeats are found across the whole text";
        }
    }
}

db::Thought row(std::int64_t id) {
    db::Thought t;
    t.id = id;
    return t;
}

TEST(ExportNotePipeline, GivesEveryNoteInPushOrderAcrossBatches) {
    ExportNotePipeline pipeline(
        [](db::Thought&& note) {
            PreparedExportNote out;
            out.baseName = std::to_string(note.id);
            return out;
        },
        3);
    for (int i = 0; i < 1000; ++i) {
        pipeline.push(row(i));
    }
    const auto prepared = pipeline.finish();
    ASSERT_EQ(prepared.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(prepared[static_cast<std::size_t>(i)].baseName, std::to_string(i));
    }
}

TEST(ExportNotePipeline, AFailingNoteFailsTheFinishAndDroppingItDoesNotHang) {
    ExportNotePipeline failing(
        [](db::Thought&& note) -> PreparedExportNote {
            if (note.id == 130) {
                throw std::runtime_error("bad note");
            }
            return {};
        },
        2);
    for (int i = 0; i < 200; ++i) {
        failing.push(row(i));
    }
    EXPECT_THROW(failing.finish(), std::runtime_error);

    // Left without finishing (a failed read): the threads stop and join.
    ExportNotePipeline dropped([](db::Thought&&) { return PreparedExportNote{}; }, 2);
    for (int i = 0; i < 500; ++i) {
        dropped.push(row(i));
    }
}

// More notes than one hand-over holds, in folders and Home, with repeated titles: the archive
// reads as if one thread had built it, entry by entry, in the order its query gives the rows
// (the query asks for none, so the expected names follow the same query).
TEST(NotesExportPipeline, ManyNotesKeepTheirOrderNamesAndTexts) {
    auto db = openTestDatabase();
    const auto a = addRiver(*db, "A");
    const auto b = addRiver(*db, "B");
    std::map<std::int64_t, int> indexOf;
    for (int i = 0; i < 300; ++i) {
        const std::string title = i % 2 ? "Same" : "Note " + std::to_string(i);
        const int where = i % 3;
        indexOf[addNote(*db, {.title = title,
                              .body = "body " + std::to_string(i),
                              .river = where == 0   ? std::nullopt
                                       : where == 1 ? std::optional(a)
                                                    : std::optional(b)})] = i;
    }
    std::vector<std::string> home;
    std::vector<std::string> inA;
    std::vector<std::string> inB;
    std::string firstHomeBody;
    for (const auto& row : wait(db->customSelect(exportNotesSql(false)))) {
        const int i = indexOf.at(row.read<std::int64_t>("id"));
        const int where = i % 3;
        auto& list = where == 0 ? home : where == 1 ? inA : inB;
        const std::string folder = where == 0 ? "Home" : where == 1 ? "A" : "B";
        const auto same = std::count_if(list.begin(), list.end(), [](const std::string& n) {
            return n.find("/Same") != std::string::npos;
        });
        const std::string name = i % 2 ? (same == 0 ? "Same" : "Same-" + std::to_string(same + 1))
                                       : "Note-" + std::to_string(i);
        if (where == 0 && home.empty()) {
            // Which note comes first depends on the stored times: either title can be first.
            const std::string title = i % 2 ? "Same" : "Note " + std::to_string(i);
            firstHomeBody = "# " + title + "\n\nbody " + std::to_string(i) + "\n\n";
        }
        list.push_back(folder + "/" + name + ".md");
    }
    std::vector<std::string> expected;
    expected.insert(expected.end(), home.begin(), home.end());
    expected.insert(expected.end(), inA.begin(), inA.end());
    expected.insert(expected.end(), inB.begin(), inB.end());
    expected.push_back("README.md");

    NotesExportService service(*db);
    const auto built =
        wait(service.buildExportArchive({.includeMetadata = false, .includeNameIds = false}));
    const auto entries = readZip(encodeExportZip(built.archive, DateTime::now()));
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i]);
        EXPECT_EQ(entries[i].bytes, built.archive.entries()[i].bytes) << entries[i].name;
    }
    EXPECT_EQ(entries[0].bytes, firstHomeBody);
    EXPECT_EQ(built.noteCount, 300u);
}

}  // namespace
}  // namespace kestrova::settings_data
