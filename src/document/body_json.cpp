/*
 * Turns a document into a list of Quill-style insert ops and back. Writing goes block by block
 * through appendBlockOps: a text block becomes its inline runs followed by a newline op that
 * carries the block's attributes, other blocks become one embed op. Reading feeds the ops in order
 * to a DeltaReader, which gathers inline content until a newline or a block embed closes the line.
 * Embeds that readBlockEmbed cannot read are kept whole as opaque blocks and written back
 * unchanged. documentFromDeltaJson throws on a body of the wrong shape, while documentFromJson
 * answers with an empty document.
 */
#include "document/body_json.h"

#include <algorithm>
#include <cmath>

#include "core/json/json_reader.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "document/code_language_names.h"
#include "document/markdown_extensions.h"

namespace kestrova::thought_editor {

namespace {

using json = nlohmann::ordered_json;
using Kind = Attribution::Kind;

// Stands for a line break inside a block, because a newline in the ops ends the block.
// appendTextOps puts it in and DeltaReader::text turns it back; code and quotes use real newlines
// instead.
constexpr char16_t kLineSeparator = u'\u2028';

// Reads a whole number from 1 to 1,000,000,000 out of an integer, a float or a numeric string;
// anything else gives nullopt. 320.5 rounds to 321, "320" is 320, and 0.4 rounds to 0 and is
// refused.
std::optional<int> positiveInt(const json& v) {
    long long n = 0;
    if (v.is_number_integer()) {
        n = v.get<long long>();
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        // Must come before llround, whose result is unspecified for NaN, infinity or a value that
        // does not fit.
        if (!std::isfinite(d) || std::fabs(d) > 1e9) {
            return std::nullopt;
        }
        n = std::llround(d);
    } else if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        try {
            std::size_t used = 0;
            n = std::stoll(s, &used);
            // stoll stops at the first character it cannot use, so "320px" would pass as 320
            // without this test. It throws on an empty or overflowing string, which the catch
            // turns into nullopt.
            if (used != s.size()) {
                return std::nullopt;
            }
        } catch (const std::exception&) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    if (n < 1 || n > 1'000'000'000) {
        return std::nullopt;
    }
    return static_cast<int>(n);
}

// Gives the trimmed text. Callers that must keep the value as written use this only as a test and
// then copy the original.
std::optional<std::string> nonBlank(const json& v) {
    if (!v.is_string()) {
        return std::nullopt;
    }
    auto t = text::trim(v.get_ref<const std::string&>());
    if (t.empty()) {
        return std::nullopt;
    }
    return std::string(t);
}

// Returns null for a missing key and for a value that is not an object, so lookups need no type
// check first. The pointer goes into obj and lasts only as long as that entry does.
const json* field(const json& obj, const char* key) {
    if (!obj.is_object()) {
        return nullptr;
    }
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// --- writing ---

void appendTextOps(const AttributedText& text, json& ops, bool keepNewlines) {
    // Runs, characters and placeholders are all read from this one copy, so their indexes agree.
    const AttributedText t = text.storedForm();
    for (const auto& run : t.runs()) {
        const json attrs = inlineAttributesJson(run.attributions);
        std::u16string chunk;
        // Ends the text gathered so far as one op, and adds nothing when there is none. A bold run
        // of "a", a formula and "b" gives three ops, each with the bold attribute.
        auto flush = [&]() {
            if (chunk.empty()) {
                return;
            }
            json op = json::object();
            op["insert"] = text::fromUtf16(chunk);
            if (!attrs.empty()) {
                op["attributes"] = attrs;
            }
            ops.push_back(std::move(op));
            chunk.clear();
        };
        for (std::size_t i = run.start; i < run.end; ++i) {
            const char16_t c = t.text[i];
            // The placeholder character counts as an embed only when the map has an entry at that
            // index; otherwise it is written as ordinary text.
            auto p = c == kPlaceholderChar ? t.placeholders.find(i) : t.placeholders.end();
            if (p != t.placeholders.end()) {
                flush();
                if (const auto* m = std::get_if<MathPlaceholder>(&p->second)) {
                    json embed = json::object();
                    embed["formula"] = m->tex;
                    if (m->isDisplay) {
                        embed["display"] = true;
                    }
                    json op = json::object();
                    op["insert"] = std::move(embed);
                    if (!attrs.empty()) {
                        op["attributes"] = attrs;
                    }
                    ops.push_back(std::move(op));
                }
                continue;
            }
            // A line break inside a paragraph would end the block on reading.
            chunk += (c == u'\n' && !keepNewlines) ? kLineSeparator : c;
        }
        flush();
    }
}

// The block's format sits on the newline, not on the text before it, which is where Quill looks
// for it.
void appendLineEnd(json& ops, json attrs) {
    json op = json::object();
    op["insert"] = "\n";
    if (!attrs.empty()) {
        op["attributes"] = std::move(attrs);
    }
    ops.push_back(std::move(op));
}

// Writes a paragraph, list item or task. A "header2" paragraph "Hi" becomes {"insert":"Hi"} and
// then {"insert":"\n","attributes":{"header":2}}.
void writeTextBlock(const Block& b, json& ops) {
    json attrs = json::object();
    const std::string type = b.blockType();
    const bool code = b.kind == BlockKind::Paragraph && type == "code";
    const bool quote = b.kind == BlockKind::Paragraph && type == "blockquote";
    if (b.kind == BlockKind::Paragraph) {
        if (type.size() == 7 && type.starts_with("header") && type[6] >= '1' && type[6] <= '6') {
            attrs["header"] = type[6] - '0';
        } else if (quote) {
            attrs["blockquote"] = true;
        } else if (code) {
            auto lang = field(b.metadata, "codeLanguage");
            auto name = lang ? nonBlank(*lang) : std::nullopt;
            // A code block always gets a name here, "plain" when no language is set. The reader
            // leaves "plain" out of the metadata again, so a block without a language comes back
            // without one.
            attrs["code-block"] = name && *name != "plain" ? *name : "plain";
        }
    } else if (b.kind == BlockKind::ListItem) {
        attrs["list"] = b.ordered ? "ordered" : "bullet";
    } else {
        // Only tasks reach this branch, since appendBlockOps calls this method for just three
        // kinds.
        attrs["list"] = b.completed ? "checked" : "unchecked";
    }
    // Left out at 0, which is also what endLine assumes when the key is missing.
    if (b.indent != 0) {
        attrs["indent"] = b.indent;
    }
    if (auto a = field(b.metadata, "textAlign"); a && a->is_string()) {
        attrs["align"] = *a;
    }
    if (b.kind == BlockKind::Task) {
        if (auto id = field(b.metadata, "taskId"); id && nonBlank(*id)) {
            // Copied as stored; nonBlank only decides whether there is an id worth writing.
            attrs["taskId"] = *id;
        }
        if (b.isTaskCancelled()) {
            attrs["taskCancelled"] = true;
        }
    }
    if (code || quote) {
        // Quill ends every line of a code block or quote with the block's attributes.
        std::size_t from = 0;
        // Runs once more after the last newline, so an empty block still gets its one line end.
        // "a\nb" gives "a", a line end, "b", a line end, and endLine joins them again by their
        // matching key.
        while (true) {
            const auto nl = b.text.text.find(u'\n', from);
            const std::size_t to = nl == std::u16string::npos ? b.text.length() : nl;
            appendTextOps(b.text.slice(from, to), ops, true);
            appendLineEnd(ops, attrs);
            if (nl == std::u16string::npos) {
                break;
            }
            from = nl + 1;
        }
        return;
    }
    appendTextOps(b.text, ops, false);
    appendLineEnd(ops, std::move(attrs));
}

json embedOp(const char* key, json value) {
    json insert = json::object();
    insert[key] = std::move(value);
    json op = json::object();
    op["insert"] = std::move(insert);
    return op;
}

std::string describe(const Block& b) {
    return "Block(id: " + b.id + ", kind: " + std::to_string(static_cast<int>(b.kind)) + ")";
}

// --- reading ---

BlockPtr readImageRow(const json& v) {
    // Needs two children that each name an asset, and ignores further ones. Null makes
    // readBlockEmbed try the other formats, and in the end the op is kept as opaque.
    auto children = field(v, "children");
    if (!children || !children->is_array() || children->size() < 2) {
        return nullptr;
    }
    auto b = std::make_shared<Block>();
    b->kind = BlockKind::ImageRow;
    for (std::size_t i = 0; i < 2; ++i) {
        const json& c = (*children)[i];
        auto id = field(c, "assetId");
        auto asset = id ? nonBlank(*id) : std::nullopt;
        if (!asset) {
            return nullptr;
        }
        auto src = field(c, "source");
        b->imageRowItems.push_back({*asset, src ? nonBlank(*src) : std::nullopt});
    }
    auto display = field(v, "display");
    auto split = display ? field(*display, "split") : nullptr;
    auto s = split ? positiveInt(*split) : std::nullopt;
    // Clamping applies only to a positive number: 5 becomes 20 and 95 becomes 80, but 0 or "abc"
    // is no positive integer and gives the default of 50.
    b->split = s ? std::clamp(*s, 20, 80) : 50;
    auto height = display ? field(*display, "height") : nullptr;
    b->displayHeight = height ? positiveInt(*height) : std::nullopt;
    return b;
}

BlockPtr readImage(const json& v) {
    auto b = std::make_shared<Block>();
    b->kind = BlockKind::Image;
    if (v.is_string()) {
        b->url = v.get<std::string>();
    } else if (v.is_object()) {
        auto id = field(v, "assetId");
        // An asset id wins over a URL when both are present. It is held as a media link in url,
        // which appendBlockOps turns back into the id.
        if (auto asset = id ? nonBlank(*id) : std::nullopt) {
            b->url = mediaLinkForAsset(*asset);
        } else if (auto url = field(v, "url"); url && url->is_string()) {
            b->url = url->get<std::string>();
        }
        auto display = field(v, "display");
        auto width = display ? field(*display, "width") : nullptr;
        if (auto w = width ? positiveInt(*width) : std::nullopt) {
            b->metadata["displayWidth"] = *w;
        }
        auto src = field(v, "source");
        if (auto s = src ? nonBlank(*src) : std::nullopt) {
            b->metadata["sourceUrl"] = *s;
        }
    } else {
        return nullptr;
    }
    // Catches a blank string as well as an object with neither a usable id nor a URL.
    if (text::trim(b->url).empty()) {
        return nullptr;
    }
    return b;
}

BlockPtr readFile(const json& v) {
    auto b = std::make_shared<Block>();
    b->kind = BlockKind::File;
    // Takes both shapes that appendBlockOps writes: a bare URL string for a file without a name,
    // or an object with url and name. nonBlank is empty for an object, so the object case falls to
    // the next branch.
    if (auto url = nonBlank(v)) {
        b->url = *url;
    } else if (v.is_object()) {
        auto u = field(v, "url");
        auto url2 = u ? nonBlank(*u) : std::nullopt;
        if (!url2) {
            return nullptr;
        }
        b->url = *url2;
        auto n = field(v, "name");
        b->altText = n ? nonBlank(*n).value_or("") : "";
    } else {
        return nullptr;
    }
    b->metadata["blockType"] = "file";
    b->metadata["isDeletable"] = false;
    return b;
}

// Tries the block formats in their fixed order.
BlockPtr readBlockEmbed(const json& insert, TableIdSets& used) {
    // Made before any format is tried because tableFromJson needs it; the other formats get it at
    // the end. The id sets are shared by all tables of one body.
    const std::string nodeId = newNodeId();
    BlockPtr out;
    if (auto t = field(insert, "table"); t && (out = tableFromJson(*t, nodeId, used))) {
        return out;
    }
    // In this chain the branches with an empty body have already set out in their condition. A
    // reader that returns null lets the next key be tried, and out stays null when none fits.
    if (auto hr = field(insert, "hr"); hr && hr->is_boolean() && hr->get<bool>()) {
        auto b = std::make_shared<Block>();
        b->kind = BlockKind::HorizontalRule;
        b->metadata["blockType"] = "horizontalRule";
        out = b;
    } else if (auto row = field(insert, "image_row");
               row && row->is_object() && (out = readImageRow(*row))) {
    } else if (auto img = field(insert, "image"); img && (out = readImage(*img))) {
    } else if (auto video = field(insert, "video"); video && video->is_string()) {
        auto b = std::make_shared<Block>();
        b->kind = BlockKind::Video;
        b->url = video->get<std::string>();
        b->metadata["blockType"] = "video";
        out = b;
    } else if (auto audio = field(insert, "audio"); audio && nonBlank(*audio)) {
        auto b = std::make_shared<Block>();
        b->kind = BlockKind::Audio;
        b->url = audio->get<std::string>();
        b->metadata["blockType"] = "audio";
        b->metadata["isDeletable"] = false;
        out = b;
    } else if (auto file = field(insert, "file"); file && (out = readFile(*file))) {
    }
    if (out) {
        // The cast drops const from a block that was created as a mutable object in this call and
        // that nobody else holds yet.
        std::const_pointer_cast<Block>(out)->id = nodeId;
    }
    return out;
}

// Builds blocks from ops given in document order. line_ holds the inline content since the last
// line end, and lastKey_ tells whether the line before was part of a quote or code block that the
// next one may join. Call finish once, after the last op: it closes the open line and moves the
// blocks out.
class DeltaReader {
  public:
    // The attributes style the text and also give the block type of each line that ends inside s.
    // With "a\nb" and header 1, "a" becomes a header, while "b" waits in line_ and takes its type
    // from whichever op brings the next newline.
    void text(const std::string& s, const json& attrs) {
        const auto inline_ = inlineAttributesFromJson(attrs);
        std::u16string chunk;
        for (char16_t c : text::toUtf16(s)) {
            if (c == u'\n') {
                line_.appendPlain(chunk, inline_);
                chunk.clear();
                endLine(attrs);
                continue;
            }
            chunk += c == kLineSeparator ? u'\n' : c;
        }
        line_.appendPlain(chunk, inline_);
        lastWasEmbed_ = false;
    }

    // A formula is inline, so it joins the open line and does not end it. Its tex is kept
    // untrimmed.
    void formula(const json& embed, const json& attrs) {
        auto tex = field(embed, "formula");
        if (!tex || !nonBlank(*tex)) {
            return;
        }
        auto display = field(embed, "display");
        line_.appendPlaceholder(
            MathPlaceholder{tex->get<std::string>(),
                            display && display->is_boolean() && display->get<bool>()},
            inlineAttributesFromJson(attrs));
        lastWasEmbed_ = false;
    }

    void block(BlockPtr b) {
        // Text still open goes in first, as a plain paragraph, so that it stays ahead of the
        // embed.
        if (!line_.empty()) {
            endLine(json::object());
        }
        blocks_.push_back(std::move(b));
        // Needed even when no line was closed above: without it, quote lines on either side of an
        // embed would join into the block before them.
        lastKey_.clear();
        lastWasEmbed_ = true;
    }

    std::vector<BlockPtr> finish() {
        // Text without a final newline still becomes a block, a plain paragraph as no attributes
        // came with a line end.
        if (!line_.empty()) {
            endLine(json::object());
        } else if (lastWasEmbed_) {
            // The caret's paragraph after a trailing embed.
            blocks_.push_back(makeParagraph(AttributedText()));
        }
        return std::move(blocks_);
    }

  private:
    // Closes line_ as one block whose kind comes from the newline's attributes. A known list value
    // is looked at first, then header, blockquote and code-block, so {"list":"bullet","header":2}
    // gives a list item.
    void endLine(const json& attrs) {
        AttributedText t = std::move(line_);
        // A moved-from value has no promised content, so the next line starts from a fresh one.
        line_ = AttributedText();
        auto b = std::make_shared<Block>();
        b->id = newNodeId();
        b->text = std::move(t);
        b->metadata["blockType"] = "paragraph";
        std::string key;
        const json* list = field(attrs, "list");
        auto indent = field(attrs, "indent");
        // The range is wider than the 0 to 6 that indent edits allow, so a stored indent of 10 is
        // kept as it is. A value that is not an integer counts as 0.
        const int level =
            indent && indent->is_number_integer() ? std::clamp(indent->get<int>(), 0, 64) : 0;
        const std::string listValue = list && list->is_string() ? list->get<std::string>() : "";
        if (listValue == "checked" || listValue == "unchecked") {
            b->kind = BlockKind::Task;
            // Tasks and list items are told apart by kind, so the paragraph type set above is
            // taken off again.
            b->metadata.erase("blockType");
            b->completed = listValue == "checked";
            b->indent = level;
            if (auto id = field(attrs, "taskId"); id && nonBlank(*id)) {
                b->metadata["taskId"] = *id;
            }
            if (auto c = field(attrs, "taskCancelled"); c && c->is_boolean() && c->get<bool>()) {
                b->metadata["taskCancelled"] = true;
            }
        } else if (listValue == "ordered" || listValue == "bullet") {
            b->kind = BlockKind::ListItem;
            b->metadata.erase("blockType");
            b->ordered = listValue == "ordered";
            b->indent = level;
        } else {
            // Unknown list values and header levels degrade to a paragraph with its text.
            auto header = field(attrs, "header");
            auto quote = field(attrs, "blockquote");
            auto code = field(attrs, "code-block");
            if (header && header->is_number_integer() && header->get<int>() >= 1 &&
                header->get<int>() <= 6) {
                b->metadata["blockType"] = "header" + std::to_string(header->get<int>());
            } else if (quote && quote->is_boolean() && quote->get<bool>()) {
                b->metadata["blockType"] = "blockquote";
                key = "quote";
            } else if (code && !code->is_null() && !(code->is_boolean() && !code->get<bool>())) {
                b->metadata["blockType"] = "code";
                std::string lang =
                    code->is_string() ? std::string(text::trim(code->get<std::string>())) : "";
                // std::tolower is defined only for EOF and values that fit an unsigned char, hence
                // the lambda's parameter type.
                std::transform(lang.begin(), lang.end(), lang.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                // Another name of a language reads as its id ("JS" is javascript, "text" plain);
                // a name the menu does not offer is kept as written, so it is saved back.
                if (const auto id = codeLanguageForAlias(lang)) {
                    lang = std::string(*id);
                }
                if (!lang.empty() && lang != "plain") {
                    b->metadata["codeLanguage"] = lang;
                }
                // The language is part of the key, so neighbouring lines in two languages stay two
                // blocks. It is taken after the alias lookup, so two names of one language still
                // match.
                key = "code:" + lang;
            }
            b->indent = level;
        }
        if (auto a = field(attrs, "align"); a && a->is_string()) {
            b->metadata["textAlign"] = *a;
        }
        // An empty key never joins, which keeps ordinary paragraphs apart. Quote lines "a", "" and
        // "b" grow the one block from "a" to "a\n" to "a\n\nb". Only the text of the later line is
        // used; its new id and other fields go away with b.
        if (!key.empty() && key == lastKey_ && !blocks_.empty()) {
            // Consecutive lines of one quote or code block form one block.
            AttributedText joined = blocks_.back()->text;
            joined.appendPlain(u"\n");
            joined.append(b->text);
            blocks_.back() = withText(*blocks_.back(), std::move(joined));
        } else {
            blocks_.push_back(std::move(b));
        }
        // Stored even when empty, so a plain line between two quotes ends the first one.
        lastKey_ = key;
        lastWasEmbed_ = false;
    }

    std::vector<BlockPtr> blocks_;
    AttributedText line_;
    std::string lastKey_;
    bool lastWasEmbed_ = false;
};

}  // namespace

// Adds the keys in a fixed order, whatever the order of the attributions. The ordered JSON type
// keeps that order, so the same set of styles gives the same bytes. If a kind occurs twice, the
// first one is written.
json inlineAttributesJson(const std::vector<Attribution>& attributions) {
    json out = json::object();
    auto has = [&](Kind k) -> const Attribution* {
        for (const auto& a : attributions) {
            if (a.kind == k) {
                return &a;
            }
        }
        return nullptr;
    };
    if (has(Kind::Bold))
        out["bold"] = true;
    if (has(Kind::Italics))
        out["italic"] = true;
    if (has(Kind::Underline))
        out["underline"] = true;
    if (has(Kind::Strikethrough))
        out["strike"] = true;
    if (has(Kind::Code))
        out["code"] = true;
    if (auto a = has(Kind::Script))
        out["script"] = a->value;
    if (auto a = has(Kind::Link))
        out["link"] = a->value;
    if (auto a = has(Kind::Font))
        out["font"] = a->value;
    if (auto a = has(Kind::Size))
        out["size"] = a->value;
    if (auto a = has(Kind::Color))
        out["color"] = a->value;
    if (auto a = has(Kind::Background))
        out["background"] = a->value;
    return out;
}

// Accepts flags only as true and the other styles only as non-empty strings.
// {"bold":false,"color":""} therefore gives no attribution at all, and unknown keys are ignored.
std::vector<Attribution> inlineAttributesFromJson(const json& attrs) {
    std::vector<Attribution> out;
    if (!attrs.is_object()) {
        return out;
    }
    auto flag = [&](const char* key, Kind k) {
        auto v = field(attrs, key);
        if (v && v->is_boolean() && v->get<bool>()) {
            out.push_back({k, {}});
        }
    };
    auto value = [&](const char* key, Kind k) {
        auto v = field(attrs, key);
        if (v && v->is_string() && !v->get_ref<const std::string&>().empty()) {
            out.push_back({k, v->get<std::string>()});
        }
    };
    flag("bold", Kind::Bold);
    flag("italic", Kind::Italics);
    flag("underline", Kind::Underline);
    flag("strike", Kind::Strikethrough);
    flag("code", Kind::Code);
    value("color", Kind::Color);
    value("background", Kind::Background);
    value("script", Kind::Script);
    value("font", Kind::Font);
    value("size", Kind::Size);
    value("link", Kind::Link);
    return out;
}

namespace {

// Adds the ops of one block, which may be none. Both documentToOps and blockOpsText go through
// here, which keeps the pieces of BlockFormsCache equal to a whole conversion.
void appendBlockOps(const Block& b, json& ops) {
    {
        switch (b.kind) {
            case BlockKind::Paragraph:
            case BlockKind::ListItem:
            case BlockKind::Task:
                writeTextBlock(b, ops);
                break;
            case BlockKind::Table:
                ops.push_back(embedOp("table", tableToJson(b)));
                break;
            case BlockKind::HorizontalRule:
                ops.push_back(embedOp("hr", true));
                break;
            case BlockKind::ImageRow: {
                json children = json::array();
                for (std::size_t k = 0; k < b.imageRowItems.size() && k < 2; ++k) {
                    json c = json::object();
                    c["assetId"] = b.imageRowItems[k].assetId;
                    if (b.imageRowItems[k].source &&
                        !text::trim(*b.imageRowItems[k].source).empty()) {
                        c["source"] = std::string(text::trim(*b.imageRowItems[k].source));
                    }
                    children.push_back(std::move(c));
                }
                json display = json::object();
                // The same limits as in readImageRow, so a written split reads back unchanged.
                display["split"] = std::clamp(b.split, 20, 80);
                if (b.displayHeight && *b.displayHeight > 0) {
                    display["height"] = *b.displayHeight;
                }
                json row = json::object();
                row["children"] = std::move(children);
                row["display"] = std::move(display);
                ops.push_back(embedOp("image_row", std::move(row)));
                break;
            }
            case BlockKind::Image: {
                json img = json::object();
                // The reverse of readImage: a media link is stored as its asset id, any other URL
                // as it stands.
                if (auto asset = assetIdOfMediaLink(b.url)) {
                    img["assetId"] = *asset;
                    auto w = field(b.metadata, "displayWidth");
                    if (auto width = w && w->is_number_integer() ? positiveInt(*w) : std::nullopt) {
                        img["display"] = json{{"width", *width}};
                    }
                } else {
                    img["url"] = b.url;
                }
                if (auto s = field(b.metadata, "sourceUrl"); s && nonBlank(*s)) {
                    img["source"] = *nonBlank(*s);
                }
                ops.push_back(embedOp("image", std::move(img)));
                break;
            }
            case BlockKind::Video:
                ops.push_back(embedOp("video", b.url));
                break;
            case BlockKind::Audio:
                // A blank URL adds no op, as readBlockEmbed would not take it for audio.
                if (!text::trim(b.url).empty()) {
                    ops.push_back(embedOp("audio", b.url));
                }
                break;
            case BlockKind::File: {
                const std::string url(text::trim(b.url));
                const std::string name(text::trim(b.altText));
                if (url.empty()) {
                    break;
                }
                if (name.empty()) {
                    ops.push_back(embedOp("file", url));
                } else {
                    json f = json::object();
                    f["url"] = url;
                    f["name"] = name;
                    ops.push_back(embedOp("file", std::move(f)));
                }
                break;
            }
            case BlockKind::Opaque:
                // opaqueOp is the complete op, with its insert and any attributes, so it is pushed
                // without embedOp around it. One that is not an object cannot stand in the list,
                // and the save fails instead of losing the block.
                if (!b.opaqueOp.is_object()) {
                    throw SerializationError(
                        "Failed to serialize Document to Quill Deltas. Couldn't find a "
                        "serializer for node: " +
                        describe(b));
                }
                ops.push_back(b.opaqueOp);
                break;
        }
    }
}

}  // namespace

// True for an empty paragraph at the end, unless it is the only block. After a trailing embed,
// DeltaReader::finish puts such a paragraph back on reading. The index must be in range, as the
// block is fetched before any test.
bool isUnwrittenTrailingBlock(const Document& document, std::size_t index) {
    const auto& blocks = document.blocks();
    const Block& b = *blocks[index];
    return index + 1 == blocks.size() && blocks.size() > 1 && b.kind == BlockKind::Paragraph &&
           b.text.empty();
}

json documentToOps(const Document& document) {
    json ops = json::array();
    for (std::size_t i = 0; i < document.size(); ++i) {
        if (isUnwrittenTrailingBlock(document, i)) {
            // Only the last index can match, so leaving the loop skips just that block.
            break;
        }
        appendBlockOps(*document.at(i), ops);
    }
    return ops;
}

// Gives the ops joined by commas without the surrounding brackets, ready to be set into a larger
// list; a block without ops gives an empty string.
std::string blockOpsText(const Block& block) {
    json ops = json::array();
    appendBlockOps(block, ops);
    std::string out;
    for (const json& op : ops) {
        if (!out.empty()) {
            out += ',';
        }
        // Invalid UTF-8 is replaced by U+FFFD, where the default handler would throw. The
        // arguments must stay the same as in documentToJson, or the joined pieces would differ
        // from it.
        out += op.dump(-1, ' ', false, json::error_handler_t::replace);
    }
    return out;
}

std::string documentToJson(const Document& document) {
    json root = json::object();
    root["ops"] = documentToOps(document);
    return root.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Takes either {"ops":[...]} or the bare list and throws std::invalid_argument for any other
// shape. Single ops that make no sense are skipped.
Document documentFromDeltaJson(const json& decoded,
                               const std::optional<std::string>& expectedPlaintext) {
    const json* ops = &decoded;
    if (decoded.is_object()) {
        ops = field(decoded, "ops");
        if (!ops || !ops->is_array()) {
            throw std::invalid_argument("body JSON \"ops\" is not a list");
        }
    } else if (!decoded.is_array()) {
        throw std::invalid_argument("body JSON is neither an object nor a list");
    }
    DeltaReader reader;
    TableIdSets used;
    for (const auto& op : *ops) {
        // Quill's retain and delete ops have no insert and add no content here.
        auto insert = field(op, "insert");
        if (!insert) {
            continue;
        }
        const json* attrsPtr = field(op, "attributes");
        // An empty object stands in for missing attributes, so the reader can look up keys either
        // way.
        const json attrs = attrsPtr && attrsPtr->is_object() ? *attrsPtr : json::object();
        if (insert->is_string()) {
            reader.text(insert->get<std::string>(), attrs);
        } else if (insert->is_object()) {
            // Tested before the block embeds because a formula continues the current line, while
            // reader.block would close it.
            if (insert->contains("formula")) {
                reader.formula(*insert, attrs);
            } else if (auto block = readBlockEmbed(*insert, used)) {
                reader.block(std::move(block));
            } else if (!insert->empty()) {
                // A block kind from a newer version, or one this version cannot read: kept
                // verbatim so a save never drops it (it is not drawn).
                auto b = std::make_shared<Block>();
                b->id = newNodeId();
                b->kind = BlockKind::Opaque;
                b->opaqueOp = op;
                reader.block(std::move(b));
            }
        }
    }
    Document doc(reader.finish());
    // An empty list of ops, or one with nothing usable, still gives a document to edit.
    if (doc.empty()) {
        doc = createEmptyDocument();
    }
    repairTableCellsFromJson(doc, decoded, expectedPlaintext);
    normalizeEmailLinks(doc);
    return doc;
}

// Counts open brackets outside strings in one pass, before the parser runs: depth 512 passes and
// 513 fails. "[[" inside a string adds nothing. Whether brackets match is left to the parser.
bool jsonNestingWithinLimit(std::string_view text) {
    constexpr int kMaxDepth = 512;
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Steps over the escaped character, so \" does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) {
                return false;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Missing, too deeply nested or unparsable text, a bare number or string, and a body that
// documentFromDeltaJson refuses all give an empty document, and no std::exception from the reading
// gets out.
Document documentFromJson(std::optional<std::string_view> jsonText,
                          const std::optional<std::string>& expectedPlaintext) {
    if (!jsonText || !jsonNestingWithinLimit(*jsonText)) {
        return createEmptyDocument();
    }
    try {
        auto decoded = readJsonOrDiscarded<json>(*jsonText);
        if (decoded.is_discarded() || !(decoded.is_object() || decoded.is_array())) {
            return createEmptyDocument();
        }
        return documentFromDeltaJson(decoded, expectedPlaintext);
    } catch (const std::exception&) {
        return createEmptyDocument();
    }
}

}  // namespace kestrova::thought_editor
