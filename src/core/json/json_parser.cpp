#include "core/json/json_parser.h"

#include "core/json/json_plain_bytes.h"
#include "core/text/hex_digit.h"

#include <locale.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kestrova::json_detail {
namespace {

unsigned char byteAt(const char* p) {
    return static_cast<unsigned char>(*p);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

using text::hexValue;

void appendUtf8(std::string& out, int codepoint) {
    const auto c = static_cast<unsigned>(codepoint);
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The C locale for decimal points, whatever locale the toolkit set for the process. Created once
// and never freed: a read-only handle for the life of the process.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

template <class J>
class Parser {
  public:
    Parser(std::string_view text, int maxDepth)
        : p_(text.data()), end_(text.data() + text.size()), maxDepth_(maxDepth) {}

    ParseOutcome run(J& out) {
        if (!byteOrderMark()) {
            return ParseOutcome::malformed;
        }
        const bool parsed = value(out, 0);
        if constexpr (kVectorObjects) {
            keepSmallScratch();
        }
        if (!parsed) {
            return failure_;
        }
        skipSpace();
        // A NUL byte ends the input, as it does for the library's own lexer.
        return p_ == end_ || *p_ == '\0' ? ParseOutcome::ok : ParseOutcome::malformed;
    }

    ParseOutcome runMembers(const std::function<void(std::string&&, J&&)>& member) {
        if (!byteOrderMark()) {
            return ParseOutcome::malformed;
        }
        skipSpace();
        if (p_ == end_ || *p_ != '{') {
            return ParseOutcome::malformed;  // not an object (or nothing)
        }
        if (maxDepth_ <= 0) {
            return ParseOutcome::tooDeep;
        }
        ++p_;
        skipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
        } else {
            for (bool more = true; more;) {
                std::string key;
                J item;
                const bool read = memberKey(key) && value(item, 1);
                if (!read) {
                    if constexpr (kVectorObjects) {
                        keepSmallScratch();
                    }
                    return failure_;
                }
                member(std::move(key), std::move(item));
                if (!memberEnd(more)) {
                    return failure_;
                }
            }
        }
        if constexpr (kVectorObjects) {
            keepSmallScratch();
        }
        skipSpace();
        return p_ == end_ || *p_ == '\0' ? ParseOutcome::ok : ParseOutcome::malformed;
    }

  private:
    bool byteOrderMark() {
        if (p_ != end_ && byteAt(p_) == 0xEF) {
            if (end_ - p_ < 3 || byteAt(p_ + 1) != 0xBB || byteAt(p_ + 2) != 0xBF) {
                return false;
            }
            p_ += 3;
        }
        return true;
    }

    bool fail(ParseOutcome outcome = ParseOutcome::malformed) {
        failure_ = outcome;
        return false;
    }

    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) {
            ++p_;
        }
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() ||
            std::string_view(p_, word.size()) != word) {
            return fail();
        }
        p_ += word.size();
        return true;
    }

    bool value(J& out, int depth) {
        skipSpace();
        if (p_ == end_) {
            return fail();
        }
        switch (*p_) {
            case '{':
                return object(out, depth);
            case '[':
                return array(out, depth);
            case '"': {
                std::string text;
                if (!string(text)) {
                    return false;
                }
                out = J(std::move(text));
                return true;
            }
            case 't':
                out = true;
                return literal("true");
            case 'f':
                out = false;
                return literal("false");
            case 'n':
                out = nullptr;
                return literal("null");
            default:
                if (*p_ == '-' || isDigit(*p_)) {
                    return number(out);
                }
                return fail();
        }
    }

    bool object(J& out, int depth) {
        if (depth >= maxDepth_) {
            return fail(ParseOutcome::tooDeep);
        }
        ++p_;
        out = J(J::value_t::object);
        skipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        if constexpr (kVectorObjects) {
            return vectorObject(out, depth);
        } else {
            return mapObject(out, depth);
        }
    }

    // The separator after a member: true with `more` set after a comma, true and not `more` at the
    // closing brace.
    bool memberEnd(bool& more) {
        skipSpace();
        if (p_ == end_) {
            return fail();
        }
        if (*p_ == ',' || *p_ == '}') {
            more = *p_ == ',';
            ++p_;
            return true;
        }
        return fail();
    }

    bool memberKey(std::string& key) {
        skipSpace();
        if (p_ == end_ || *p_ != '"') {
            return fail();
        }
        if (!string(key)) {
            return false;
        }
        skipSpace();
        if (p_ == end_ || *p_ != ':') {
            return fail();
        }
        ++p_;
        return true;
    }

    bool mapObject(J& out, int depth) {
        for (bool more = true; more;) {
            std::string key;
            if (!memberKey(key)) {
                return false;
            }
            // A repeated key keeps the last value.
            if (!value(out[std::move(key)], depth + 1) || !memberEnd(more)) {
                return false;
            }
        }
        return true;
    }

    // An insertion-ordered object is a vector of pairs with a const key, which a growing vector
    // copies (values and all: a note body once per doubling). The members are gathered in a
    // scratch list of this depth and moved in once, at their final count.
    bool vectorObject(J& out, int depth) {
        std::vector<Frame>& frames = scratch();
        if (frames.size() <= static_cast<std::size_t>(depth)) {
            frames.resize(static_cast<std::size_t>(depth) + 1);
        }
        // Indexed on every use: parsing a member may grow the frames and move them.
        const auto frame = [&frames, depth]() -> Frame& {
            return frames[static_cast<std::size_t>(depth)];
        };
        frame().members.clear();
        frame().seen = {};
        for (bool more = true; more;) {
            Member member;
            if (!memberKey(member.key) || !value(member.value, depth + 1)) {
                return false;
            }
            member.hash = keyHash(member.key);
            // A repeated key keeps its first place and takes the last value. The filter of key
            // hashes spares the search for nearly every new key.
            Frame& current = frame();
            const std::uint64_t slot = member.hash * 0x9E3779B97F4A7C15ULL >> 58;
            Member* same = nullptr;
            if ((current.seen & (std::uint64_t{1} << slot)) != 0) {
                for (Member& earlier : current.members) {
                    if (earlier.hash == member.hash && earlier.key == member.key) {
                        same = &earlier;
                        break;
                    }
                }
            }
            current.seen |= std::uint64_t{1} << slot;
            if (same != nullptr) {
                same->value = std::move(member.value);
            } else {
                current.members.push_back(std::move(member));
            }
            if (!memberEnd(more)) {
                return false;
            }
        }
        Members& members = frame().members;
        auto& object = out.template get_ref<typename J::object_t&>();
        object.reserve(members.size());
        for (Member& member : members) {
            object.emplace_back(std::move(member.key), std::move(member.value));
        }
        members.clear();
        return true;
    }

    bool array(J& out, int depth) {
        if (depth >= maxDepth_) {
            return fail(ParseOutcome::tooDeep);
        }
        ++p_;
        out = J(J::value_t::array);
        auto& items = out.template get_ref<typename J::array_t&>();
        skipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        while (true) {
            items.emplace_back();
            if (!value(items.back(), depth + 1)) {
                return false;
            }
            skipSpace();
            if (p_ == end_) {
                return fail();
            }
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ == ']') {
                ++p_;
                return true;
            }
            return fail();
        }
    }

    bool string(std::string& out) {
        ++p_;
        while (true) {
            const char* run = p_;
            p_ = plainRunEnd(p_, end_);
            out.append(run, p_);
            if (p_ == end_) {
                return fail();
            }
            const unsigned char c = byteAt(p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c == '\\') {
                if (!escape(out)) {
                    return false;
                }
            } else if (c < 0x20 || !multiByte(out)) {
                return fail();
            }
        }
    }

    // One UTF-8 sequence of two to four bytes (see multiByteLength).
    bool multiByte(std::string& out) {
        const std::size_t length =
            multiByteLength(std::string_view(p_, static_cast<std::size_t>(end_ - p_)), 0);
        if (length == 0) {
            return false;
        }
        out.append(p_, length);
        p_ += length;
        return true;
    }

    bool hex4(int& codepoint) {
        if (end_ - p_ < 4) {
            return false;
        }
        codepoint = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(p_[i]);
            if (digit < 0) {
                return false;
            }
            codepoint = codepoint * 16 + digit;
        }
        p_ += 4;
        return true;
    }

    bool escape(std::string& out) {
        ++p_;
        if (p_ == end_) {
            return fail();
        }
        switch (*p_++) {
            case '"':
                out += '"';
                return true;
            case '\\':
                out += '\\';
                return true;
            case '/':
                out += '/';
                return true;
            case 'b':
                out += '\b';
                return true;
            case 'f':
                out += '\f';
                return true;
            case 'n':
                out += '\n';
                return true;
            case 'r':
                out += '\r';
                return true;
            case 't':
                out += '\t';
                return true;
            case 'u':
                break;
            default:
                return fail();
        }
        int codepoint = 0;
        if (!hex4(codepoint)) {
            return fail();
        }
        if (codepoint >= 0xD800 && codepoint <= 0xDBFF) {
            int low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') {
                return fail();
            }
            p_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) {
                return fail();
            }
            codepoint = 0x10000 + ((codepoint - 0xD800) << 10) + (low - 0xDC00);
        } else if (codepoint >= 0xDC00 && codepoint <= 0xDFFF) {
            return fail();
        }
        appendUtf8(out, codepoint);
        return true;
    }

    bool digits() {
        if (p_ == end_ || !isDigit(*p_)) {
            return fail();
        }
        while (p_ != end_ && isDigit(*p_)) {
            ++p_;
        }
        return true;
    }

    bool number(J& out) {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) {
            ++p_;
        }
        if (p_ != end_ && *p_ == '0') {
            ++p_;
        } else if (!digits()) {
            return false;
        }
        bool integral = true;
        if (p_ != end_ && *p_ == '.') {
            integral = false;
            ++p_;
            if (!digits()) {
                return false;
            }
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integral = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) {
                ++p_;
            }
            if (!digits()) {
                return false;
            }
        }
        if (integral) {
            // Integers that do not fit read as doubles, like the library's own parser.
            if (negative) {
                std::int64_t number = 0;
                if (std::from_chars(start, p_, number).ec == std::errc()) {
                    out = J(static_cast<typename J::number_integer_t>(number));
                    return true;
                }
            } else {
                std::uint64_t number = 0;
                if (std::from_chars(start, p_, number).ec == std::errc()) {
                    out = J(static_cast<typename J::number_unsigned_t>(number));
                    return true;
                }
            }
        }
        const std::string token(start, p_);
        const double number = strtod_l(token.c_str(), nullptr, cLocale());
        if (!std::isfinite(number)) {
            return fail();
        }
        out = J(static_cast<typename J::number_float_t>(number));
        return true;
    }

    static std::uint64_t keyHash(const std::string& key) {
        const auto first = key.empty() ? 0U : static_cast<unsigned char>(key.front());
        const auto last = key.empty() ? 0U : static_cast<unsigned char>(key.back());
        return (static_cast<std::uint64_t>(key.size()) << 16) | (first << 8) | last;
    }

    struct Member {
        std::string key;
        J value;
        std::uint64_t hash = 0;
    };
    using Members = std::vector<Member>;
    struct Frame {
        Members members;
        std::uint64_t seen = 0;
    };
    static constexpr bool kVectorObjects = requires(typename J::object_t & object) {
        object.reserve(1);
    };
    static constexpr std::size_t kKeptScratchMembers = 256;
    static constexpr std::size_t kKeptScratchFrames = 8;

    // What stays for the next parse: no values (a failed parse leaves members behind), and no
    // room of a deep or huge document kept for the life of the thread.
    static void keepSmallScratch() {
        std::vector<Frame>& frames = scratch();
        if (frames.size() > kKeptScratchFrames) {
            frames.resize(kKeptScratchFrames);
        }
        for (Frame& frame : frames) {
            if (frame.members.capacity() > kKeptScratchMembers) {
                Members().swap(frame.members);
            } else {
                frame.members.clear();
            }
        }
    }

    // Kept per thread between parses (a parse never starts another), so reading many small
    // documents does not allocate the lists again for each.
    static std::vector<Frame>& scratch() {
        static thread_local std::vector<Frame> frames;
        return frames;
    }

    const char* p_;
    const char* end_;
    int maxDepth_;
    ParseOutcome failure_ = ParseOutcome::malformed;
};

}  // namespace

template <class J>
ParseOutcome parseJsonText(std::string_view text, int maxDepth, J& out) {
    return Parser<J>(text, maxDepth).run(out);
}

template <class J>
ParseOutcome parseJsonObjectMembers(std::string_view text, int maxDepth,
                                    const std::function<void(std::string&&, J&&)>& member) {
    return Parser<J>(text, maxDepth).runMembers(member);
}

template ParseOutcome parseJsonObjectMembers<nlohmann::ordered_json>(
    std::string_view, int, const std::function<void(std::string&&, nlohmann::ordered_json&&)>&);
template ParseOutcome parseJsonText<nlohmann::json>(std::string_view, int, nlohmann::json&);
template ParseOutcome parseJsonText<nlohmann::ordered_json>(std::string_view, int,
                                                            nlohmann::ordered_json&);

}  // namespace kestrova::json_detail
