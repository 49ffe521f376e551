/*
 * Turns attachments into the JSON array of a message's column and back, and into model input:
 * image inputs and one capped context text. Writing leaves out empty members, and reading fills in
 * defaults for them. A member of the wrong type makes fromJson throw; decodeAttachmentColumn
 * catches that per element and sets the raw JSON aside, and encodeAttachmentList appends it again.
 * Code that rewrites a column therefore has to pass both lists back, or the elements set aside are
 * lost.
 */
#include "features/ai/chat/models/ai_ingested_attachment.h"

#include <stdexcept>
#include <string_view>

#include "core/json/json_reader.h"
#include "core/text/base64.h"
#include "core/text/utf.h"

namespace kestrova::ai {

namespace {

using Json = nlohmann::ordered_json;

const char* kindName(AiIngestedAttachmentKind kind) {
    return kind == AiIngestedAttachmentKind::thoughtDraft ? "thoughtDraft" : "image";
}

// Only a missing key gives the fallback. A null under the key is not a string and throws, whereas
// integerAt reads null as absent.
std::string textAt(const Json& json, const char* key, const char* fallback) {
    const auto it = json.find(key);
    if (it == json.end()) {
        return fallback;
    }
    if (!it->is_string()) {
        throw std::invalid_argument(std::string("attachment ") + key + " is not a text");
    }
    return it->get<std::string>();
}

std::optional<std::int64_t> integerAt(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_number_integer()) {
        throw std::invalid_argument(std::string("attachment ") + key + " is not an integer");
    }
    return it->get<std::int64_t>();
}

// The size test comes first so the loop stays inside the span. The signature is compared as
// unsigned bytes because char may be signed, and 0xFF would then compare as -1.
bool startsWith(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view sig) {
    if (bytes.size() < offset + sig.size()) {
        return false;
    }
    for (std::size_t i = 0; i < sig.size(); ++i) {
        if (bytes[offset + i] != static_cast<std::uint8_t>(sig[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

// An empty argument means "keep", so a saved thought id can be replaced but not cleared through
// this call, while dismissed can be set either way.
AiIngestedAttachment AiIngestedAttachment::copyWith(std::optional<bool> dismissedValue,
                                                    std::optional<std::int64_t> saved) const {
    AiIngestedAttachment out = *this;
    if (dismissedValue) {
        out.dismissed = *dismissedValue;
    }
    if (saved) {
        out.savedThoughtId = saved;
    }
    return out;
}

Json AiIngestedAttachment::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["label"] = label;
    json["kind"] = kindName(kind);
    if (!content.empty()) {
        json["content"] = content;
    }
    // An empty type or byte list is left out and so reads back as none; such an attachment does
    // not compare equal to itself after a round trip.
    if (mimeType && !mimeType->empty()) {
        json["mimeType"] = *mimeType;
    }
    if (bytes && !bytes->empty()) {
        json["bytes"] = text::base64Encode(*bytes);
    }
    if (riverId) {
        json["riverId"] = *riverId;
    }
    if (savedThoughtId) {
        json["savedThoughtId"] = *savedThoughtId;
    }
    if (dismissed) {
        json["dismissed"] = true;
    }
    return json;
}

AiIngestedAttachment AiIngestedAttachment::fromJson(const Json& json) {
    AiIngestedAttachment out;
    // A text other than "thoughtDraft", or no kind at all, reads as an image.
    out.kind = textAt(json, "kind", "image") == "thoughtDraft"
                   ? AiIngestedAttachmentKind::thoughtDraft
                   : AiIngestedAttachmentKind::image;
    // Unlike the text members, a "bytes" value that is not a string is ignored rather than
    // refused, leaving an attachment without image data.
    if (const auto it = json.find("bytes"); it != json.end() && it->is_string()) {
        const auto& text = it->get_ref<const std::string&>();
        if (!text.empty()) {
            out.bytes = text::base64Decode(text);
        }
    }
    out.id = textAt(json, "id", "");
    out.label = textAt(json, "label", "Attachment");
    out.content = textAt(json, "content", "");
    if (json.contains("mimeType")) {
        out.mimeType = textAt(json, "mimeType", "");
    }
    out.riverId = integerAt(json, "riverId");
    out.savedThoughtId = integerAt(json, "savedThoughtId");
    const auto dismissed = json.find("dismissed");
    out.dismissed = dismissed != json.end() && dismissed->is_boolean() && dismissed->get<bool>();
    return out;
}

// Raw elements go after the decoded ones, so order can change on a rewrite: a column read as A,
// bad, B is written as A, B, bad.
std::string encodeAttachmentList(const std::vector<AiIngestedAttachment>& attachments,
                                 const std::vector<Json>& undecoded) {
    Json list = Json::array();
    for (const auto& attachment : attachments) {
        list.push_back(attachment.toJson());
    }
    for (const auto& raw : undecoded) {
        list.push_back(raw);
    }
    return list.dump();
}

AiAttachmentColumn decodeAttachmentColumn(const std::optional<std::string>& text) {
    AiAttachmentColumn column;
    if (!text || text->empty()) {
        return column;
    }
    const auto json = tryReadJson<Json>(*text);
    if (!json || !json->is_array()) {
        return column;
    }
    for (const Json& element : *json) {
        if (!element.is_object()) {
            continue;
        }
        // One element that does not decode costs only itself; it is kept for the write-back.
        try {
            // Decoding finishes before anything is pushed, so a throw halfway leaves no partial
            // attachment in the list.
            AiIngestedAttachment attachment = AiIngestedAttachment::fromJson(element);
            if (!attachment.id.empty()) {
                column.attachments.push_back(std::move(attachment));
            }
        } catch (const std::exception&) {
            column.undecoded.push_back(element);
        }
    }
    return column;
}

std::vector<LocalAiImageInput> attachmentImageInputs(
    const std::vector<AiIngestedAttachment>& attachments) {
    std::vector<LocalAiImageInput> out;
    for (const auto& a : attachments) {
        // This test also guarantees that bytes holds a value, which the dereference below relies
        // on.
        if (a.hasImageBytes()) {
            out.push_back({a.label, *a.bytes, a.mimeType});
        }
    }
    return out;
}

std::string capToolText(const std::string& text, std::size_t limit) {
    // The limit counts UTF-16 units, not UTF-8 bytes, so the text is converted before it is
    // measured. The marker comes on top: a cut result can be limit + 1 units long.
    const std::u16string units = text::toUtf16(text);
    if (units.size() <= limit) {
        return text;
    }
    std::u16string head = units.substr(0, limit);
    while (!head.empty() && (head.back() == u' ' || head.back() == u'\n' || head.back() == u'\t' ||
                             head.back() == u'\r')) {
        head.pop_back();
    }
    return text::fromUtf16(head) + "…";
}

std::string attachmentContextText(const std::vector<AiIngestedAttachment>& attachments) {
    std::string out;
    for (const auto& a : attachments) {
        if (a.content.empty()) {
            continue;
        }
        if (out.empty()) {
            out = "Attached local context:\n";
        }
        // Trims both ends: for "  ab " first is 2 and the last kept index is 3, giving length 2.
        // Content of white space alone passes the emptiness test above, finds no first character,
        // and still gets its heading with an empty line.
        const auto first = a.content.find_first_not_of(" \t\r\n");
        const std::string trimmed =
            first == std::string::npos
                ? std::string()
                : a.content.substr(first, a.content.find_last_not_of(" \t\r\n") - first + 1);
        out += "\n[";
        out += a.kind == AiIngestedAttachmentKind::thoughtDraft ? "Thought draft" : "Image";
        out += "] " + a.label + "\n" + trimmed + "\n";
    }
    // The cap covers the heading and all attachments together, so the later ones are cut first.
    return out.empty() ? out : capToolText(out);
}

std::optional<std::string> sniffImageMimeType(std::span<const std::uint8_t> bytes) {
    if (startsWith(bytes, 0, "\xFF\xD8\xFF")) {
        return "image/jpeg";
    }
    if (startsWith(bytes, 0, "\x89PNG")) {
        return "image/png";
    }
    if (startsWith(bytes, 0, "GIF8")) {
        return "image/gif";
    }
    // RIFF is a container shared by other formats, so the form name at offset 8 decides; the four
    // size bytes between are skipped.
    if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP")) {
        return "image/webp";
    }
    if (startsWith(bytes, 0, "BM")) {
        return "image/bmp";
    }
    // The explicit length keeps the zero byte in the signature; built from the bare literal, the
    // view would end at that byte.
    if (startsWith(bytes, 0, std::string_view("II*\0", 4)) ||
        startsWith(bytes, 0, std::string_view("MM\0*", 4))) {
        return "image/tiff";
    }
    // Files of this family carry "ftyp" at bytes 4 to 7 and the major brand at 8 to 11. The size
    // test keeps the iterators below in range, and a brand not listed gives no type.
    if (bytes.size() >= 12 && startsWith(bytes, 4, "ftyp")) {
        const std::string brand(bytes.begin() + 8, bytes.begin() + 12);
        for (const char* b : {"heic", "heix", "hevc", "hevx", "heim", "heis"}) {
            if (brand == b) {
                return "image/heic";
            }
        }
        for (const char* b : {"mif1", "msf1", "heif"}) {
            if (brand == b) {
                return "image/heif";
            }
        }
        if (brand == "avif" || brand == "avis") {
            return "image/avif";
        }
    }
    return std::nullopt;
}

}  // namespace kestrova::ai
