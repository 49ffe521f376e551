#include "core/json/json_writer.h"

#include "core/json/json_plain_bytes.h"

#include <array>
#include <charconv>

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
            for (const auto& [key, member] :
                 value.template get_ref<const typename J::object_t&>()) {
                if (!first) {
                    out += ',';
                }
                first = false;
                appendJsonString(out, key);
                out += ':';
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
    const std::size_t mark = out.size();
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t run = i;
        i = static_cast<std::size_t>(
            json_detail::plainRunEnd(text.data() + i, text.data() + text.size()) - text.data());
        out.append(text.data() + run, i - run);
        if (i == text.size()) {
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            appendEscape(out, c);
            ++i;
            continue;
        }
        const std::size_t length = json_detail::multiByteLength(text, i);
        if (length == 0) {
            // The library's own writer raises its error for the text (and writes it should the
            // two ever disagree).
            out.resize(mark);
            out += nlohmann::json(std::string(text)).dump();
            return;
        }
        out.append(text.data() + i, length);
        i += length;
    }
    out += '"';
}

template <class J>
void appendJsonText(std::string& out, const J& value) {
    appendValue(out, value);
}

template void appendJsonText<nlohmann::json>(std::string&, const nlohmann::json&);
template void appendJsonText<nlohmann::ordered_json>(std::string&, const nlohmann::ordered_json&);

}  // namespace kestrova
