/*
 * Checks the Markdown writer and reader against each other and against fixed texts. Most tests
 * build a document from small block helpers, write it with documentToMarkdown, read it back with
 * markdownToDocument, and compare the two through describe, which turns blocks into printable
 * lines. Others pin the exact text written, or the blocks read from Markdown in older or unusual
 * forms. One test hands the written file to the cmark programs, which must be installed, to see
 * that they find the same blocks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "doc_helpers.h"
#include "document/conversions.h"
#include "document/markdown_extensions.h"
#include "document/markdown_inline.h"
#include "support/temp_dir.h"

namespace kestrova::thought_editor {
namespace {

using namespace testing;
using K = Attribution::Kind;

Document doc(std::vector<BlockPtr> blocks) {
    return Document(std::move(blocks));
}

BlockPtr hr() {
    auto b = std::make_shared<Block>();
    b->id = newNodeId();
    b->kind = BlockKind::HorizontalRule;
    b->metadata["blockType"] = "horizontalRule";
    return b;
}

BlockPtr image(std::string url) {
    auto b = std::make_shared<Block>();
    b->id = newNodeId();
    b->kind = BlockKind::Image;
    b->url = std::move(url);
    return b;
}

// The first row becomes header cells and the later rows plain paragraphs, so {{"x"}, {"1"}} is one
// header above one body cell.
BlockPtr table(std::vector<std::vector<std::string>> cells) {
    auto b = std::make_shared<Block>();
    b->id = newNodeId();
    b->kind = BlockKind::Table;
    for (std::size_t r = 0; r < cells.size(); ++r) {
        std::vector<BlockPtr> row;
        for (const auto& c : cells[r]) {
            row.push_back(para(c, r == 0 ? "tableHeader" : "paragraph"));
        }
        b->rows.push_back(std::move(row));
    }
    return b;
}

// The formula goes in at the current end of the text, so the order of the three steps fixes its
// place: after "sum " it sits at offset 4.
AttributedText withMath(std::string_view before, MathPlaceholder m, std::string_view after) {
    auto t = AttributedText::fromUtf8(before);
    t.appendPlaceholder(std::move(m));
    t.append(AttributedText::fromUtf8(after));
    return t;
}

// The document is made by a function so that it is built when its test runs, not when the tests
// are registered. The name becomes part of the test's name, so it must be unique and hold just
// letters, digits and underscores.
struct RoundTrip {
    const char* name;
    std::function<Document()> make;
};

class MarkdownRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Blocks read back are new objects, so the comparison goes through their descriptions, which show
// kind, metadata, text and styles but no block id.
TEST_P(MarkdownRoundTrip, ReadsBackTheSameBlocks) {
    const Document original = GetParam().make();
    const std::string markdown = documentToMarkdown(original);
    EXPECT_EQ(describe(markdownToDocument(markdown)), describe(original)) << markdown;
}

INSTANTIATE_TEST_SUITE_P(
    EveryBlockAndStyle, MarkdownRoundTrip,
    ::testing::Values(
        RoundTrip{"InlineStyles",
                  [] {
                      // Ranges are start and end offsets with the end left out: "bold" is 0 to 4
                      // and "link" 28 to 32. The address has an underscore and brackets of its
                      // own, which must not end the link early or turn into styling.
                      return doc({makeParagraph(
                          styled("bold ital under strike code link tail",
                                 {{Attribution::bold(), 0, 4},
                                  {Attribution::italics(), 5, 9},
                                  {Attribution::underline(), 10, 15},
                                  {Attribution::strikethrough(), 16, 22},
                                  {Attribution::code(), 23, 27},
                                  {Attribution::link("https://example.com/a_(b)"), 28, 32}}))});
                  }},
        RoundTrip{"OverlappingStyles",
                  [] {
                      // Bold 0 to 5 and italics 3 to 8 cross without one holding the other, so
                      // their marks can't simply nest. The letter "d" at offset 3 carries all four
                      // styles at once.
                      return doc({makeParagraph(
                          styled("abcdefgh", {{Attribution::bold(), 0, 5},
                                              {Attribution::italics(), 3, 8},
                                              {Attribution::underline(), 1, 4},
                                              {Attribution::link("https://x.org"), 2, 6}}))});
                  }},
        RoundTrip{"HeadersAlignedAndQuotes",
                  [] {
                      // Alignment lives in the metadata, on a header as well as on paragraphs, and
                      // has to survive the trip. The stars in the quote are plain text and must
                      // not come back as italics.
                      return doc({withMeta(para("Title", "header1"), "textAlign", "center"),
                                  para("two", "header2"), para("six", "header6"),
                                  withMeta(para("right"), "textAlign", "right"),
                                  withMeta(para("justified"), "textAlign", "justify"),
                                  para("quoted *text*", "blockquote")});
                  }},
        RoundTrip{"CodeBlocksKeepTheirText",
                  [] {
                      // Nothing in a code block may be taken as a link, a formula or an escape.
                      // The first text ends in a backslash and an "n", while the second has a real
                      // line break whose following indent must stay.
                      return doc({para("x = a*b [[not a link]] $5$ \\n", "code"),
                                  para("line 1\n  line 2", "code"), para("after")});
                  }},
        RoundTrip{"TasksAtEveryState",
                  [] {
                      // Cancelled is a metadata entry beside the completed flag, so the three
                      // states need three different marks. The levels 0, 1 and 2 check the indent
                      // as well.
                      return doc({task("open"), task("done", true, 1),
                                  withMeta(task("cancelled", false, 2), "taskCancelled", true),
                                  para("between"), task("again")});
                  }},
        RoundTrip{"ListItems",
                  [] {
                      // The flag says whether the item is numbered and the last number is its
                      // level. The final item jumps from level 0 to 2, so the reader must take the
                      // level from the indent and not from the item before.
                      return doc({makeListItem(styled("one"), false, 0),
                                  makeListItem(styled("nested"), false, 1),
                                  makeListItem(styled("first"), true, 0),
                                  makeListItem(styled("deep"), true, 2), para("end")});
                  }},
        RoundTrip{"RuleImageTable",
                  [] {
                      // The bar inside "a | b" has to be written so that it doesn't split the cell
                      // into two columns.
                      return doc({para("above"), hr(), image("https://e.org/a.png"),
                                  table({{"h1", "h *2*"}, {"a | b", "c"}}), para("below")});
                  }},
        RoundTrip{"EmptyParagraphsKeepTheirCount",
                  [] {
                      // Blank lines also separate blocks, so empty paragraphs have to be told
                      // apart from mere gaps: at the start, two in a row, and straight after a
                      // rule.
                      return doc({para(""), para("a"), para(""), para(""), para("b"), hr(),
                                  para(""), para("c")});
                  }},
        RoundTrip{"TextThatLooksLikeMarkup",
                  [] {
                      // Each text would turn into another block, a style, a link or a formula if
                      // it were written bare. "&#91;" is the form the writer itself uses for "[",
                      // so the same five characters typed by a user must come back as five
                      // characters. The last paragraph holds a line break and must stay one block.
                      return doc({para("# not a header"), para("1. not a list"),
                                  para("- not a list either"), para("> not a quote"), para(":---:"),
                                  para("a*b_c `d` ~e~ \u00ACf\u00AC |g|"),
                                  para("[x](y) and [[wiki]] and \\ back\\slash"),
                                  para("$x$ costs $5 and $6 & &#91;"), para("---"),
                                  para("line one\nline two")});
                  }},
        RoundTrip{"Math",
                  [] {
                      // The second formula is a display one alone in its paragraph, with no text
                      // on either side of it.
                      return doc({makeParagraph(withMath("sum ", {"a+b", false}, " end")),
                                  makeParagraph(withMath("", {"\\int x", true}, ""))});
                  }},
        RoundTrip{"InternalLink",
                  [] {
                      // A link to a note is written in wiki form with its address decoded, so
                      // reading must encode the space as "%20" again to give an equal link.
                      return doc({makeParagraph(
                          styled("see Some Note",
                                 {{Attribution::link("kestrova://thought/Some%20Note"), 4, 13}}))});
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MarkdownWriter, LineFormsOfTheDialect) {
    // Tasks are indented two spaces for each level, so level 2 gives four.
    EXPECT_EQ(documentToMarkdown(doc({task("deep", false, 2)})), "    - [ ] deep");
    // List items get one level more than tasks: level 0 is written with two spaces and level 1
    // with four.
    EXPECT_EQ(documentToMarkdown(doc({makeListItem(styled("item"), false, 0)})), "  * item");
    EXPECT_EQ(documentToMarkdown(doc({makeListItem(styled("n"), true, 1)})), "    1. n");
    // With equal ranges the order of the marks is fixed, bold outside and underline inside.
    EXPECT_EQ(documentToMarkdown(doc({makeParagraph(
                  styled("x", {{Attribution::bold(), 0, 1}, {Attribution::underline(), 0, 1}}))})),
              "**\u00ACx\u00AC**");
    EXPECT_EQ(documentToMarkdown(doc({para("a"), para("b")})), "a\n\nb");
    // Neighbouring tasks are joined by one line break, while a paragraph after them needs an empty
    // line in between.
    EXPECT_EQ(documentToMarkdown(doc({task("a", true), task("b"), para("c")})),
              "- [x] a\n- [ ] b\n\nc");
    // A rule needs an empty line above it here but just one line break below.
    EXPECT_EQ(documentToMarkdown(
                  doc({withMeta(task("c", true), "taskCancelled", true), hr(), para("x")})),
              "- [-] c\n\n---\nx");
    EXPECT_EQ(documentToMarkdown(doc({table({{"a", "b"}, {"c", "d"}})})),
              "| a | b |\n| --- | --- |\n| c | d |");
    // Blocks without a markdown form are left out.
    auto audio = std::make_shared<Block>();
    audio->kind = BlockKind::Audio;
    audio->url = "kestrova-media://asset/a1";
    // The skipped block must not leave its separator behind, or an extra gap would read back as an
    // empty paragraph.
    EXPECT_EQ(documentToMarkdown(doc({para("a"), audio, para("b")})), "a\n\nb");
    // The label comes first and the note's id after the bar.
    EXPECT_EQ(documentToMarkdown(doc({makeParagraph(
                  styled("Note", {{Attribution::link("kestrova://thought/abc"), 0, 4}}))})),
              "[[Note|abc]]");
}

// The top-level elements another Markdown program makes of `markdown` ("p", "table", "hr", ...);
// empty when the program cannot run.
std::vector<std::string> topLevelElements(const std::string& program, const std::string& markdown) {
    const kestrova::testing::TempDir dir;
    const auto file = dir.path() / "note.md";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the program opens the file.
    std::ofstream(file) << markdown;
    std::string html;
    // A missing program still gives a pipe, because it is the shell that starts. The failure shows
    // up in the exit status from pclose, and the shell's message is thrown away.
    if (FILE* pipe = popen((program + " '" + file.string() + "' 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            html.append(buffer, n);
        }
        if (pclose(pipe) != 0) {
            return {};
        }
    }
    std::vector<std::string> out;
    // Counts how many elements are open and records a name when none is. In "<p><img /></p><hr />"
    // the "p" is recorded and raises the depth to 1, "img" is passed over, "</p>" brings it back
    // to 0, and "hr" is recorded.
    int depth = 0;
    for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        const bool closing = html.compare(at + 1, 1, "/") == 0;
        const std::size_t from = at + (closing ? 2 : 1);
        const std::string name = html.substr(from, html.find_first_of(" />", from) - from);
        const std::size_t end = html.find('>', at);
        // These elements have no closing tag, so counting them as open would leave the depth too
        // high and hide everything after them.
        const bool empty = name == "hr" || name == "br" || name == "img" ||
                           (end != std::string::npos && html[end - 1] == '/');
        if (closing) {
            --depth;
        } else {
            if (depth == 0) {
                out.push_back(name);
            }
            depth += empty ? 0 : 1;
        }
    }
    return out;
}

// A note's Markdown file opened in another program has the note's blocks: a paragraph after a
// table is no row of it, a line after a picture no part of its paragraph, two tables stay two.
TEST(MarkdownWriter, OtherReadersSeeTheSameBlocks) {
    const Document note =
        doc({para("above"), table({{"h1", "h2"}, {"a", "b"}}), para("below"),
             image("https://e.org/a.png"), para("under the picture"), image("https://e.org/b.png"),
             image("https://e.org/c.png"), hr(), table({{"x"}, {"1"}}), table({{"y"}, {"2"}}),
             image("https://e.org/d.png"), table({{"z"}, {"3"}}), para("last", "header2")});
    const std::string markdown = documentToMarkdown(note);
    // A picture is inline in Markdown, so one standing alone comes out as a "p". That makes
    // thirteen elements for the thirteen blocks of the note.
    const std::vector<std::string> gfm{"p",  "table", "p",     "p", "p",     "p", "p",
                                       "hr", "table", "table", "p", "table", "h2"};
    std::vector<std::string> common = gfm;
    // Plain cmark has no tables and reads each one as a paragraph of its text, so the list keeps
    // its length and just the names change.
    std::replace(common.begin(), common.end(), std::string("table"), std::string("p"));
    EXPECT_EQ(topLevelElements("cmark-gfm -e table", markdown), gfm) << markdown;
    EXPECT_EQ(topLevelElements("cmark", markdown), common) << markdown;
    // Without the program the comparisons above fail with an empty list, and this check then gives
    // the reason.
    ASSERT_FALSE(topLevelElements("cmark-gfm", "x").empty())
        << "cmark-gfm is not installed (scripts/install-deps installs it)";
    // Whatever the writer adds to keep the blocks apart for other programs must not come back here
    // as a block of its own.
    EXPECT_EQ(describe(markdownToDocument(markdown)), describe(note)) << markdown;
}

// Bodies stored before the line after tables and pictures read as they did.
TEST(MarkdownReader, TablesAndPicturesWrittenWithoutTheLineAfterThem) {
    // A table or picture ends at its own line here, so "below" and "under" start new paragraphs
    // without an empty line before them. The three line breaks after the last table stand for a
    // single empty paragraph.
    EXPECT_EQ(
        describe(markdownToDocument("| a | b |\n| --- | --- |\n| c | d |\nbelow\n\n"
                                    "![](https://e.org/a.png)\nunder\n\n"
                                    "![](https://e.org/b.png)\n![](https://e.org/c.png)\n---\n"
                                    "| x |\n| --- |\n\n\nafter an empty line")),
        describe(doc({table({{"a", "b"}, {"c", "d"}}), para("below"), image("https://e.org/a.png"),
                      para("under"), image("https://e.org/b.png"), image("https://e.org/c.png"),
                      hr(), table({{"x"}}), para(""), para("after an empty line")})));
    // The same blocks written today carry the line, and the empty paragraph still counts once.
    const Document withEmpty =
        doc({table({{"x"}}), para(""), para("after"), image("u"), para("end")});
    EXPECT_EQ(describe(markdownToDocument(documentToMarkdown(withEmpty))), describe(withEmpty))
        << documentToMarkdown(withEmpty);
}

TEST(MarkdownWriter, SelectionWritesListsWithoutTheExtraLevel) {
    Document d = doc({makeListItem(styled("item"), false, 1), task("todo", false, 1)});
    DocumentSelection all{{d.at(0)->id, 0}, {d.at(1)->id, 4}};
    // The list item is at level 1, which a whole document writes with four spaces, but a selection
    // writes two. The task keeps its usual two spaces for level 1.
    EXPECT_EQ(markdownForSelection(d, all), "  * item\n\n  - [ ] todo");
    DocumentSelection part{{d.at(0)->id, 1}, {d.at(0)->id, 3}};
    // Offsets 1 to 3 of "item" cover "te", and a list item selected in part still gets its marker.
    EXPECT_EQ(markdownForSelection(d, part), "  * te");
}

// A document read from nothing still has one block, so code that uses the first block finds one.
TEST(MarkdownReader, EmptyAndWhiteSpaceGiveOneEmptyParagraph) {
    for (const char* md : {"", "   \n\t\n  "}) {
        EXPECT_EQ(describe(markdownToDocument(md)),
                  std::vector<std::string>{R"(P {"blockType":"paragraph"} '')"});
    }
}

TEST(MarkdownReader, CancelledTasks) {
    auto d = markdownToDocument("- [-] dropped\n- [x] done");
    ASSERT_EQ(d.size(), 2u);
    EXPECT_TRUE(d.at(0)->isTaskCancelled());
    // A cancelled task doesn't count as completed; the two are stored apart.
    EXPECT_FALSE(d.at(0)->completed);
    EXPECT_EQ(d.at(0)->text.toUtf8(), "dropped");

    // The note-row markdown path reads "[-]" without the cancelled step.
    auto row =
        thoughtToDocument(StoredBody{"- [-] dropped", std::nullopt, "markdown", std::nullopt});
    EXPECT_FALSE(std::any_of(row.blocks().begin(), row.blocks().end(),
                             [](const BlockPtr& b) { return b->isTaskCancelled(); }));

    // A task line inside a code fence is counted but makes no task: the marks are dropped.
    auto mismatch = markdownToDocument("- [-] a\n\n```\n- [ ] b\n```");
    EXPECT_EQ(mismatch.at(0)->kind, BlockKind::Task);
    EXPECT_FALSE(mismatch.at(0)->isTaskCancelled());
}

TEST(MarkdownReader, UnescapesAndReadsOlderMarkdownAsBefore) {
    struct Case {
        const char* markdown;
        const char* text;
    };
    // The backslash goes away before a star but stays before a letter, as in the file path. Marks
    // that don't form a pair, or that stand inside a word or between spaces, stay as text and
    // leave no style.
    for (const auto& c : std::vector<Case>{{"Hello \\*world\\*", "Hello *world*"},
                                           {"C:\\path\\file", "C:\\path\\file"},
                                           {"snake_case_name", "snake_case_name"},
                                           {"2 * 3 * 4", "2 * 3 * 4"},
                                           {"a [b] c", "a [b] c"},
                                           {"**unclosed", "**unclosed"}}) {
        auto d = markdownToDocument(c.markdown);
        ASSERT_EQ(d.size(), 1u) << c.markdown;
        EXPECT_EQ(d.at(0)->text.toUtf8(), c.text) << c.markdown;
        EXPECT_TRUE(d.at(0)->text.spans.empty()) << c.markdown;
    }
    auto styledOld = markdownToDocument("__bold__ _it_ ~~gone~~");
    // Each entry in angle brackets is the number of the style's kind and its range in the text
    // without marks: "it" is at 5 to 7 once the underscores are gone.
    EXPECT_EQ(describeText(styledOld.at(0)->text), "'bold it gone' <0 0-4> <1 5-7> <3 8-12>");
}

TEST(MarkdownReader, Math) {
    struct Case {
        const char* markdown;
        std::vector<std::string> blocks;
    };
    // A formula takes one character in the text, and the number after "@" is its offset: in the
    // case with two, the first is at 0, " and " fills 1 to 5, and the second is at 6. A display
    // formula on a line of its own becomes a separate paragraph, but within a line it stays in
    // place. Prices, escaped dollars and code stay plain text.
    const std::vector<Case> cases{
        {"costs $5 and $6", {R"(P {"blockType":"paragraph"} 'costs $5 and $6')"}},
        {"\\$x\\$", {R"(P {"blockType":"paragraph"} '$x$')"}},
        {"`$x$`", {R"(P {"blockType":"paragraph"} '$x$' <4 0-3>)"}},
        {"a $x^2$ b", {"P {\"blockType\":\"paragraph\"} 'a \xEF\xBF\xBC b' {math x^2 @2}"}},
        {"text\n$$E=mc^2$$\nmore",
         {R"(P {"blockType":"paragraph"} 'text')",
          "P {\"blockType\":\"paragraph\"} '\xEF\xBF\xBC' {math E=mc^2 display @0}",
          R"(P {"blockType":"paragraph"} 'more')"}},
        {"see $$E$$ inline",
         {"P {\"blockType\":\"paragraph\"} 'see \xEF\xBF\xBC inline' {math E display @4}"}},
        {"\\(a\\) and \\[b\\]",
         {"P {\"blockType\":\"paragraph\"} '\xEF\xBF\xBC and \xEF\xBF\xBC' {math a @0} {math b "
          "display @6}"}},
        {"```\n$x$\n```", {R"(P {"blockType":"code"} '$x$')"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(markdownToDocument(c.markdown)), c.blocks) << c.markdown;
    }
    // Math in a table row stays written text.
    auto t = markdownToDocument("| $a$ | b |\n| --- | --- |\n| c | d |");
    ASSERT_EQ(t.at(0)->kind, BlockKind::Table);
    EXPECT_EQ(t.at(0)->rows[0][0]->text.toUtf8(), "$a$");
    EXPECT_TRUE(t.at(0)->rows[0][0]->text.placeholders.empty());
}

TEST(MarkdownReader, MathWritesBackWithItsDelimiters) {
    auto d = doc({makeParagraph(withMath("a ", {"x", false}, " b "))});
    // The second formula is added to a copy, which then takes the place of the first block in the
    // document.
    auto copy = std::make_shared<Block>(*d.at(0));
    copy->text.appendPlaceholder(MathPlaceholder{"y", true});
    d.replace(0, copy);
    // The display flag decides between single and double dollars; the plain text below keeps just
    // the formula's source.
    EXPECT_EQ(documentToMarkdown(d), "a $x$ b $$y$$");
    EXPECT_EQ(documentToPlaintext(d), "a x b y");
}

TEST(MarkdownReader, WikiLinks) {
    auto d = markdownToDocument("go [[My Note]] or [[label|id 7]] or [[x]](y) or `[[code]]`");
    ASSERT_EQ(d.size(), 1u);
    const auto& t = d.at(0)->text;
    // "[[x]](y)" is no wiki link: it reads as a link whose text keeps one pair of brackets.
    EXPECT_EQ(t.toUtf8(), "go My Note or label or [x] or [[code]]");
    std::vector<std::string> links;
    // Inline code is a span too, so the links are picked out by kind.
    for (const auto& s : t.spans) {
        if (s.attribution.kind == K::Link)
            links.push_back(s.attribution.value);
    }
    EXPECT_EQ(links, (std::vector<std::string>{"kestrova://thought/My%20Note",
                                               "kestrova://thought/id%207", "y"}));
    // A wiki link without a bar is written with both parts, since its label and its target are
    // stored separately. Brackets that are plain text, even inside code, are written as entities
    // so that they can't form a wiki link on the next read.
    EXPECT_EQ(documentToMarkdown(d),
              "go [[My Note|My Note]] or [[label|id 7]] or [&#91;x&#93;](y) or "
              "`&#91;&#91;code&#93;&#93;`");
    // A fenced block keeps wiki brackets as written.
    auto code = markdownToDocument("```\n[[keep]]\n```");
    EXPECT_EQ(code.at(0)->text.toUtf8(), "[[keep]]");
    // A markdown image whose address is a note link stays an image.
    EXPECT_EQ(internalLinksToWikiLinks("![a](kestrova://thought/x) [b](kestrova://thought/y)"),
              "![a](kestrova://thought/x) [[b|y]]");
}

TEST(MarkdownReader, AiCitationsBecomeNoteLinks) {
    auto d = markdownToDocument("As noted [thought:42].");
    const auto& t = d.at(0)->text;
    // The brackets stay in the visible text, and the link is added as a style on top of it.
    EXPECT_EQ(t.toUtf8(), "As noted [thought:42].");
    ASSERT_EQ(t.spans.size(), 1u);
    EXPECT_EQ(t.spans[0].attribution.value, "kestrova://thought/42");
}

TEST(MarkdownReader, EmailLinksThatRepeatTheAddress) {
    struct Case {
        const char* markdown;
        bool keepsLink;
    };
    // The link is dropped when its text is the address itself, compared without regard to case. A
    // subject after the address, or any other link text, holds something that would be lost, so
    // those links stay.
    for (const auto& c : std::vector<Case>{{"[Bob@Example.com](mailto:bob@example.com)", false},
                                           {"[bob@x.org](mailto:bob@x.org?subject=hi)", true},
                                           {"[write me](mailto:bob@x.org) bob@", true}}) {
        auto d = markdownToDocument(c.markdown);
        EXPECT_EQ(!d.at(0)->text.spans.empty(), c.keepsLink) << c.markdown;
    }
}

TEST(MarkdownInline, EscapedTextReadsBackExactly) {
    // The list mixes single marks, whole constructs, an entity and trailing spaces, each of which
    // the writer has to escape so that the parser gives back the same text.
    for (const char* s : {"*", "**a**", "\\", "`", "[", "]]", "~", "\u00AC", "_a_", "&#91;", "a  ",
                          "![x](y)", "$", "$$", "\\(x\\)", "<a>", "|"}) {
        auto t = AttributedText::fromUtf8(s);
        EXPECT_EQ(parseInlineMarkdown(inlineMarkdown(t)).toUtf8(), s) << inlineMarkdown(t);
    }
}

TEST(MarkdownExtensions, ProtectMathLeavesOtherDollarsAlone) {
    EXPECT_TRUE(protectMathInMarkdown("plain text").placeholders.empty());
    // Dollars with spaces just inside them are not taken as a formula.
    EXPECT_TRUE(protectMathInMarkdown("$ x $").placeholders.empty());
    auto p = protectMathInMarkdown("$$x$$");
    ASSERT_EQ(p.placeholders.size(), 1u);
    // The formula is swapped for the digit 0 between two private-use characters. The literal is
    // split because a hex escape takes in every hex digit after it, so "0" right after "\x80"
    // would become part of the escape.
    EXPECT_EQ(p.text,
              "\xEE\x80\x80"
              "0\xEE\x80\x81");
    EXPECT_EQ(mathMarkdown({"x", true}), "$$x$$");
}

}  // namespace
}  // namespace kestrova::thought_editor
