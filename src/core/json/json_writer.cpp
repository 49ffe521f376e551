/*
 * Writes a JSON tree as compact text by walking it recursively and appending to one caller-owned
 * string. Scalars are written directly, while strings and member keys go through appendQuoted,
 * which copies plain runs whole and stops only for bytes that need an escape or a UTF-8 check.
 * Whatever is not handled here, such as doubles, falls back to the library's dump(). Output is
 * appended as it is produced, so when a string is refused with an exception, the text written
 * before it is still in the buffer.
 */
#include "core/json/json_writer.h"

#include "core/json/json_plain_bytes.h"

#include <array>
#include <charconv>
#include <cstring>

namespace kestrova {
namespace {

// The length of the valid UTF-8 sequence of two to four bytes at `at`, or 0.
void appendEscape(std::string& out, unsigned char c) {
    switch (c) {
        case '\b':
            out += "\\b";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\r':
            out += "\\r";
            return;
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        default: {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
}

// Declared ahead because appendValue needs it for member keys; the body stands in the reopened
// unnamed namespace below, which is the same namespace.
void appendQuoted(std::string& out, std::string_view text, char before, char after);

// Calls itself once per nesting level and sets no depth limit of its own, so stack use grows with
// the depth of the tree.
template <class J>
void appendValue(std::string& out, const J& value) {
    switch (value.type()) {
        case J::value_t::null:
            out += "null";
            return;
        case J::value_t::boolean:
            out += value.template get<bool>() ? "true" : "false";
            return;
        case J::value_t::string:
            appendJsonString(out, value.template get_ref<const typename J::string_t&>());
            return;
        case J::value_t::number_integer:
        case J::value_t::number_unsigned: {
            // The longest 64-bit values, -9223372036854775808 and 18446744073709551615, take 20
            // characters, so to_chars cannot run out of room and its error code needs no check.
            std::array<char, 24> buffer{};
            const auto result =
                value.type() == J::value_t::number_integer
                    ? std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                    value.template get<typename J::number_integer_t>())
                    : std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                    value.template get<typename J::number_unsigned_t>());
            out.append(buffer.data(), result.ptr);
            return;
        }
        case J::value_t::object: {
            out += '{';
            bool first = true;
            // Members come in the container's order: sorted by key for nlohmann::json, in
            // insertion order for ordered_json.
            for (const auto& [key, member] :
                 value.template get_ref<const typename J::object_t&>()) {
                // Separator, quoted key and colon go out in one call; the first member passes NUL
                // so that no comma precedes it.
                appendQuoted(out, key, first ? '\0' : ',', ':');
                first = false;
                appendValue(out, member);
            }
            out += '}';
            return;
        }
        case J::value_t::array: {
            out += '[';
            bool first = true;
            for (const J& item : value) {
                if (!first) {
                    out += ',';
                }
                first = false;
                appendValue(out, item);
            }
            out += ']';
            return;
        }
        default:
            // Doubles, binary and discarded values are rare here: the library writes them.
            out += value.dump();
            return;
    }
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
    appendQuoted(out, text, '\0', '\0');
}

namespace {

// The quoted text, with the separator before it and the colon after it when given (a NUL for
// none): an object's member key costs one growth of the buffer.
void appendQuoted(std::string& out, std::string_view text, char before, char after) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = json_detail::plainRunEnd(begin, end);
    if (p == end) {
        // Nothing to escape (keys, ids, times and most note text).
        const std::size_t at = out.size();
        // The buffer grows once to the exact size and is then filled through a pointer. The key
        // `id` with a comma before and a colon after needs 2 + 2 + 2 = 6 bytes: `,"id":`.
        const std::size_t extra = (before != '\0' ? 1 : 0) + (after != '\0' ? 1 : 0);
        out.resize(at + text.size() + 2 + extra);
        char* o = out.data() + at;
        if (before != '\0') {
            *o++ = before;
        }
        *o++ = '"';
        std::memcpy(o, begin, text.size());
        o += text.size();
        *o++ = '"';
        if (after != '\0') {
            *o = after;
        }
        return;
    }
    if (before != '\0') {
        out += before;
    }
    // Taken after the separator and before the opening quote, so going back to it drops this
    // string's partial text but keeps the comma. dump() writes its own quotes.
    const std::size_t mark = out.size();
    out += '"';
    out.append(begin, p);
    std::size_t i = static_cast<std::size_t>(p - begin);
    // At the top of each round everything before `i` is written, and byte `i` is one the plain run
    // stopped at. ASCII there gets an escape; anything else must begin a valid multi-byte
    // sequence, which is copied unchanged. The plain run after it follows, so `a\nb` with a real
    // line break goes out as `a`, the escape, then `b`.
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            appendEscape(out, c);
            ++i;
        } else {
            const std::size_t length = json_detail::multiByteLength(text, i);
            if (length == 0) {
                // The library's own writer raises its error for the text (and writes it should
                // the two ever disagree).
                out.resize(mark);
                out += nlohmann::json(std::string(text)).dump();
                if (after != '\0') {
                    out += after;
                }
                return;
            }
            out.append(text.data() + i, length);
            i += length;
        }
        const std::size_t run = i;
        i = static_cast<std::size_t>(json_detail::plainRunEnd(text.data() + i, end) - begin);
        out.append(text.data() + run, i - run);
    }
    out += '"';
    if (after != '\0') {
        out += after;
    }
}

}  // namespace

template <class J>
void appendJsonText(std::string& out, const J& value) {
    appendValue(out, value);
}

template void appendJsonText<nlohmann::json>(std::string&, const nlohmann::json&);
template void appendJsonText<nlohmann::ordered_json>(std::string&, const nlohmann::ordered_json&);

}  // namespace kestrova
