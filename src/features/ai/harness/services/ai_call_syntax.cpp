/*
 * Three independent readers turn call text into AiFunctionCall values. The Gemma reader scans for
 * "call:" and hands each brace block to a recursive parser, whose position tells the scan where to
 * go on. The JSON reader only finds where each outermost object starts and ends and leaves
 * decoding to the JSON library. The XML reader walks the parameter tags with regular expressions
 * and yields string values only.
 */
#include "features/ai/harness/services/ai_call_syntax.h"

#include <cctype>
#include <string>

#include "core/json/json_reader.h"
#include "core/text/regex.h"
#include "core/text/whitespace.h"

namespace kestrova::ai {
namespace {

using Json = nlohmann::ordered_json;
constexpr std::string_view kDelimiter = "<|\"|>";

bool isNameStart(char c) {
    // The cast is needed because the character functions are undefined for negative values, which
    // bytes of non-ASCII UTF-8 text can have where char is signed.
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '-';
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Reads a bare name at `pos`; empty when none starts there.
std::string_view readName(std::string_view text, std::size_t& pos) {
    if (pos >= text.size() || !isNameStart(text[pos]))
        return {};
    const std::size_t start = pos;
    while (pos < text.size() && isNameChar(text[pos]))
        ++pos;
    return text.substr(start, pos - start);
}

// Gemma's argument values: JSON-like, strings between the delimiter token, bare keys. An
// invalid value is nullopt; the end of the text inside an object or array closes it.
class GemmaValueParser {
  public:
    explicit GemmaValueParser(std::string_view text, std::size_t pos) : text_(text), pos_(pos) {}

    std::size_t position() const { return pos_; }

    // Dispatches on the first character. The outermost object has depth 1 and each level inside
    // adds one, so an object at level 64 is read and one at level 65 fails the whole call; this
    // also bounds the recursion.
    std::optional<Json> value(int depth) {
        skipSpace();
        if (atEnd() || depth > GemmaCallSyntax::kMaxDepth)
            return std::nullopt;
        if (text_[pos_] == '{')
            return object(depth + 1);
        if (text_[pos_] == '[')
            return array(depth + 1);
        // Strings come before scalars. A failed attempt leaves the position alone, so scalar
        // starts from the same character.
        if (auto s = string())
            return Json(*s);
        return scalar();
    }

    // Expects the position to be on the opening brace. Text that ends after a complete entry or a
    // comma still gives a result: {a:1 and {a:1, both yield a = 1. Text that ends after a key or a
    // colon is malformed, as is a comma directly before the closing brace.
    std::optional<Json> object(int depth) {
        if (depth > GemmaCallSyntax::kMaxDepth)
            return std::nullopt;
        ++pos_;  // '{'
        Json result = Json::object();
        skipSpace();
        if (!atEnd() && text_[pos_] == '}') {
            ++pos_;
            return result;
        }
        while (true) {
            skipSpace();
            if (atEnd())
                return result;
            // A key may be quoted in either string form or bare; string reads the current
            // character, so the end check above must come first.
            auto key = string();
            if (!key) {
                const auto name = readName(text_, pos_);
                if (name.empty())
                    return std::nullopt;
                key = std::string(name);
            }
            skipSpace();
            if (atEnd() || text_[pos_] != ':')
                return std::nullopt;
            ++pos_;
            auto item = value(depth);
            if (!item)
                return std::nullopt;
            // A repeated key overwrites the earlier value.
            result[*key] = std::move(*item);
            skipSpace();
            if (atEnd())
                return result;
            const char c = text_[pos_++];
            if (c == '}')
                return result;
            if (c != ',')
                return std::nullopt;
        }
    }

  private:
    bool atEnd() const { return pos_ >= text_.size(); }
    void skipSpace() {
        while (!atEnd() && isSpace(text_[pos_]))
            ++pos_;
    }

    // Follows the same rules as object: the end of the text after an item or a comma closes the
    // array, while any other character than a comma or bracket there makes it malformed.
    std::optional<Json> array(int depth) {
        ++pos_;  // '['
        Json result = Json::array();
        skipSpace();
        if (!atEnd() && text_[pos_] == ']') {
            ++pos_;
            return result;
        }
        while (true) {
            skipSpace();
            if (atEnd())
                return result;
            auto item = value(depth);
            if (!item)
                return std::nullopt;
            result.push_back(std::move(*item));
            skipSpace();
            if (atEnd())
                return result;
            const char c = text_[pos_++];
            if (c == ']')
                return result;
            if (c != ',')
                return std::nullopt;
        }
    }

    // A delimited or JSON string at the position; nullopt (position kept) when none starts there.
    std::optional<std::string> string() {
        // Delimited strings are taken literally, without escapes, so quotes and backslashes inside
        // them need no care.
        if (text_.substr(pos_).starts_with(kDelimiter)) {
            const std::size_t start = pos_ + kDelimiter.size();
            const std::size_t end = text_.find(kDelimiter, start);
            if (end == std::string_view::npos) {
                // Without a closing delimiter the rest of the text is the string. Moving to the
                // end makes the enclosing objects and arrays close there too.
                pos_ = text_.size();
                return std::string(text_.substr(start));
            }
            pos_ = end + kDelimiter.size();
            return std::string(text_.substr(start, end - start));
        }
        if (text_[pos_] != '"')
            return std::nullopt;
        std::size_t i = pos_ + 1;
        // An escape is skipped as a pair, so an escaped quote does not end the string. The step of
        // 2 can pass the end of the text, hence the >= test below.
        while (i < text_.size() && text_[i] != '"')
            i += text_[i] == '\\' ? 2 : 1;
        if (i >= text_.size())
            return std::nullopt;
        // The quotes are included in the slice, so the JSON reader decodes the escapes.
        auto decoded = tryReadJson<Json>(text_.substr(pos_, i + 1 - pos_));
        if (!decoded || !decoded->is_string())
            return std::nullopt;
        pos_ = i + 1;
        return decoded->get<std::string>();
    }

    std::optional<Json> scalar() {
        for (const std::string_view word : {"true", "false", "null"}) {
            // Only the prefix is compared. For truest this reads true, and the leftover "st" then
            // fails the caller's test for a comma or closing bracket.
            if (text_.substr(pos_).starts_with(word)) {
                pos_ += word.size();
                return word == "null" ? Json(nullptr) : Json(word == "true");
            }
        }
        static const text::Regex number(R"(-?[0-9]+(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?)");
        const auto m = number.search(text_, pos_);
        // The search may find a number further on; only one that begins exactly here belongs to
        // this value.
        if (!m || m->start() != pos_)
            return std::nullopt;
        const std::string digits(m->group());
        pos_ = m->end();
        const bool integral = digits.find_first_of(".eE") == std::string::npos;
        if (integral) {
            try {
                // 42 stays an integer, while 99999999999999999999 does not fit in 64 bits and
                // falls through to become a real number near 1e20.
                return Json(std::stoll(digits));
            } catch (const std::out_of_range&) {
                // Too large for an integer: keep it as a real number.
            }
        }
        // A number no double can hold makes the value malformed rather than infinite.
        try {
            return Json(std::stod(digits));
        } catch (const std::out_of_range&) {
            return std::nullopt;
        }
    }

    std::string_view text_;
    std::size_t pos_;
};

// Accepts arguments given as an object or as a string that itself contains a JSON object, such as
// "{\"q\":1}". Everything else becomes an empty object, so the call is kept without arguments.
Json argumentsFrom(const Json& value) {
    if (value.is_object())
        return value;
    if (value.is_string()) {
        auto decoded = tryReadJson<Json>(value.get<std::string>());
        if (decoded && decoded->is_object())
            return std::move(*decoded);
    }
    return Json::object();
}

std::string decodeEntities(std::string value) {
    if (value.find('&') == std::string::npos)
        return value;
    // The ampersand entity comes last so that text is decoded only once: &amp;lt; becomes &lt; and
    // not <.
    static const std::pair<std::string_view, std::string_view> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : kEntities) {
        std::string out;
        std::size_t from = 0;
        for (std::size_t at; (at = value.find(entity, from)) != std::string::npos;
             from = at + entity.size()) {
            out.append(value, from, at - from).append(character);
        }
        out.append(value, from);
        value = std::move(out);
    }
    return value;
}

}  // namespace

std::vector<AiFunctionCall> GemmaCallSyntax::parse(std::string_view body) {
    std::vector<AiFunctionCall> calls;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = body.find("call:", from);
        if (at == std::string_view::npos)
            break;
        std::size_t pos = at + 5;
        while (pos < body.size() && isSpace(body[pos]))
            ++pos;
        const auto name = readName(body, pos);
        if (name.empty()) {
            // No name follows, so the search moves just past this hit and tries the next one.
            from = at + 1;
            continue;
        }
        while (pos < body.size() && isSpace(body[pos]))
            ++pos;
        from = pos;
        if (pos < body.size() && body[pos] == '{') {
            GemmaValueParser parser(body, pos);
            auto arguments = parser.object(1);
            // Taken even when parsing failed, so a malformed call is dropped and later ones can
            // still be found. After a good call the scan is past its arguments, so "call:" inside
            // a string argument is not read as another call.
            from = parser.position();
            if (arguments)
                calls.push_back({std::string(name), std::move(*arguments)});
        }
    }
    return calls;
}

// Counts braces to find each outermost object, then decodes that slice. Text between objects is
// ignored, and an object that is never closed gives no call.
std::vector<AiFunctionCall> JsonCallSyntax::parse(std::string_view body) {
    std::vector<AiFunctionCall> calls;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        // Strings are skipped whole so that braces inside them are not counted. An unclosed quote
        // ends the scan and keeps the calls found so far.
        if (c == '"') {
            ++i;
            while (i < body.size() && body[i] != '"')
                i += body[i] == '\\' ? 2 : 1;
            if (i >= body.size())
                break;
        } else if (c == '{') {
            if (depth++ == 0)
                start = i;
        } else if (c == '}' && depth > 0 && --depth == 0) {
            auto object = tryReadJson<Json>(body.substr(start, i + 1 - start));
            if (!object || !object->is_object())
                continue;
            const Json* call = &*object;
            // Some calls wrap name and arguments in a "function" object. If that member is not an
            // object, the outer object is read instead.
            if (auto f = call->find("function"); f != call->end() && f->is_object())
                call = &*f;
            const auto name = call->find("name");
            if (name == call->end() || !name->is_string())
                continue;
            const std::string trimmed(text::jsTrim(name->get<std::string>()));
            if (trimmed.empty())
                continue;
            auto arguments = call->find("arguments");
            // A null counts as absent: with "arguments" null and "parameters" {"a":1}, the call
            // gets a = 1. With neither present it gets an empty object.
            if (arguments == call->end() || arguments->is_null())
                arguments = call->find("parameters");
            calls.push_back(
                {trimmed, arguments == call->end() ? Json::object() : argumentsFrom(*arguments)});
        }
    }
    return calls;
}

// Needs a valid name followed by ">" at the start, or there is no call. A repeated parameter name
// keeps the last value.
std::optional<AiFunctionCall> XmlCallSyntax::parse(std::string_view body) {
    static const text::Regex head(R"(^\s*["']?([A-Za-z_][\w.-]*)["']?\s*>)",
                                  {.syntax = text::RegexSyntax::EcmaScript});
    static const text::Regex param(R"(<param\s+name\s*=\s*["']?([^"'>]+)["']?\s*>)",
                                   {.syntax = text::RegexSyntax::EcmaScript});
    static const text::Regex cdataStart(R"(^\s*<!\[CDATA\[)",
                                        {.syntax = text::RegexSyntax::EcmaScript});
    const auto h = head.search(body);
    if (!h)
        return std::nullopt;
    AiFunctionCall call{std::string(h->group(1))};
    std::size_t pos = h->end();
    while (auto tag = param.search(body, pos)) {
        const std::string key(text::jsTrim(tag->group(1)));
        const std::string_view rest = body.substr(tag->end());
        std::size_t close;
        if (const auto cdata = cdataStart.search(rest)) {
            // The CDATA match is relative to rest, so the tag's end is added to get a position in
            // body.
            const std::size_t from = tag->end() + cdata->end();
            const std::size_t end = body.find("]]>", from);
            // CDATA content is kept exactly, neither trimmed nor decoded. If its end is missing,
            // the count is larger than what remains and substr takes everything to the end.
            call.arguments[key] = std::string(body.substr(from, end - from));
            // The search starts after the CDATA end, so a closing tag written inside the data does
            // not cut the value.
            close = end == std::string_view::npos ? end : body.find("</param>", end);
        } else {
            close = body.find("</param>", tag->end());
            const std::string_view raw = body.substr(tag->end(), close - tag->end());
            call.arguments[key] = decodeEntities(std::string(text::jsTrim(raw)));
        }
        // The value is already stored, so a last parameter without its closing tag is still part
        // of the call.
        if (close == std::string_view::npos)
            break;
        // 8 is the length of "</param>".
        pos = close + 8;
    }
    return call;
}

}  // namespace kestrova::ai
