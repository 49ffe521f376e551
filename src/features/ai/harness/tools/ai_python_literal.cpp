/*
 * Parses Python-style literals into Json by recursive descent in a single pass.
 * AiPythonLiteral::parse makes a Reader, whose parseAll reads one value and requires that nothing
 * but white space follows. The parse methods share the cursor at_, and each one leaves it just
 * past what it read. Failure is final: an empty optional passes straight up through the callers,
 * so the cursor is not put back and no other reading is tried.
 */
#include "features/ai/harness/tools/ai_python_literal.h"

#include <cctype>
#include <charconv>
#include <cstdint>

#include "core/text/number_text.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::ai {
namespace {

class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::optional<Json> parseAll() {
        auto value = parseValue(0);
        skipWhitespace();
        // A readable start is not enough: "[1] x" leaves the cursor at the x and is refused as a
        // whole.
        if (!value || at_ != text_.size()) {
            return std::nullopt;
        }
        return value;
    }

  private:
    bool atEnd() const { return at_ >= text_.size(); }
    char peek() const { return text_[at_]; }

    void skipWhitespace() {
        while (!atEnd()) {
            const text::DecodedCodePoint point = text::decodeUtf8At(text_, at_);
            // Invalid UTF-8 stops the skipping as visible text does, so the value parser meets the
            // bad byte and decides.
            if (!point.valid || !text::isWhitespace(point.codePoint)) {
                return;
            }
            at_ += point.size;
        }
    }

    // Nothing stands for "not a literal here".
    std::optional<Json> parseValue(int depth) {
        skipWhitespace();
        // Scalars count as a level too. A number inside 255 brackets is read at depth 255, while
        // inside 256 it is refused.
        if (atEnd() || depth >= AiPythonLiteral::kMaxDepth) {
            return std::nullopt;
        }
        switch (peek()) {
            case '[':
                return parseSequence(']', depth + 1);
            case '(':
                return parseSequence(')', depth + 1);
            case '{':
                return parseDict(depth + 1);
            case '\'':
            case '"':
                return parseString(peek());
            default:
                return parseScalar();
        }
    }

    // Called with the cursor on the opening quote. The other kind of quote is ordinary text
    // inside, and bytes are copied unchanged, so multi-byte characters survive. Text that ends
    // before the closing quote is refused.
    std::optional<Json> parseString(char quote) {
        ++at_;
        std::string buffer;
        while (!atEnd()) {
            char c = text_[at_++];
            if (c == quote) {
                return Json(std::move(buffer));
            }
            if (c == '\\' && !atEnd()) {
                c = text_[at_++];
                // Only n, t and r have a special meaning after a backslash. Any other character
                // stands for itself, which covers escaped quotes and backslashes; \x41 becomes the
                // text x41.
                c = c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
            }
            buffer += c;
        }
        return std::nullopt;
    }

    // Lists and tuples both become JSON arrays, so (1) reads as [1] even without a comma.
    std::optional<Json> parseSequence(char close, int depth) {
        ++at_;
        Json list = Json::array();
        while (true) {
            skipWhitespace();
            // Testing for the closing bracket at the start of each round accepts both an empty
            // list and a trailing comma. A lone comma, as in [,], still fails because parseValue
            // finds no value there.
            if (!atEnd() && peek() == close) {
                break;
            }
            auto value = parseValue(depth);
            if (!value) {
                return std::nullopt;
            }
            list.push_back(std::move(*value));
            skipWhitespace();
            if (!atEnd() && peek() == ',') {
                ++at_;
            } else if (atEnd() || peek() != close) {
                return std::nullopt;
            }
        }
        ++at_;
        return list;
    }

    std::optional<Json> parseDict(int depth) {
        ++at_;
        Json map = Json::object();
        while (true) {
            skipWhitespace();
            if (!atEnd() && peek() == '}') {
                break;
            }
            auto key = parseValue(depth);
            // True, False, None and containers are refused as keys.
            if (!key || !(key->is_string() || key->is_number())) {
                return std::nullopt;
            }
            skipWhitespace();
            if (atEnd() || peek() != ':') {
                return std::nullopt;
            }
            ++at_;
            auto value = parseValue(depth);
            if (!value) {
                return std::nullopt;
            }
            // JSON keys are text, so a numeric key is converted. When two keys give the same text,
            // the later value replaces the earlier one.
            map[key->is_string() ? key->get<std::string>() : plainText(*key)] = std::move(*value);
            skipWhitespace();
            if (!atEnd() && peek() == ',') {
                ++at_;
            } else if (atEnd() || peek() != '}') {
                return std::nullopt;
            }
        }
        ++at_;
        return map;
    }

    // -?\d+(?:\.\d+)?(?:[eE][+-]?\d+)?|True|False|None, anchored here.
    std::optional<Json> parseScalar() {
        const std::string_view rest = text_.substr(at_);
        for (const auto& [word, value] : {std::pair<std::string_view, Json>{"True", Json(true)},
                                          {"False", Json(false)},
                                          {"None", Json(nullptr)}}) {
            // Only the start of the text is compared. "Trueish" yields True here, and the leftover
            // letters then make the caller refuse the text.
            if (rest.starts_with(word)) {
                at_ += word.size();
                return value;
            }
        }
        std::size_t n = 0;
        // Moves n past a run of digits and tells whether there was at least one.
        auto digits = [&] {
            const std::size_t start = n;
            while (n < rest.size() && std::isdigit(static_cast<unsigned char>(rest[n]))) {
                ++n;
            }
            return n > start;
        };
        if (n < rest.size() && rest[n] == '-') {
            ++n;
        }
        if (!digits()) {
            return std::nullopt;
        }
        bool integral = true;
        // The point is taken only when a digit follows. For "5." the number ends at 5, and the
        // leftover point makes the caller refuse the text.
        if (n + 1 < rest.size() && rest[n] == '.' &&
            std::isdigit(static_cast<unsigned char>(rest[n + 1]))) {
            ++n;
            digits();
            integral = false;
        }
        if (n < rest.size() && (rest[n] == 'e' || rest[n] == 'E')) {
            // Remembers the position of the e, so that "2e" or "2e+" falls back to the number 2
            // with the e left unread.
            std::size_t save = n++;
            if (n < rest.size() && (rest[n] == '+' || rest[n] == '-')) {
                ++n;
            }
            if (digits()) {
                integral = false;
            } else {
                n = save;
            }
        }
        const std::string_view number = rest.substr(0, n);
        at_ += n;
        // Whole numbers stay exact as 64-bit integers. One that is too large, such as
        // 9223372036854775808, falls through and is read as a floating-point number. A point or an
        // exponent always leads there, so 1.0 does not become an integer.
        if (integral) {
            std::int64_t value = 0;
            const auto [end, error] = std::from_chars(number.data(), number.data() + n, value);
            if (error == std::errc() && end == number.data() + n) {
                return Json(value);
            }
        }
        if (const auto real = text::parseNumber(number)) {
            return Json(*real);
        }
        return std::nullopt;
    }

    // A view only: the text must outlive the Reader.
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<Json> AiPythonLiteral::parse(std::string_view text) {
    auto value = Reader(text).parseAll();
    // Only a None that is the whole text is dropped; inside a list or a dict it stays as null.
    if (value && value->is_null()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace kestrova::ai
