/*
 * Checks how documents are converted to and from text: plain text, pasted markdown, a stored body
 * row, cached serialized forms, and markdown in which blocks that are not text become placeholder
 * lines. Results are compared as strings, often through describe, which leaves out node ids
 * because they are new on each run. Paste gets the most cases, since task lines with indents,
 * plain lines and real markdown take different routes that must agree on one block per line. The
 * cache test counts calls to the serializers, so the order of its steps matters.
 */
#include <gtest/gtest.h>

#include <set>

#include "doc_helpers.h"
#include "document/body_json.h"
#include "document/conversions.h"
#include "document/serialization_cache.h"

namespace kestrova::thought_editor {
namespace {

using namespace testing;

// Every block gets a new id, so two calls with equal arguments still give distinct blocks. For a
// table the caller fills in the rows afterwards.
std::shared_ptr<Block> media(BlockKind kind, std::string url, std::string alt = {}) {
    auto b = std::make_shared<Block>();
    b->id = newNodeId();
    b->kind = kind;
    b->url = std::move(url);
    b->altText = std::move(alt);
    return b;
}

TEST(Plaintext, OneLinePerBlockMediaEmptyTrailingTrimmed) {
    auto table = media(BlockKind::Table, "");
    table->rows = {{para("a"), para("b")}, {para("c"), para("")}};
    // The block from para is copied so that its text can be extended; the copy keeps the id.
    auto math = std::make_shared<Block>(*para("e = "));
    math->text.appendPlaceholder(MathPlaceholder{"mc^2", true});
    const Document d({para("first"), media(BlockKind::Image, "https://x/i.png"), math, table,
                      media(BlockKind::File, "u", "  Report.pdf "), para(""), para("  ")});
    // The image holds its place as an empty line, while the two blank paragraphs at the end leave
    // nothing. Math gives its TeX without delimiters, table cells are joined by tabs (an empty
    // last cell keeps its tab, "c\t"), and the file gives its trimmed alt text.
    EXPECT_EQ(documentToPlaintext(d), "first\n\ne = mc^2\na\tb\nc\t\nReport.pdf");
}

TEST(PastedMarkdown, StandaloneIndentedTaskLinesKeepTheirIndent) {
    // A leading tab counts as one level and four spaces as two. CRLF and LF may be mixed, and "*"
    // works as a bullet as well as "-".
    auto d = documentFromPastedMarkdown("- [ ] one\r\n\t- [x] two\n    * [ ] three");
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(describe(d),
              (std::vector<std::string>{"T 'one'", "T indent=1 done 'two'", "T indent=2 'three'"}));
    // Without any indent (or with a line that is no task) the ordinary reader runs.
    EXPECT_FALSE(parseStandaloneIndentedTaskLines("- [ ] a\n- [ ] b"));
    // A blank line also counts as a line that is no task, so the indented task after it doesn't
    // help.
    EXPECT_FALSE(parseStandaloneIndentedTaskLines("- [ ] a\n\n  - [ ] b"));
    EXPECT_FALSE(parseStandaloneIndentedTaskLines("- [ ] a\n  text"));
    EXPECT_EQ(documentFromPastedMarkdown("- [ ] a\n- [ ] b").size(), 2u);
}

TEST(PastedMarkdown, EachPastedLineIsAParagraphWithItsOwnStylesAndMath) {
    // A bold run across three lines, a link and math on the last: each line keeps its part.
    auto d = documentFromPastedMarkdown("a **b\nc\nd** e\n[f](https://x) $g$");
    ASSERT_EQ(d.size(), 4u);
    std::vector<std::string> texts;
    for (const auto& b : d.blocks()) {
        texts.push_back(describeText(b->text));
    }
    // The bold run covers "b", "c" and "d", so it is cut into 2-3 on the first line and 0-1 on the
    // next two. The entry for the last line is read from the document itself; its content is
    // pinned by the checks further down.
    const std::vector<std::string> expected{"'a b' <0 2-3>", "'c' <0 0-1>", "'d e' <0 0-1>",
                                            describeText(d.at(3)->text)};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(d.at(3)->text.placeholders.size(), 1u);
    // The link text "f" is at offset 0 and the space at 1, so the formula sits at 2.
    EXPECT_EQ(d.at(3)->text.placeholders.begin()->first, 2u);
    // The formula is stored as a placeholder and adds no span, which leaves the link's.
    EXPECT_EQ(d.at(3)->text.spans.size(), 1u);
    std::set<std::string> ids;
    for (const auto& b : d.blocks()) {
        ids.insert(b->id);
    }
    EXPECT_EQ(ids.size(), d.size()) << "every line gets its own id";
    // Many lines stay many blocks.
    std::string many;
    // Each line ends in a line feed, also the last one, and that final line feed must not add a
    // block.
    for (int i = 0; i < 20'000; ++i) {
        many += "line " + std::to_string(i) + "\n";
    }
    const Document big = documentFromPastedMarkdown(many);
    ASSERT_EQ(big.size(), 20'000u);
    EXPECT_EQ(big.at(19'999)->text.toUtf8(), "line 19999");
}

// Pasted plain lines skip the markdown reader: what comes out must be what the reader makes of
// them, line by line. Texts with markdown in them are here too: any the shortcut took would differ.
TEST(PastedMarkdown, PlainLinesReadAsTheMarkdownReaderReadsThem) {
    // Flattens a document to one entry per text line, so a block holding several lines can be
    // compared with several blocks of one line each. The entry also carries kind, metadata and the
    // counts of spans and placeholders, so a difference in markup shows even when the text is
    // equal.
    auto lines = [](const Document& d) {
        std::vector<std::string> out;
        for (const auto& b : d.blocks()) {
            std::string text = b->text.toUtf8();
            for (std::size_t start = 0;;) {
                // When no line feed is left, find gives npos, which min turns into the text's
                // size. The last piece then ends there, and an empty text still gives one empty
                // entry.
                const std::size_t end = std::min(text.find('\n', start), text.size());
                out.push_back(std::to_string(static_cast<int>(b->kind)) + b->blockType() + " " +
                              b->metadata.dump() + " " + text.substr(start, end - start) + " " +
                              std::to_string(b->text.spans.size()) +
                              std::to_string(b->text.placeholders.size()));
                if (end == text.size()) {
                    break;
                }
                start = end + 1;
            }
        }
        return out;
    };
    for (const char* text : {
             "pasted line 0 with a few words\npasted line 1",
             "single",
             "trailing newlines\n\n\n",
             "caf\u00e9 \u2013 na\u00efve r\u00e9sum\u00e9\nsecond",
             "a. item\ni. roman\nA) upper\nB. upper",
             "2024 was a year\n10 items (approx.) cost 5%\n3rd place",
             "x = y + 1 / 2\nk-means, t-test; why?\nit's \"quoted\" text",
             "Setext\n===\nTitle\n---\nend",
             "1. one\n2) two",
             "hard  \nbreak",
             "www.example.com and example.com/path\nmail me at a@b.co",
             "see https://x.y/z\na_b_c and a*b*c\n`code`",
             "a line\n- item\n> quote\n# heading",
             "with \\ escape\n&amp; entity\n<b>html</b>",
             "math $x$ here\n[[Wiki]] link\n#tag",
             "tabbed\tline\n  indented\n    code",
             "blank\n\nlines",
             "crlf\r\nlines",
         }) {
        const std::string pasted = text;
        const Document fast = documentFromPastedMarkdown(pasted);
        // The reader's own result, cut into lines as a paste cuts it; a "*" line at the end
        // keeps the shortcut from running and stands alone (after the text without the trailing
        // line breaks the reader drops).
        std::string reference = pasted;
        while (!reference.empty() && reference.back() == '\n') {
            reference.pop_back();
        }
        const Document read = documentFromPastedMarkdown(reference + "\n\n*");
        auto expected = lines(read);
        // Taking the last entry off an empty vector would be undefined, so the test stops here
        // first.
        ASSERT_FALSE(expected.empty()) << text;
        // Drops the entry of the "*" line that was added to the reference.
        expected.pop_back();
        EXPECT_EQ(lines(fast), expected) << text;
    }
}

TEST(PastedMarkdown, ShouldParseAsMarkdown) {
    struct Case {
        const char* text;
        bool attributed;
        bool expected;
    };
    // A number counts as a list only in the "1." case, not "2.", and a line break alone is enough
    // ("a\nb"). Attributed text is refused even when it looks like a list.
    for (const auto& c : std::vector<Case>{{"1. x", false, true},
                                           {"2. x", false, false},
                                           {"# Title", false, true},
                                           {"plain words", false, false},
                                           {"a\nb", false, true},
                                           {"  - [X] done", false, true},
                                           {"- item", true, false},
                                           {"   ", false, false}}) {
        EXPECT_EQ(shouldParseAsMarkdown(c.text, c.attributed), c.expected) << c.text;
    }
    // CRLF becomes a single line feed, not two, and a lone CR becomes one as well.
    EXPECT_EQ(normalizeLineEndings("a\r\nb\rc\n"), "a\nb\nc\n");
    EXPECT_EQ(normalizeLineEndings(""), "");
}

TEST(ThoughtToDocument, BodyJsonWhenAuthoritativeElseMarkdown) {
    // The JSON and the markdown hold different words, so the text of the first block tells which
    // of the two was read.
    const std::string json = documentToJson(Document({para("from json")}));
    struct Case {
        StoredBody row;
        std::string firstText;
    };
    // The JSON wins only when the format is "superdoc" and it can be read as a document. Another
    // format, a blank string, broken JSON and valid JSON of the wrong shape all fall back to the
    // markdown.
    const std::vector<Case> cases{
        {{"from markdown", json, "superdoc", std::nullopt}, "from json"},
        {{"from markdown", json, "markdown", std::nullopt}, "from markdown"},
        {{"from markdown", "  ", "superdoc", std::nullopt}, "from markdown"},
        {{"from markdown", "{broken", "superdoc", std::nullopt}, "from markdown"},
        {{"from markdown", R"({"ops":7})", "superdoc", std::nullopt}, "from markdown"},
        {{"", std::nullopt, "markdown", std::nullopt}, ""},
    };
    for (const auto& c : cases) {
        auto d = thoughtToDocument(c.row);
        // Even the row with no text at all must give a document with a block, which the next line
        // reads.
        ASSERT_FALSE(d.empty());
        EXPECT_EQ(d.at(0)->text.toUtf8(), c.firstText) << c.row.bodyJson.value_or("-");
    }
}

TEST(SerializationCache, ComputesOncePerUnchangedDocument) {
    int markdownCalls = 0;
    int jsonCalls = 0;
    // The real serializers are wrapped with counters, so a result served from the cache shows as a
    // count that did not move.
    EditorDocumentSerializationCache cache(
        [&](const Document& d) {
            ++markdownCalls;
            return documentToMarkdown(d);
        },
        [&](const Document& d) {
            ++jsonCalls;
            return documentToJson(d);
        },
        [](const Document& d) { return documentToPlaintext(d); });
    Document d({para("a"), para("b")});
    EXPECT_EQ(cache.markdownFor(d), "a\n\nb");
    EXPECT_EQ(cache.markdownFor(d), "a\n\nb");
    cache.jsonFor(d);
    EXPECT_EQ(markdownCalls, 1);
    // Replacing one block object makes every form stale, even with equal content.
    d.replace(1, para("b"));
    // The JSON was computed once before the replacement and is computed again now, hence two calls
    // in the end.
    cache.jsonFor(d);
    cache.markdownFor(d);
    EXPECT_EQ(markdownCalls, 2);
    EXPECT_EQ(jsonCalls, 2);
    // Another document object with the same blocks is not the document last served.
    Document other = d;
    cache.markdownFor(other);
    EXPECT_EQ(markdownCalls, 3);
    // The snapshot takes its markdown through the cache, which has just served this same document
    // object, so the count stays at 3.
    auto snap = ThoughtDraftSnapshot::fromEditor("Title", other, cache);
    EXPECT_EQ(markdownCalls, 3);
    EXPECT_EQ(snap.bodyFormat, "superdoc");
    EXPECT_EQ(snap.plaintext, "a\nb");
}

TEST(EmbedPlaceholders, NonTextBlocksTravelAsPlaceholderLines) {
    auto image = media(BlockKind::Image, "kestrova-media://asset/x");
    const Document d({para("Intro **bold**"), task("todo"), image, para(""), para("after")});
    // The image splits the text blocks into two runs: the first two blocks, then the empty
    // paragraph with "after".
    const auto runs = textRunsMarkdown(d);
    ASSERT_EQ(runs.size(), 2u);
    // The paragraph was built from literal text, so its asterisks are escaped and not read as
    // bold.
    EXPECT_EQ(runs[0], "Intro \\*\\*bold\\*\\*\n\n- [ ] todo");
    EXPECT_EQ(documentToMarkdownWithEmbedPlaceholders(d, runs),
              "Intro \\*\\*bold\\*\\*\n\n- [ ] todo\n\nKESTROVA_EMBED_NODE_2_PLACEHOLDER\n\nafter");
    // A run whose markdown is empty keeps its place but adds nothing.
    EXPECT_EQ(documentToMarkdownWithEmbedPlaceholders(d, {"", "x"}),
              "KESTROVA_EMBED_NODE_2_PLACEHOLDER\n\nx");
    // The number in the placeholder matches the image's index in the document, 2, although it is
    // the first and only embed.
    const auto map = embedPlaceholderMap(d);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[0].first, "KESTROVA_EMBED_NODE_2_PLACEHOLDER");
    EXPECT_EQ(map[0].second->id, image->id);
    // The map holds a copy of the block: same id, different object.
    EXPECT_NE(map[0].second.get(), image.get());
    EXPECT_TRUE(isEmbedPlaceholderLine(map[0].first));
    // The ending is part of the pattern, so a line cut short is not taken for a placeholder.
    EXPECT_FALSE(isEmbedPlaceholderLine("KESTROVA_EMBED_NODE_2"));
}

}  // namespace
}  // namespace kestrova::thought_editor
