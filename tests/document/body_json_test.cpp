/*
 * Checks the stored JSON form of a document in both directions: the exact operations written for
 * each kind of block, and what the reader makes of well-formed, damaged, older and newer input.
 * Most tests build a document or a JSON string, pass it through documentToJson or
 * documentFromJson, and compare descriptions or the stored text itself. Input that can't be
 * understood is handled in two ways: unknown line attributes fall back to a plain paragraph, while
 * unreadable embeds become opaque blocks that are written back as they came. Tables have tests of
 * their own, because they carry identities, versions and cell payloads.
 */
#include <gtest/gtest.h>

#include "doc_helpers.h"
#include "document/body_json.h"
#include "document/conversions.h"

namespace kestrova::thought_editor {
namespace {

using namespace testing;
using json = nlohmann::ordered_json;

// Builds a block that carries no text. The metadata defaults to an empty object, not to a JSON
// null.
std::shared_ptr<Block> block(BlockKind kind, std::string url = {},
                             Metadata meta = Metadata::object()) {
    auto b = std::make_shared<Block>();
    b->id = newNodeId();
    b->kind = kind;
    b->url = std::move(url);
    b->metadata = std::move(meta);
    return b;
}

// The order matters: the expected string in WritesEveryOpShapeExactly lists these blocks one after
// another, so a change here needs the same change there. Tables are not among them.
Document everyKind() {
    auto header =
        withMeta(makeParagraph(styled("Hi you", {{Attribution::bold(), 0, 2}}), "header1"),
                 "textAlign", "center");
    auto t = withMeta(withMeta(task("t", false, 1), "taskId", "abc"), "taskCancelled", true);
    auto code = para("a\nb", "code");
    auto dart = withMeta(para("main()", "code"), "codeLanguage", "dart");
    auto list = makeListItem(styled("x"), true, 2);
    // The text is "a" followed by two formula placeholders, the second in display form; in the
    // stored form each becomes an insert of its own within the line.
    auto math = std::make_shared<Block>(*para("a"));
    math->text.appendPlaceholder(MathPlaceholder{"x", false});
    math->text.appendPlaceholder(MathPlaceholder{"y", true});
    auto asset = block(BlockKind::Image, "kestrova-media://asset/a1",
                       {{"displayWidth", 300}, {"sourceUrl", "https://s"}});
    auto web = block(BlockKind::Image, "https://e.org/x.png");
    auto row = block(BlockKind::ImageRow);
    row->imageRowItems = {{"a", std::nullopt}, {"b", "s"}};
    row->split = 30;
    row->displayHeight = 120;
    auto rule = block(BlockKind::HorizontalRule, {}, {{"blockType", "horizontalRule"}});
    auto video = block(BlockKind::Video, "https://v.org/v.mp4", {{"blockType", "video"}});
    auto audio = block(BlockKind::Audio, "kestrova-media://asset/au",
                       {{"blockType", "audio"}, {"isDeletable", false}});
    auto named = block(BlockKind::File, "kestrova-media://asset/f1",
                       {{"blockType", "file"}, {"isDeletable", false}});
    named->altText = "Report.pdf";
    auto bare = block(BlockKind::File, "kestrova-media://asset/f2",
                      {{"blockType", "file"}, {"isDeletable", false}});
    // The empty paragraph at the end has no operation in the expected JSON, yet the round trip
    // must bring it back: the reader puts a paragraph behind a closing embed.
    return Document({header, t, code, dart, list, math, asset, web, row, rule, video, audio, named,
                     bare, para("")});
}

TEST(BodyJson, WritesEveryOpShapeExactly) {
    // A block's attributes sit on the line feed that ends it, not on its text. The code block
    // "a\nb" is written as two lines, each with its own "code-block" attribute, and the next code
    // block is told apart from it by the language value alone.
    const std::string expected =
        R"({"ops":[{"insert":"Hi","attributes":{"bold":true}},{"insert":" you"},)"
        R"({"insert":"\n","attributes":{"header":1,"align":"center"}},)"
        R"({"insert":"t"},{"insert":"\n","attributes":{"list":"unchecked","indent":1,"taskId":"abc","taskCancelled":true}},)"
        R"({"insert":"a"},{"insert":"\n","attributes":{"code-block":"plain"}},)"
        R"({"insert":"b"},{"insert":"\n","attributes":{"code-block":"plain"}},)"
        R"x({"insert":"main()"},{"insert":"\n","attributes":{"code-block":"dart"}},)x"
        R"({"insert":"x"},{"insert":"\n","attributes":{"list":"ordered","indent":2}},)"
        R"({"insert":"a"},{"insert":{"formula":"x"}},{"insert":{"formula":"y","display":true}},{"insert":"\n"},)"
        R"({"insert":{"image":{"assetId":"a1","display":{"width":300},"source":"https://s"}}},)"
        R"({"insert":{"image":{"url":"https://e.org/x.png"}}},)"
        R"({"insert":{"image_row":{"children":[{"assetId":"a"},{"assetId":"b","source":"s"}],"display":{"split":30,"height":120}}}},)"
        R"({"insert":{"hr":true}},{"insert":{"video":"https://v.org/v.mp4"}},)"
        R"({"insert":{"audio":"kestrova-media://asset/au"}},)"
        R"({"insert":{"file":{"url":"kestrova-media://asset/f1","name":"Report.pdf"}}},)"
        R"({"insert":{"file":"kestrova-media://asset/f2"}}]})";
    EXPECT_EQ(documentToJson(everyKind()), expected);
}

TEST(BodyJson, EveryKindReadsBack) {
    const Document original = everyKind();
    // Block ids are not part of these operations, so the descriptions are compared instead of the
    // blocks.
    EXPECT_EQ(describe(documentFromJson(documentToJson(original))), describe(original));
}

TEST(BodyJson, LineBreakInsideAParagraphStaysOneBlock) {
    const Document d({para("one\ntwo"), task("a\nb")});
    EXPECT_EQ(describe(documentFromJson(documentToJson(d))), describe(d));
}

TEST(BodyJson, TrailingEmptyParagraph) {
    // Even an empty document writes one line feed. In the next case that single line feed ends
    // "a", and the empty paragraph behind it adds nothing.
    EXPECT_EQ(documentToJson(createEmptyDocument()), R"({"ops":[{"insert":"\n"}]})");
    EXPECT_EQ(documentToJson(Document({para("a"), para("")})),
              R"({"ops":[{"insert":"a"},{"insert":"\n"}]})");
}

TEST(BodyJson, MalformedInputGivesOneEmptyParagraph) {
    const std::vector<std::string> empty{R"(P {"blockType":"paragraph"} '')"};
    // The inputs range from text that is not JSON, through JSON of the wrong type, to operations
    // with an empty insert or with none. The reader must not throw on them, and a caller can count
    // on getting at least one block.
    for (const char* input :
         {"", "null", "5", "{}", R"({"ops":5})", "[]", "{not json", R"([1,"x",{"insert":5}])",
          R"({"ops":[{"insert":{}}]})", R"({"ops":[{"retain":3},{"delete":1}]})"}) {
        EXPECT_EQ(describe(documentFromJson(input)), empty) << input;
    }
    EXPECT_EQ(describe(documentFromJson(std::nullopt)), empty);
}

TEST(BodyJson, UnknownBlocksDegradeWithoutLosingText) {
    // Neither the list value "weird" nor header level 9 is known. Both lines lose the attribute
    // and keep their text as plain paragraphs.
    auto d = documentFromJson(
        R"({"ops":[{"insert":"keep me"},{"insert":"\n","attributes":{"list":"weird"}},)"
        R"({"insert":"big"},{"insert":"\n","attributes":{"header":9}}]})");
    EXPECT_EQ(describe(d), (std::vector<std::string>{R"(P {"blockType":"paragraph"} 'keep me')",
                                                     R"(P {"blockType":"paragraph"} 'big')"}));
}

// A code block's language is read by its id whatever name wrote it; plain-text names leave it
// without one, and a language the menu does not offer stays as it was stored.
TEST(BodyJson, CodeLanguagesReadAsTheirIds) {
    struct Case {
        const char* stored;
        std::optional<std::string> language;
    };
    // Blanks and letter case are ignored: " JS " reads as "javascript", and "Haskell" comes out in
    // lower case.
    for (const Case& c :
         {Case{" JS ", "javascript"}, Case{"py", "python"}, Case{"dart", "dart"},
          Case{"Text", std::nullopt}, Case{"plain", std::nullopt}, Case{"Haskell", "haskell"}}) {
        // The operations stand in a bare array here, without the "ops" object around it; the
        // reader takes both forms.
        const std::string body =
            std::string(R"([{"insert":"x = 1"},{"insert":"\n","attributes":)") +
            R"({"code-block":")" + c.stored + R"("}}])";
        const Document doc = documentFromJson(body);
        ASSERT_EQ(doc.size(), 1u) << c.stored;
        EXPECT_EQ(doc.at(0)->blockType(), "code") << c.stored;
        const auto& meta = doc.at(0)->metadata;
        // The metadata is const here, and reading a missing key of a const JSON object with [] is
        // undefined, so contains has to come first.
        const std::optional<std::string> read =
            meta.contains("codeLanguage") ? std::optional(meta["codeLanguage"].get<std::string>())
                                          : std::nullopt;
        EXPECT_EQ(read, c.language) << c.stored;
    }
}

TEST(BodyJson, EmbedsOfLaterVersionsAreKeptVerbatim) {
    const std::string stored =
        R"({"ops":[{"insert":{"sketch":{"strokes":[1,2]}},"attributes":{"z":1}},{"insert":"x"},{"insert":"\n"}]})";
    auto d = documentFromJson(stored);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d.at(0)->kind, BlockKind::Opaque);
    EXPECT_EQ(documentToJson(d), stored);
    EXPECT_EQ(documentToPlaintext(d), "\nx");
}

TEST(BodyJson, UnreadableEmbedsAreKeptVerbatimNotDropped) {
    // These embeds have known names but values that don't fit: a number for an image row, a table
    // whose rows differ in length, and an object where audio is written as a string. Dropping them
    // would lose the user's content at the next save.
    for (const char* op :
         {R"({"insert":{"image_row":7}})", R"({"insert":{"table":{"rows":[["a"],["b","c"]]}}})",
          R"({"insert":{"audio":{"url":"kestrova-media://asset/a"}}})"}) {
        const std::string stored = std::string(R"({"ops":[)") + op + "]}";
        auto d = documentFromJson(stored);
        ASSERT_EQ(d.size(), 2u) << op;  // the block and the caret's paragraph after it
        EXPECT_EQ(d.at(0)->kind, BlockKind::Opaque) << op;
        // The paragraph added for the caret is not written, so the stored text comes back
        // unchanged.
        EXPECT_EQ(documentToJson(d), stored);
    }
}

TEST(BodyJson, TwinSessionHighlightIsDrawnButNeverStored) {
    const Attribution mark = Attribution::twinEditorSessionHighlight();
    // All instances are one value: spans of two of them join, and it is no other style.
    EXPECT_EQ(mark, Attribution::twinEditorSessionHighlight());
    EXPECT_NE(mark, Attribution::bold());
    EXPECT_NE(mark, Attribution::link(""));
    // The spans 0-3 and 3-6 come from two separate instances. As these compare equal, the touching
    // spans merge into one that ends at 6.
    auto joined = styled("abcdef", {{mark, 0, 3}});
    joined.addAttribution(Attribution::twinEditorSessionHighlight(), 3, 6);
    ASSERT_EQ(joined.spans.size(), 1u);
    EXPECT_EQ(joined.spans[0].end, 6u);

    // Stored bodies and markdown come out as if the mark were not there; nothing else is lost.
    struct Case {
        const char* name;
        std::vector<Span> marked;  // with the highlight
        std::vector<Span> plain;   // the same text without it
    };
    const Attribution web = Attribution::link("https://e.org");
    const Case cases[] = {
        {"whole text", {{mark, 0, 9}}, {}},
        {"part of the text", {{mark, 2, 5}}, {}},
        {"over bold", {{Attribution::bold(), 0, 4}, {mark, 2, 9}}, {{Attribution::bold(), 0, 4}}},
        {"over a link", {{web, 0, 4}, {mark, 0, 4}}, {{web, 0, 4}}},
    };
    for (const Case& c : cases) {
        // The two documents differ in the highlight alone, so equal output shows that the mark is
        // left out and that the bold and link spans it overlaps are not cut up by it.
        const Document marked({makeParagraph(styled("cited [1]", c.marked)), para("next")});
        const Document plain({makeParagraph(styled("cited [1]", c.plain)), para("next")});
        EXPECT_EQ(documentToJson(marked), documentToJson(plain)) << c.name;
        EXPECT_EQ(documentToMarkdown(marked), documentToMarkdown(plain)) << c.name;
        EXPECT_EQ(describe(documentFromJson(documentToJson(marked))), describe(plain)) << c.name;
    }
    EXPECT_EQ(inlineAttributesJson({mark}), json::object());
    EXPECT_EQ(encodeCellInline(styled("cell", {{mark, 0, 4}})), encodeCellInline(styled("cell")));
}

TEST(BodyJson, SerializerErrorNamesTheBlock) {
    // An opaque block is written from what was stored for it. This one has just an id and a kind,
    // so there is nothing to write and the writer must throw, naming the block.
    auto broken = std::make_shared<Block>();
    broken->id = "n1";
    broken->kind = BlockKind::Opaque;
    try {
        documentToJson(Document({broken}));
        // Reached when nothing was thrown; an exception of another type is not caught below and
        // fails the test as well.
        FAIL();
    } catch (const SerializationError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with(
            "Failed to serialize Document to Quill Deltas. Couldn't find a serializer for "
            "node: Block(id: n1"));
    }
}

TEST(BodyJson, ImageRowReading) {
    struct Case {
        const char* value;
        std::optional<std::string> expected;
    };
    // A row takes its first two children and ignores a third; with fewer than two usable ids it
    // stays opaque. Ids are trimmed and a blank source is dropped. The split is held between 20
    // and 80, so 95 gives 80 and 5 gives 20, and it is 50 when missing or not a number. Numbers in
    // strings are read, a height of 99.6 is rounded to 100, and a height of 0 counts as none.
    const std::vector<Case> cases{
        {R"({"children":[{"assetId":"a"},{"assetId":" b ","source":" "},{"assetId":"c"}]})",
         "Row item=a item=b split=50"},
        {R"({"children":[{"assetId":"a"},{"source":"x"}]})", std::nullopt},
        {R"({"children":[{"assetId":"a"}]})", std::nullopt},
        {R"({"children":[{"assetId":"a"},{"assetId":"b"}],"display":{"split":95}})",
         "Row item=a item=b split=80"},
        {R"({"children":[{"assetId":"a"},{"assetId":"b"}],"display":{"split":5}})",
         "Row item=a item=b split=20"},
        {R"({"children":[{"assetId":"a"},{"assetId":"b"}],"display":{"split":"abc","height":0}})",
         "Row item=a item=b split=50"},
        {R"({"children":[{"assetId":"a"},{"assetId":"b"}],"display":{"split":"60","height":99.6}})",
         "Row item=a item=b split=60 h=100"},
    };
    for (const auto& c : cases) {
        auto d =
            documentFromJson(std::string(R"({"ops":[{"insert":{"image_row":)") + c.value + "}}]}");
        if (c.expected) {
            EXPECT_EQ(describe(*d.at(0)), *c.expected) << c.value;
        } else {
            EXPECT_EQ(d.at(0)->kind, BlockKind::Opaque) << c.value;
        }
    }
    // A split read as 80 is written as 80.
    auto d = documentFromJson(
        R"({"ops":[{"insert":{"image_row":{"children":[{"assetId":"a"},{"assetId":"b"}],"display":{"split":95}}}}]})");
    EXPECT_NE(documentToJson(d).find(R"("split":80)"), std::string::npos);
}

TEST(BodyJson, ImageReading) {
    struct Case {
        const char* value;
        std::optional<std::string> expected;
    };
    // A blank asset id falls through to the url, while a real one is turned into a media address.
    // The width "40" is read as the number 40. A source alone, or a blank url, does not make an
    // image, so such embeds stay opaque.
    for (const auto& c :
         std::vector<Case>{{R"("https://x/y.png")", "Img url=https://x/y.png"},
                           {R"({"assetId":"  ","url":"https://w"})", "Img url=https://w"},
                           {R"({"assetId":"id9","display":{"width":"40"}})",
                            R"(Img url=kestrova-media://asset/id9 {"displayWidth":40})"},
                           {R"({"source":"x"})", std::nullopt},
                           {R"({"url":"  "})", std::nullopt}}) {
        auto d = documentFromJson(std::string(R"({"ops":[{"insert":{"image":)") + c.value + "}}]}");
        if (c.expected) {
            EXPECT_EQ(describe(*d.at(0)), *c.expected) << c.value;
        } else {
            EXPECT_EQ(d.at(0)->kind, BlockKind::Opaque) << c.value;
        }
    }
}

json tableOp(const json& table) {
    return json{{"insert", json{{"table", table}}}};
}

TEST(BodyJsonTables, DuplicateIdentitiesAndCellIdsAreReplaced) {
    // One table with two cells of the same id is used twice, so both the table identity and the
    // cell ids collide, within a table and across the two.
    json t = json::parse(
        R"({"version":2,"id":"T","rows":[[{"id":"c","text":"a"},{"id":"c","text":"b"}]]})");
    json ops = json::array({tableOp(t), tableOp(t)});
    auto d = documentFromDeltaJson(ops, std::nullopt);
    ASSERT_GE(d.size(), 2u);
    const auto& first = *d.at(0);
    const auto& second = *d.at(1);
    EXPECT_EQ(first.metadata["kestrova.tableIdentity"], "T");
    // The first table keeps "T"; the later one takes its own block id as its identity.
    EXPECT_EQ(second.metadata["kestrova.tableIdentity"], second.id);
    std::set<std::string> ids;
    for (const auto* b : {&first, &second}) {
        for (const auto& c : b->rows[0])
            ids.insert(c->id);
    }
    // Four cells were stored with the id "c". One keeps it and the other three get new ones, which
    // makes four different ids.
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_TRUE(ids.contains("c"));
}

TEST(BodyJsonTables, CellTextFormulasAndPayloads) {
    // A version 2 cell whose inline runs disagree with its text takes the text.
    auto d = documentFromDeltaJson(
        json::array({tableOp(json::parse(
            R"({"version":2,"id":"T","rows":[[{"id":"a","text":"**x**","inline":[{"insert":"y"}],"extra":1}]]})"))}),
        std::nullopt);
    const auto& cell = *d.at(0)->rows[0][0];
    // The text "**x**" is read as markdown and gives a bold "x"; the "y" of the inline runs is not
    // used. The unknown key "extra" is set aside in the cell's payload so that it isn't lost.
    EXPECT_EQ(describeText(cell.text), "'x' <0 0-1>");
    EXPECT_EQ(cell.metadata["kestrova.tableCellPayload"], json::parse(R"({"extra":1})"));

    // A formula cell escapes its source in "text" and keeps it verbatim in "formula".
    auto formula = std::make_shared<Block>(*para("=A1*2", "paragraph"));
    formula->metadata["kestrova.tableFormula"] = "=A1*2";
    auto table = std::make_shared<Block>();
    table->id = "tbl";
    table->kind = BlockKind::Table;
    table->rows = {{formula}};
    const json written = tableToJson(*table);
    // The cell text is markdown, where a bare star could open a slanted run, so it is escaped
    // there. The formula source is not markdown and stays as typed.
    EXPECT_EQ(written["rows"][0][0]["text"], "=A1\\*2");
    EXPECT_EQ(written["rows"][0][0]["formula"]["source"], "=A1*2");
    EXPECT_EQ(written["version"], 2);
    TableIdSets used;
    // Reading back removes the escape again, so both the formula and the shown text equal what was
    // put in.
    auto back = tableFromJson(written, "n", used);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rows[0][0]->metadata["kestrova.tableFormula"], "=A1*2");
    EXPECT_EQ(back->rows[0][0]->text.toUtf8(), "=A1*2");
}

TEST(BodyJsonTables, NewerVersionsKeepTheirFieldsAndLegacyIsUpgraded) {
    // Version 3 is newer than what is written here. Its number, the unknown "style" key and the
    // inline value that can't be read have to survive, or saving would damage the table for a
    // newer reader.
    const json v3 = json::parse(
        R"({"version":3,"id":"T","style":"x","rows":[[{"id":"a","text":"t","inline":["?"],"formula":{"source":"=1"}}]]})");
    auto d3 = documentFromDeltaJson(json::array({tableOp(v3)}), std::nullopt);
    // Kept keys come first, then the keys this version writes.
    EXPECT_EQ(
        json::parse(documentToJson(d3))["ops"][0]["insert"]["table"].dump(),
        R"({"version":3,"style":"x","id":"T","rows":[[{"inline":["?"],)"
        R"("formula":{"source":"=1"},"id":"a","text":"t","align":"left","blockType":"tableHeader"}]]})");

    // An older table has no version and holds its cells as bare markdown strings. Writing it gives
    // version 2, where "**b**" stays as the text and also appears as a bold inline run.
    const json legacy = json::parse(R"({"id":"L","rows":[["a","**b**"]]})");
    auto d1 = documentFromDeltaJson(json::array({tableOp(legacy)}), std::nullopt);
    const json written = json::parse(documentToJson(d1))["ops"][0]["insert"]["table"];
    EXPECT_EQ(written["version"], 2);
    EXPECT_EQ(written["rows"][0][1]["text"], "**b**");
    EXPECT_EQ(written["rows"][0][1]["inline"],
              json::parse(R"([{"insert":"b","attributes":{"bold":true}}])"));
}

TEST(BodyJsonTables, LegacyRepairRestoresCellTextsOnlyWhenTheyMatch) {
    // Read as markdown, the cell "*x*" loses its stars and becomes a styled "x". The stored plain
    // text, with a tab between cells, shows that the stars were typed text, so the cell gets them
    // back and has no spans.
    const std::string body =
        R"({"ops":[{"insert":{"table":{"rows":[["*x*","b"]]}}},{"insert":"end\n"}]})";
    auto repaired = documentFromJson(body, std::string("*x*\tb\nend"));
    EXPECT_EQ(repaired.at(0)->rows[0][0]->text.toUtf8(), "*x*");
    EXPECT_TRUE(repaired.at(0)->rows[0][0]->text.spans.empty());
    // A stored plain text that does not fit leaves the read table alone.
    auto kept = documentFromJson(body, std::string("*x*\tb\nother\nlines"));
    EXPECT_EQ(kept.at(0)->rows[0][0]->text.toUtf8(), "x");
}

}  // namespace
}  // namespace kestrova::thought_editor
