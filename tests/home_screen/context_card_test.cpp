// The context card's connections (backlinks and linked notes), the link targets of a body, the
// offline naming of web links, and the label lists of tabs and recently opened notes.
#include "features/home_screen/providers/context_card_data.h"

#include <gtest/gtest.h>

#include "notes/logic/note_links.h"
#include "notes/logic/thought_link_preview.h"
#include "notes/notes_test_support.h"
#include "notes/providers/thought_labels.h"
#include "notes/repositories/thought_activity_repository.h"

namespace kestrova::notes {
namespace {

using testing::openTestDatabase;
using testing::wait;

// Keeps the order it is given. Tests that care only about membership sort the result themselves.
std::vector<std::int64_t> idsOf(const std::vector<db::Thought>& notes) {
    std::vector<std::int64_t> ids;
    for (const auto& n : notes) {
        ids.push_back(n.id);
    }
    return ids;
}

TEST(NoteLinkTargets, OrderRepeatsAndForms) {
    // The second link repeats key 7 and is dropped, and [[no bar]] carries no key. The key in [[B|
    // s%20x ]] is trimmed but not decoded, while an address is decoded, so a%20b gives "a b". The
    // broken escape %zz stays as written.
    const std::string body =
        "[[A|7]] then [Seven](kestrova://thought/7) and [[no bar]] and "
        "[[B| s%20x ]] and kestrova://thought/a%20b) and kestrova://thought/%zz";
    const std::string json =
        R"({"ops":[{"insert":"x","attributes":{"link":"kestrova://thought/9"}}]})";
    // The texts are read in the order given, so the 9 from the JSON follows the body's targets,
    // and an absent text is passed over.
    EXPECT_EQ(noteLinkTargetsOf({body, std::nullopt, json}),
              (std::vector<std::string>{"7", "s%20x", "a b", "%zz", "9"}));
    EXPECT_TRUE(noteLinkTargetsOf({std::nullopt, std::string()}).empty());
    EXPECT_EQ(decodeComponentOrSelf("50%"), "50%");
    EXPECT_EQ(decodeComponentOrSelf("a%20b"), "a b");
    // Empty text, broken JSON and a literal null give no value at all, whereas an empty array is a
    // value. A caller that gets one therefore never holds a JSON null.
    EXPECT_FALSE(tryDecodeJson("").has_value());
    EXPECT_FALSE(tryDecodeJson("{\"ops\":[").has_value());
    EXPECT_FALSE(tryDecodeJson("null").has_value());
    EXPECT_TRUE(tryDecodeJson("[]")->empty());
}

TEST(LinkPreview, TitlesAndHosts) {
    struct Case {
        const char* address;
        const char* title;
        const char* host;
    };
    // Hosts are lowercased and lose only a leading www, so m.youtube.com keeps its prefix. An id
    // of six characters is accepted and one of five is not, in which case the title comes from the
    // last part of the path. For embed addresses a valid id in either the path or v is enough. A
    // subdomain of instagram.com matches, but notinstagram.com does not.
    const Case cases[] = {
        {"https://www.Example.org", "Website", "example.org"},
        {"https://example.org/blog/my-first_post", "my first post", "example.org"},
        {"https://youtu.be/abc123", "YouTube video", "youtu.be"},
        {"https://youtu.be/abc12", "abc12", "youtu.be"},  // too short for an id
        {"https://m.youtube.com/watch?v=bad!&x=1", "watch", "m.youtube.com"},
        {"https://youtube.com/shorts/abcdef", "YouTube Short", "youtube.com"},
        {"https://youtube.com/embed", "embed", "youtube.com"},
        {"https://www.instagram.com/REELS/xyz", "Instagram reel", "instagram.com"},
        {"https://notinstagram.com/p/1", "1", "notinstagram.com"},
        {"https://example.org/caf%25C3%25A9", "café", "example.org"},  // encoded twice
        {"https://youtu.be/abc-1!x", "abc 1!x", "youtu.be"},           // not an id character
        {"https://youtube.com/embed/abcdefg?v=bad!", "YouTube video", "youtube.com"},
        {"https://youtube.com/embed/bad?v=abcdefg", "YouTube video", "youtube.com"},
        {"https://www.youtube-nocookie.com/live/abcdef", "YouTube video", "youtube-nocookie.com"},
        {"https://help.instagram.com/tv/xyz", "Instagram video", "help.instagram.com"},
        {"https://instagram.com/p/Cx1", "Instagram post", "instagram.com"},
        {"https://instagram.com", "Instagram link", "instagram.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const auto preview = ThoughtLinkPreviewData::fallbackFor(c.address);
        EXPECT_EQ(preview.title, c.title);
        EXPECT_EQ(preview.host, c.host);
    }
    // 48 characters is the longest path part used as a title. One more and the general name takes
    // its place.
    EXPECT_EQ(linkPreviewTitleFromPath("https://example.org/" + std::string(49, 'x')), "Web page");
    EXPECT_EQ(linkPreviewTitleFromPath("https://example.org/" + std::string(48, 'x')),
              std::string(48, 'x'));
    EXPECT_EQ(normalizeLinkHost("  WWW.Example.ORG "), "example.org");
    // Runs of blanks shrink to one, blanks before a line break go, four line breaks become two,
    // and both ends are trimmed.
    EXPECT_EQ(tidyWhitespace("  a\t  b   \nc\n\n\n\nd  "), "a b\nc\n\nd");
}

class ContextCard : public ::testing::Test {
  protected:
    ContextCard() : db(openTestDatabase()), repo(*db) {}

    std::int64_t note(std::string title, std::string body = {}) {
        return wait(repo.create(std::move(title), {.body = std::move(body)}));
    }
    // Goes past the repository, so a test can set columns directly and imitate writes that come
    // from elsewhere.
    void sql(const std::string& statement, std::vector<db::SqlValue> args) {
        wait(db->customUpdate(statement, std::move(args), {{"thoughts"}}));
    }

    // Sorted because only the set of notes matters here. Sensitive notes are included.
    std::vector<std::int64_t> backlinkIds(std::int64_t target) {
        auto found = idsOf(wait(cardBacklinks(*db, index, target, true)));
        std::sort(found.begin(), found.end());
        return found;
    }

    // The repository holds on to this database, so it must be declared first: members are built in
    // this order and destroyed in reverse.
    std::unique_ptr<db::AppDatabase> db;
    ThoughtsRepository repo;
    // One index serves every lookup of a test, so rebuildCount() shows whether it followed the
    // writes or had to start over.
    std::shared_ptr<NoteLinkIndex> index = std::make_shared<NoteLinkIndex>();
};

TEST_F(ContextCard, BacklinksMatchTheWholeKey) {
    const auto target = note("Target");
    const auto key = std::to_string(target);
    const auto wiki = note("wiki", "see [[Target|" + key + "]]");
    const auto address = note("address", "see [T](kestrova://thought/" + key + ")");
    // The key with a 0 appended, such as 10 for target 1, begins with the target's key and must
    // still not match.
    const auto longer = note("longer", "see [[X|" + key + "0]]");
    const auto self = note("self");
    sql("UPDATE thoughts SET body = ? WHERE id = ?",
        {"[[me|" + key + "]]", target});  // a note never backlinks itself
    const auto jsonExact = note("json exact");
    const auto jsonDeeper = note("json deeper");
    // The raw string is split so that the key ends right at the closing quote. The body has no
    // link, so this note can be found only through its JSON.
    sql("UPDATE thoughts SET body_json = ? WHERE id = ?",
        {R"({"ops":[{"insert":"t","attributes":{"link":"kestrova://thought/)" + key + R"("}}]})",
         jsonExact});
    // Here the address goes on after the key, so it names something other than the target and must
    // not count.
    sql("UPDATE thoughts SET body_json = ? WHERE id = ?",
        {R"({"ops":[{"insert":"t","attributes":{"link":"kestrova://thought/)" + key +
             R"(/more"}}]})",
         jsonDeeper});
    (void)self;
    (void)longer;
    auto found = idsOf(wait(cardBacklinks(*db, index, target, true)));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::int64_t>{wiki, address, jsonExact}));

    // The wiki note is one of the three found. Once it is sensitive, a lookup without sensitive
    // notes gives 2 and one with them still gives 3.
    wait(repo.setThoughtSensitive(wiki, true));
    EXPECT_EQ(wait(cardBacklinks(*db, index, target, false)).size(), 2U);
    EXPECT_EQ(wait(cardBacklinks(*db, index, target, true)).size(), 3U);
    EXPECT_TRUE(wait(cardBacklinks(*db, index, 9999, true)).empty());
}

TEST_F(ContextCard, BacklinksOfNoteOneAreNotThoseOfTwelveOrOneHundred) {
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 100; ++i) {
        ids.push_back(note("n" + std::to_string(i)));
    }
    // The links below use literal ids, which hold only if a fresh database numbers its notes from
    // 1. The hundred notes make sure that 12 and 100 exist as targets.
    ASSERT_EQ(ids[0], 1);
    // Two links to the same target in one note, in different forms, give a single backlink.
    const auto to12 = note("to 12", "[[twelve|12]] and [x](kestrova://thought/12)");
    const auto to100 = note("to 100", "[[hundred|100]]");
    const auto to1 = note("to 1", "[one](kestrova://thought/1)");
    EXPECT_EQ(backlinkIds(1), (std::vector<std::int64_t>{to1}));
    EXPECT_EQ(backlinkIds(12), (std::vector<std::int64_t>{to12}));
    EXPECT_EQ(backlinkIds(100), (std::vector<std::int64_t>{to100}));
}

TEST_F(ContextCard, LinkIndexFollowsEveryWrite) {
    const auto target = note("Target");
    const auto key = std::to_string(target);
    const auto source = note("source", "[[T|" + key + "]]");
    EXPECT_EQ(backlinkIds(target), (std::vector<std::int64_t>{source}));
    // The first lookup built the map. The count must stay at 1 through the edits, deletions and
    // restores that follow, which shows that they are applied one by one.
    EXPECT_EQ(index->rebuildCount(), 1);

    // A raw write (as sync does) is seen as well as the repository's own.
    sql("UPDATE thoughts SET body = 'no link now', body_json = NULL WHERE id = ?", {source});
    EXPECT_TRUE(backlinkIds(target).empty());
    const auto later = note("later", "[a](kestrova://thought/" + key + ")");
    EXPECT_EQ(backlinkIds(target), (std::vector<std::int64_t>{later}));
    // Marking a note deleted takes its links out, and clearing the mark brings them back without
    // the body being written again.
    sql("UPDATE thoughts SET deleted = 1 WHERE id = ?", {later});
    EXPECT_TRUE(backlinkIds(target).empty());
    sql("UPDATE thoughts SET deleted = 0 WHERE id = ?", {later});
    EXPECT_EQ(backlinkIds(target), (std::vector<std::int64_t>{later}));
    sql("DELETE FROM thoughts WHERE id = ?", {later});
    EXPECT_TRUE(backlinkIds(target).empty());
    // Linking by sync id.
    sql("UPDATE thoughts SET sync_id = 'sync-t' WHERE id = ?", {target});
    const auto bySync = note("by sync", "[[T|sync-t]]");
    EXPECT_EQ(backlinkIds(target), (std::vector<std::int64_t>{bySync}));
    EXPECT_EQ(index->rebuildCount(), 1);

    // A connection opened anew has no triggers: the map is built again rather than going stale.
    wait(db->customStatement("DROP TRIGGER temp.note_link_changes_ad"));
    sql("UPDATE thoughts SET body = 'gone', body_json = NULL WHERE id = ?", {bySync});
    EXPECT_TRUE(backlinkIds(target).empty());
    EXPECT_EQ(index->rebuildCount(), 2);
}

TEST_F(ContextCard, LinkedNotesInLinkOrderBySyncIdOrId) {
    const auto first = note("first");
    const auto second = note("second");
    sql("UPDATE thoughts SET sync_id = 'sync-second' WHERE id = ?", {second});
    // The second note is linked before the first, so link order differs from id order. The key
    // that matches no note is left out.
    const auto source =
        note("source", "[[b|sync-second]] [[a|" + std::to_string(first) + "]] [[c|missing]]");
    // The note's own id is known only after it is created, so the link to itself is appended
    // afterwards. It must not show among the linked notes.
    sql("UPDATE thoughts SET body = body || ? WHERE id = ?",
        {" [[me|" + std::to_string(source) + "]]", source});
    EXPECT_EQ(idsOf(wait(cardLinkedNotes(*db, source, true))),
              (std::vector<std::int64_t>{second, first}));

    std::string many;
    for (int i = 0; i < 200; ++i) {
        many += "[[x|missing-" + std::to_string(i) + "]] ";
    }
    // The limit counts links and not the notes found: 200 keys without a note use it up, so the
    // valid 201st is not looked at.
    const auto crowded = note("crowded", many + "[[late|" + std::to_string(first) + "]]");
    EXPECT_TRUE(wait(cardLinkedNotes(*db, crowded, true)).empty());  // past the first 200

    const auto facts = noteCardFactsOf(wait(repo.getThoughtById(source)));
    EXPECT_FALSE(facts.isBlank);
    // Unlike the list of linked notes, this key keeps each target in link order, including the
    // missing one and the note itself.
    EXPECT_EQ(facts.linkKey,
              "sync-second\n" + std::to_string(first) + "\nmissing\n" + std::to_string(source));
    EXPECT_TRUE(noteCardFactsOf(std::nullopt).isBlank);
}

TEST_F(ContextCard, LabelsOfOpenNotesAndRecentlyOpened) {
    // The label is the first line with text, trimmed, so the blank line before it and the line
    // after it are dropped.
    const auto a = note("  \n Alpha \nmore");
    const auto b = note("Beta");
    const auto c = note("Gamma");
    // An id given twice yields one label, so three ids give two entries.
    auto labels = wait(watchThoughtLabelsByIds(*db, {a, b, a}).first());
    ASSERT_EQ(labels.size(), 2U);
    EXPECT_EQ(labels.at(a).title, "Alpha");
    // An empty list still delivers a first, empty result, so a reader waiting for it does not
    // hang.
    EXPECT_TRUE(wait(watchThoughtLabelsByIds(*db, {}).first()).empty());
    // The ids keep the order of the key, and a part that is not a number throws instead of being
    // skipped.
    EXPECT_EQ(parseThoughtIdsKey("3,1"), (std::vector<std::int64_t>{3, 1}));
    EXPECT_THROW(parseThoughtIdsKey("3,x"), std::invalid_argument);

    ThoughtActivityRepository activity(*db);
    for (const auto id : {a, b, c}) {
        wait(activity.recordOpened(id));
    }
    // One note is archived and another sensitive, so a is the only one that both kinds of access
    // should show.
    wait(repo.archiveThought(b));
    wait(repo.setThoughtSensitive(c, true));
    const auto shown =
        wait(watchRecentlyOpenedThoughts(*db, sensitive::SensitiveAccess::shown()).first());
    std::vector<std::int64_t> shownIds;
    for (const auto& r : shown) {
        shownIds.push_back(r.id);
    }
    std::sort(shownIds.begin(), shownIds.end());
    EXPECT_EQ(shownIds, (std::vector<std::int64_t>{a, c}));  // the archived one is left out
    const auto hidden =
        wait(watchRecentlyOpenedThoughts(*db, sensitive::SensitiveAccess::hidden()).first());
    // The size is asserted first because the next line reads the first element.
    ASSERT_EQ(hidden.size(), 1U);
    EXPECT_EQ(hidden[0].id, a);
}

}  // namespace
}  // namespace kestrova::notes
