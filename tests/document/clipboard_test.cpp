/*
 * Checks both directions of the note clipboard: clipboardHtmlForRange turns a document range into
 * HTML, and documentFromClipboardHtml, readClipboardHtml and assemblePastedHtml turn HTML back
 * into blocks. The HTML written here carries a base64 JSON payload in a marker attribute beside
 * the visible markup, so the copy cases look at both. The foreign cases pair markup with the
 * expected describe() lines, where a span reads as a style number and a character range.
 * readClipboardHtml lists pictures apart from the document and ties them to its blocks by node id,
 * so that a later step can decide which ones stay.
 */
#include <gtest/gtest.h>

#include "core/text/base64.h"
#include "core/text/regex.h"
#include "doc_helpers.h"
#include "document/body_json.h"
#include "document/editor_clipboard.h"

namespace kestrova::thought_editor {
namespace {

using namespace testing;

// A fresh id per call keeps two images with the same url apart as blocks.
std::shared_ptr<Block> image(std::string url) {
    auto b = std::make_shared<Block>();
    b->id = newNodeId();
    b->kind = BlockKind::Image;
    b->url = std::move(url);
    return b;
}

// Cuts the attribute value out up to the next quote, a character base64 never contains, and
// decodes it. A missing marker and a value that does not decode both give an empty string.
std::string payloadOf(const std::string& html) {
    static const text::Regex marker(R"re(data-kestrova-document="([^"]*)")re");
    auto m = marker.search(html);
    if (!m)
        return {};
    auto bytes = text::base64Decode(m->group(1));
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(ClipboardHtml, CopyOfHalfAParagraphAndATask) {
    // The two metadata entries part ways below: the expected payload keeps taskCancelled and has
    // no taskId.
    auto t = withMeta(withMeta(task("todo", true), "taskId", "t-1"), "taskCancelled", true);
    const Document d({makeParagraph(styled("hello <world>", {{Attribution::bold(), 0, 5}})), t});
    const DocumentSelection range{{d.at(1)->id, 4}, {d.at(0)->id, 6}};  // backwards on purpose
    const std::string html = clipboardHtmlForRange(d, range);
    EXPECT_NE(html.find(R"(data-kestrova-node-count="2")"), std::string::npos);
    // The markup shows the task as a checked list item but not that it is cancelled; that state
    // travels in the payload alone.
    EXPECT_NE(
        html.find("<p>&lt;world&gt;</p><ul><li><input type=\"checkbox\" checked>todo</li></ul>"),
        std::string::npos)
        << html;
    auto payload = documentFromJson(payloadOf(html));
    EXPECT_EQ(describe(payload),
              (std::vector<std::string>{R"(P {"blockType":"paragraph"} '<world>')",
                                        R"(T done {"taskCancelled":true} 'todo')"}));
    EXPECT_TRUE(payload.at(1)->isTaskCancelled());
}

TEST(ClipboardHtml, OwnHtmlPastesBackWithFreshTableIds) {
    auto table = std::make_shared<Block>();
    table->id = newNodeId();
    table->kind = BlockKind::Table;
    // This value must be gone after the paste, or the copy and its source would both claim to be
    // T1.
    table->metadata["kestrova.tableIdentity"] = "T1";
    table->rows = {{para("a", "tableHeader"), para("b", "tableHeader")}};
    const Document d({para("x"), table, image("https://e.org/p.png")});
    // An image is one position wide: offset 1 lies behind it, so the range takes it in.
    const std::string html = clipboardHtmlForRange(d, {{d.at(0)->id, 0}, {d.at(2)->id, 1}});
    // Slashes in the attribute are written as character references; the last check of this test
    // shows that the url still comes back unchanged.
    EXPECT_NE(html.find("<img src=\"https:&#x2F;&#x2F;e.org&#x2F;p.png\">"), std::string::npos);
    auto pasted = documentFromClipboardHtml("<html><body>" + html + "</body></html>");
    // Reading the payload adds an empty paragraph after the image; the node count drops it.
    ASSERT_EQ(pasted.size(), 3u);
    EXPECT_EQ(pasted.at(0)->text.toUtf8(), "x");
    EXPECT_EQ(pasted.at(1)->kind, BlockKind::Table);
    EXPECT_FALSE(pasted.at(1)->metadata.contains("kestrova.tableIdentity"));
    // New ids have to reach down to the cells. With only the table renewed, a paste into the
    // source document would hold the same cell ids twice.
    EXPECT_NE(pasted.at(1)->rows[0][0]->id, table->rows[0][0]->id);
    EXPECT_EQ(pasted.at(2)->url, "https://e.org/p.png");
}

TEST(ClipboardHtml, CodeBlocksKeepLineBreaksAndThePayloadKeepsTheLanguage) {
    const Document d({withMeta(para("a < b\nc", "code"), "codeLanguage", "python")});
    // "a < b\nc" has 7 characters, the line break included, so the range covers the whole block.
    const std::string html = clipboardHtmlForRange(d, {{d.at(0)->id, 0}, {d.at(0)->id, 7}});
    // The code element names no language, which is why the payload is searched for it separately.
    EXPECT_NE(html.find("<pre><code>a &lt; b\nc</code></pre>"), std::string::npos);
    EXPECT_NE(payloadOf(html).find(R"("code-block":"python")"), std::string::npos);
}

TEST(ClipboardHtml, ImageRangesAndAssets) {
    auto row = std::make_shared<Block>();
    row->id = newNodeId();
    row->kind = BlockKind::ImageRow;
    // The blanks around r1 are deliberate input: the id list below expects it trimmed.
    row->imageRowItems = {{" r1 ", std::nullopt}, {"r2", std::nullopt}};
    const Document d({image("kestrova-media://asset/i1"), row, para("t")});
    const DocumentSelection images{{d.at(0)->id, 0}, {d.at(1)->id, 1}};
    EXPECT_TRUE(rangeConsistsOfImageBlocks(d, images));
    // One text block at the end is enough to make the answer false.
    EXPECT_FALSE(rangeConsistsOfImageBlocks(d, {{d.at(0)->id, 0}, {d.at(2)->id, 1}}));
    // Ids come in document order, with a row giving its items from left to right. For a single
    // image the id is the part of the url after "asset/".
    EXPECT_EQ(imageAssetIdsInRange(d, images), (std::vector<std::string>{"i1", "r1", "r2"}));
    // A media image adds no element to the HTML.
    EXPECT_EQ(clipboardHtmlForRange(d, {{d.at(0)->id, 0}, {d.at(0)->id, 1}}).find("<img"),
              std::string::npos);
}

TEST(ForeignHtml, InlineStylesListsTablesAndLooseText) {
    struct Case {
        const char* html;
        std::vector<std::string> blocks;
    };
    // Style 0 is bold and 1 italic; weight 700 counts as bold, 500 does not. A nested list item
    // follows its parent as a block of its own with indent 1. The table's first row has two cells
    // against three in the second, so it is filled up with an empty paragraph. Runs of white space
    // shrink to one blank and vanish at the start of a paragraph, but one at the end stays ('loose
    // text '). Inside pre the blanks are kept and "\r\n" becomes "\n".
    const std::vector<Case> cases{
        {"<i><b>both</b></i>", {R"(P {"blockType":"paragraph"} 'both' <0 0-4> <1 0-4>)"}},
        {R"(<span style="font-weight: 700">b</span><span style="FONT-WEIGHT:500">n</span>)",
         {R"(P {"blockType":"paragraph"} 'bn' <0 0-1>)"}},
        {R"(<span style="text-decoration: underline line-through">u</span>)",
         {R"(P {"blockType":"paragraph"} 'u' <2 0-1> <3 0-1>)"}},
        {R"(<ul><li><input type="checkbox" checked>done</li><li><input type="checkbox">open)"
         R"(<ul><li>sub</li></ul></li></ul>)",
         {R"(T done {"blockType":"task"} 'done')", R"(T {"blockType":"task"} 'open')",
          R"(L indent=1 {"blockType":"listItem"} 'sub')"}},
        {R"(<ul><li data-type="taskItem" data-checked="true">x</li></ul><ol><li>n</li></ol>)",
         {R"(T done {"blockType":"task"} 'x')", R"(L ordered {"blockType":"listItem"} 'n')"}},
        {"<table><tr><td>a</td><td>b</td></tr><tr><th>c</th><td>d</td><td>e</td></tr></table>",
         {R"(Table [(P {"blockType":"paragraph"} 'a')(P {"blockType":"paragraph"} 'b')(P {"blockType":"paragraph"} '')] [(P {"blockType":"paragraph"} 'c')(P {"blockType":"paragraph"} 'd')(P {"blockType":"paragraph"} 'e')])"}},
        {"loose  text <p>para</p>\n  <p> second\n line </p>",
         {R"(P {"blockType":"paragraph"} 'loose text ')", R"(P {"blockType":"paragraph"} 'para')",
          R"(P {"blockType":"paragraph"} 'second line ')"}},
        {"<h2>Head</h2><blockquote>q<br>r</blockquote><pre>x\r\n  y</pre><hr>",
         {R"(P {"blockType":"header2"} 'Head')", "P {\"blockType\":\"blockquote\"} 'q\nr'",
          "P {\"blockType\":\"code\"} 'x\n  y'", R"(Hr {"blockType":"horizontalRule"})"}},
        {"<div><script>alert(1);</script><style>p{}</style>safe</div>",
         {R"(P {"blockType":"paragraph"} 'safe')"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(documentFromClipboardHtml(c.html)), c.blocks) << c.html;
    }
}

// A picture written into the markup stands where it was, as a block of its own; a picture at any
// other address is left out.
TEST(ForeignHtml, PicturesInTheMarkupStandAsImageBlocks) {
    struct Case {
        const char* html;
        std::vector<std::string> blocks;
        std::vector<std::string> urls;
        // Where the pictures cannot be kept: the rest, a paragraph they cut whole again.
        std::vector<std::string> rest;
    };
    // No url is expected on these blocks: the data URL is found in the picture list instead.
    const std::string img = R"(Img {"blockType":"image"})";
    // Blanks next to a cut in a paragraph go away, and joining puts one back: 'Before' and 'after'
    // become 'Before after'. A list item keeps its blank ('item '). A picture in a list item or a
    // table cell moves behind the whole item or table, leaving the cell empty. The data scheme
    // counts in upper case and with blanks around it; the address is trimmed but keeps its case. A
    // div holding nothing but pictures leaves no block at all once they are dropped.
    const std::vector<Case> cases{
        {R"(<p><b>Before</b> <img src="data:image/png;base64,iVBO"> after</p>)",
         {R"(P {"blockType":"paragraph"} 'Before' <0 0-6>)", img,
          R"(P {"blockType":"paragraph"} 'after')"},
         {"data:image/png;base64,iVBO"},
         {R"(P {"blockType":"paragraph"} 'Before after' <0 0-6>)"}},
        {"<div><img src=\" DATA:image/gif;base64,R0lG \"><img src=\"data:,x\"></div>",
         {img, img},
         {"DATA:image/gif;base64,R0lG", "data:,x"},
         {}},
        {R"(<ul><li>item <img src="data:a"></li></ul><table><tr><td><img src="data:b">)"
         R"(</td></tr></table><h1>T<img src="data:c"></h1>)",
         {R"(L {"blockType":"listItem"} 'item ')", img,
          R"(Table [(P {"blockType":"paragraph"} '')])", img, R"(P {"blockType":"header1"} 'T')",
          img},
         {"data:a", "data:b", "data:c"},
         {R"(L {"blockType":"listItem"} 'item ')", R"(Table [(P {"blockType":"paragraph"} '')])",
          R"(P {"blockType":"header1"} 'T')"}},
        {R"(<img src="https://example.org/a.png"><img src="javascript:x"><img>text)",
         {R"(P {"blockType":"paragraph"} 'text')"},
         {},
         {R"(P {"blockType":"paragraph"} 'text')"}},
        // Two paragraphs, each cut by two pictures: joined each on its own, never into one.
        {R"(<p>a <img src="data:1"> b <img src="data:2"> c</p><p><img src="data:3">d)"
         R"( <img src="data:4"></p>)",
         {R"(P {"blockType":"paragraph"} 'a')", img, R"(P {"blockType":"paragraph"} 'b')", img,
          R"(P {"blockType":"paragraph"} 'c')", img, R"(P {"blockType":"paragraph"} 'd')", img},
         {"data:1", "data:2", "data:3", "data:4"},
         {R"(P {"blockType":"paragraph"} 'a b c')", R"(P {"blockType":"paragraph"} 'd')"}},
    };
    for (const auto& c : cases) {
        const ClipboardHtml pasted = readClipboardHtml(c.html);
        EXPECT_EQ(describe(pasted.document), c.blocks) << c.html;
        std::vector<std::string> urls;
        for (const auto& picture : pasted.pictures) {
            urls.push_back(picture.dataUrl);
            const auto block = pasted.document.byId(picture.nodeId);
            // Stops here when the id leads nowhere, before the pointer is used.
            ASSERT_TRUE(block) << c.html;
            EXPECT_EQ(block->kind, BlockKind::Image);
        }
        // The vectors are compared in order, so pictures must be listed as they stand in the
        // markup.
        EXPECT_EQ(urls, c.urls) << c.html;
        // The one-step reader has nowhere to put the pictures, so it gives the text with its cuts
        // closed.
        EXPECT_EQ(describe(documentFromClipboardHtml(c.html)), c.rest) << c.html;
    }
}

// Some pictures kept, some left out (a type notes do not keep): the text a left-out one stood in
// is whole again, the kept ones cut it as before.
TEST(ForeignHtml, APictureLeftOutLeavesItsParagraphWhole) {
    const ClipboardHtml pasted = readClipboardHtml(
        R"(<p>one <img src="data:1"> two <img src="data:2"> three <img src="data:3"> four</p>)");
    ASSERT_EQ(pasted.pictures.size(), 3u);
    // Builds the callback that decides on a picture by its node id. The inner lambda copies url
    // because it is returned and outlives the parameter, while pasted is only referred to.
    const auto keptUrl = [&](const std::string& url) {
        return [&, url](const std::string& nodeId) -> BlockPtr {
            for (const auto& picture : pasted.pictures) {
                if (picture.nodeId == nodeId && picture.dataUrl == url) {
                    return image("kestrova-media://asset/kept");
                }
            }
            // Null means the picture is left out and the cut it made is closed.
            return nullptr;
        };
    };
    const std::string kept = "Img url=kestrova-media://asset/kept";
    // The three pictures cut the text into four pieces. Keeping only the second closes the first
    // and third cuts, giving 'one two' and 'three four'.
    EXPECT_EQ(describe(assemblePastedHtml(pasted, keptUrl("data:2"))),
              (std::vector<std::string>{R"(P {"blockType":"paragraph"} 'one two')", kept,
                                        R"(P {"blockType":"paragraph"} 'three four')"}));
    // Keeping the third closes two cuts in a row, so three pieces have to join into one paragraph.
    EXPECT_EQ(describe(assemblePastedHtml(pasted, keptUrl("data:3"))),
              (std::vector<std::string>{R"(P {"blockType":"paragraph"} 'one two three')", kept,
                                        R"(P {"blockType":"paragraph"} 'four')"}));
}

TEST(ForeignHtml, LinksKeepOnlySafeSchemes) {
    auto d = documentFromClipboardHtml(
        R"x(<a href="javascript:alert(1)">x</a> <a href="https://ok.org">y</a> )x"
        R"(<a href="kestrova://thought/1">z</a> <a href="file:///etc/passwd">w</a>)");
    std::vector<std::string> links;
    for (const auto& s : d.at(0)->text.spans)
        links.push_back(s.attribution.value);
    // Four links go in and two spans come out, in text order; the javascript and file addresses
    // leave no span.
    EXPECT_EQ(links, (std::vector<std::string>{"https://ok.org", "kestrova://thought/1"}));
    // The same holds for links inside a pasted payload.
    const Document evil({makeParagraph(styled("x", {{Attribution::link("javascript:x"), 0, 1}}))});
    const std::string html =
        clipboardHtmlForRange(evil, {{evil.at(0)->id, 0}, {evil.at(0)->id, 1}});
    // Only the whole round trip is checked, so the link may be dropped on writing or on reading.
    EXPECT_TRUE(documentFromClipboardHtml(html).at(0)->text.spans.empty());
}

TEST(ForeignHtml, BrokenMarkerFallsBackToTheHtml) {
    // "@@@" is not base64, so decoding already fails and the paragraph inside the div is read
    // instead.
    auto d = documentFromClipboardHtml(R"(<div data-kestrova-document="@@@"><p>visible</p></div>)");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d.at(0)->text.toUtf8(), "visible");
    // This value does decode but is no JSON, so the fallback has to work at the second stage too.
    // The div is empty, which gives one empty paragraph, whereas an empty string gives no block.
    const std::string notJson = text::base64Encode(std::string("not json"));
    auto e = documentFromClipboardHtml("<div data-kestrova-document=\"" + notJson + "\"></div>");
    EXPECT_EQ(describe(e), std::vector<std::string>{R"(P {"blockType":"paragraph"} '')"});
    EXPECT_TRUE(documentFromClipboardHtml("").empty());
}

}  // namespace
}  // namespace kestrova::thought_editor
