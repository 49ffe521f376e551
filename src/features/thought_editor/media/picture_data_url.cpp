/*
 * Turns a data: URL into a picture ready to be stored, or into a refusal with its reason. The
 * cheap checks come first: scheme, comma, declared type, then the size computed from the payload's
 * characters. Only a payload under the limit is decoded, as Base64 or percent-encoding, and the
 * decoded bytes then settle the stored type.
 */
#include "features/thought_editor/media/picture_data_url.h"

#include <algorithm>

#include "core/text/base64.h"
#include "core/text/case.h"
#include "core/text/whitespace.h"
#include "features/thought_editor/media/media_transfer.h"

namespace kestrova::media {

namespace {

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

PictureDataUrl refused(PictureDataUrlProblem problem, std::int64_t byteCount = 0) {
    PictureDataUrl out;
    out.problem = problem;
    out.byteCount = byteCount;
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The size a Base64 payload decodes to, from its characters alone.
std::int64_t base64DecodedSize(std::string_view payload) {
    std::int64_t chars = 0;
    std::int64_t padding = 0;
    for (char c : payload) {
        if (isAsciiSpace(c)) {
            continue;
        }
        ++chars;
        // Any later data character resets the count, so only trailing "=" signs are taken as
        // padding. "TWE=" has 4 characters and 1 padding: 3 * 3 / 4 gives 2 bytes, the same as for
        // the unpadded "TWE".
        padding = c == '=' ? padding + 1 : 0;
    }
    const std::int64_t data = chars - std::min<std::int64_t>(padding, 2);
    return data * 3 / 4;
}

std::optional<text::Bytes> percentDecode(std::string_view payload) {
    text::Bytes out;
    out.reserve(payload.size());
    for (std::size_t i = 0; i < payload.size(); ++i) {
        if (payload[i] != '%') {
            out.push_back(static_cast<std::uint8_t>(payload[i]));
            continue;
        }
        // Two digits must follow the percent sign, so a payload ending in "%4" is refused instead
        // of being read past its end.
        if (i + 2 >= payload.size()) {
            return std::nullopt;
        }
        const int high = hexValue(payload[i + 1]);
        const int low = hexValue(payload[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
        i += 2;
    }
    return out;
}

// The four-byte header is a weak sign by itself, so the caller also requires the declared icon
// type.
bool isIcon(const text::Bytes& bytes) {
    return bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0;
}

}  // namespace

PictureDataUrl decodePictureDataUrl(std::string_view url, std::int64_t maxBytes) {
    url = text::trim(url);
    if (url.size() < 5 || text::toLower(url.substr(0, 5)) != "data:") {
        return refused(PictureDataUrlProblem::notDataUrl);
    }
    const auto comma = url.find(',');
    if (comma == std::string_view::npos) {
        return refused(PictureDataUrlProblem::damaged);
    }
    // "type/subtype;param=value;base64": the type, and whether the payload is Base64 (its last
    // parameter).
    const std::string header = text::toLower(url.substr(5, comma - 5));
    // Taken from the original URL, not the lower-cased copy, because Base64 distinguishes upper
    // and lower case.
    const std::string_view payload = url.substr(comma + 1);
    const std::string_view head = header;
    std::string type(text::trim(head.substr(0, head.find(';'))));
    const auto lastSemicolon = head.rfind(';');
    // Only the last parameter counts: "image/png;base64" is Base64, "image/png;base64;x=1" is read
    // as percent-encoded.
    const bool base64 = lastSemicolon != std::string_view::npos &&
                        text::trim(head.substr(lastSemicolon + 1)) == "base64";
    if (type == "image/jpg") {
        type = "image/jpeg";
    }
    const auto& accepted = droppedImageMimeTypes();
    if (std::find(accepted.begin(), accepted.end(), type) == accepted.end()) {
        return refused(PictureDataUrlProblem::unsupportedType);
    }
    // Each well-formed escape takes three characters for one byte, hence two off per percent sign:
    // "%41b" is 4 - 2 = 2 bytes. Malformed escapes can distort this figure, but percentDecode
    // refuses them.
    const std::int64_t size =
        base64 ? base64DecodedSize(payload)
               : static_cast<std::int64_t>(payload.size()) -
                     2 * static_cast<std::int64_t>(std::count(payload.begin(), payload.end(), '%'));
    // The limit itself is already too large: a picture of exactly `maxBytes` is refused.
    if (size >= maxBytes) {
        return refused(PictureDataUrlProblem::tooLarge, size);
    }
    text::Base64DecodeOptions options;
    options.allowWhitespace = true;
    options.paddingOptional = true;
    auto bytes = base64 ? text::base64Decode(payload, options) : percentDecode(payload);
    if (!bytes || bytes->empty()) {
        return refused(PictureDataUrlProblem::damaged);
    }
    // The bytes decide the type: a picture whose bytes are no picture is not stored at all.
    std::optional<std::string> shown = sniffImageMime(*bytes);
    // sniffImageMime knows no icon signature. For the other types the sniffed one replaces the
    // declared one, so JPEG bytes labelled "image/png" are stored as "image/jpeg".
    if (!shown && type == "image/x-icon" && isIcon(*bytes)) {
        shown = type;
    }
    if (!shown) {
        return refused(PictureDataUrlProblem::damaged);
    }
    PictureDataUrl out;
    // Read before the bytes are moved into the file below.
    out.byteCount = static_cast<std::int64_t>(bytes->size());
    PickedAttachment file;
    file.bytes = std::move(*bytes);
    file.mimeType = std::move(*shown);
    file.fileName = defaultPastedImageName();
    out.file = std::move(file);
    return out;
}

}  // namespace kestrova::media
