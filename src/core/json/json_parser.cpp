#include "core/json/json_parser.h"

#include "core/json/json_plain_bytes.h"
#include "core/json/json_skim.h"
#include "core/json/json_utf8.h"
#include "core/text/hex_digit.h"

#include <locale.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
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
        out = J();
        if (!byteOrderMark()) {
            return ParseOutcome::malformed;
        }
        if (!value(out, 0)) {
            return failure_;
        }
        return wholeTextRead();
    }

    ParseOutcome runMembers(const std::function<void(std::string&&, J&&)>& member) {
        if (!byteOrderMark()) {
            return ParseOutcome::malformed;
        }
        skipSpace();
        if (p_ == end_ || *p_ != '{') {
            return ParseOutcome::malformed;  // not an object (or nothing)
        }
        const bool read = objectMembers([&](std::string&& key) {
            J item;
            if (!value(item, 1)) {
                return false;
            }
            member(std::move(key), std::move(item));
            return true;
        });
        return read ? wholeTextRead() : failure_;
    }

    // See parseJsonListItems.
    ParseOutcome runListItems(std::string_view key, const std::function<void(J&&)>& item,
                              const std::function<void()>& restart, bool& isList) {
        return runList(
            key, [&](int depth) { return items(item, depth); },
            [&](int depth) {
                J other;
                return value(other, depth);
            },
            restart, isList);
    }

    // runListItems without building the items: each is checked as value() would read it and
    // handed on as its text.
    ParseOutcome runListSpans(std::string_view key,
                              const std::function<void(std::string_view)>& item,
                              const std::function<void()>& restart, bool& isList) {
        return runList(
            key, [&](int depth) { return itemSpans(item, depth); },
            [&](int depth) { return skipValue(depth); }, restart, isList);
    }

  private:
    // The whole text as a list, or an object's `key` member as one: `list` reads the list whose
    // '[' is at the cursor and `other` any other value, both at the depth given.
    template <class List, class Other>
    ParseOutcome runList(std::string_view key, const List& list, const Other& other,
                         const std::function<void()>& restart, bool& isList) {
        isList = false;
        if (!byteOrderMark()) {
            return ParseOutcome::malformed;
        }
        skipSpace();
        if (p_ != end_ && *p_ == '[') {
            if (!list(0)) {
                return failure_;
            }
            isList = true;
        } else if (p_ != end_ && *p_ == '{') {
            const bool read = objectMembers([&](std::string&& name) {
                skipSpace();
                const bool listed = name == key && p_ != end_ && *p_ == '[';
                if (name == key) {
                    // A repeated key: the tree keeps the last value.
                    restart();
                    isList = listed;
                }
                return listed ? list(1) : other(1);
            });
            if (!read) {
                return failure_;
            }
        } else if (!other(0)) {
            return failure_;
        }
        return wholeTextRead();
    }

    // An object whose '{' is at p_: each member's key goes to `member`, which reads the member's
    // value and says whether it could. False (with failure_ set) where the object is malformed.
    bool objectMembers(const std::function<bool(std::string&&)>& member) {
        return membersOf(
            [&] {
                std::string key;
                return memberKey(key) && member(std::move(key));
            },
            0);
    }

    // The object at the cursor, `readMember` reading each member's key and value (false where
    // it cannot): the braces, the commas and the depth limit for objectMembers() and
    // skipObject().
    template <class ReadMember>
    bool membersOf(const ReadMember& readMember, int depth) {
        if (depth >= maxDepth_) {
            return fail(ParseOutcome::tooDeep);
        }
        ++p_;
        skipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        for (bool more = true; more;) {
            if (!readMember() || !memberEnd(more)) {
                return false;
            }
        }
        return true;
    }

    // What follows the value: white space, then the end. A NUL byte ends the input, as it does for
    // the library's own lexer.
    ParseOutcome wholeTextRead() {
        skipSpace();
        return p_ == end_ || *p_ == '\0' ? ParseOutcome::ok : ParseOutcome::malformed;
    }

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

    // A compare of known length, which the compiler does inline.
    template <std::size_t N>
    bool literal(const char (&word)[N]) {
        constexpr std::size_t size = N - 1;
        if (static_cast<std::size_t>(end_ - p_) < size || std::memcmp(p_, word, size) != 0) {
            return fail();
        }
        p_ += size;
        return true;
    }

    // `out` is null on entry: every caller hands a fresh value.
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
            case '"':
                out = J(J::value_t::string);
                return string(*out.template get_ptr<typename J::string_t*>());
            case 't':
                out = true;
                return literal("true");
            case 'f':
                out = false;
                return literal("false");
            case 'n':
                return literal("null");
            default:
                if (*p_ == '-' || isDigit(*p_)) {
                    return number(out);
                }
                return fail();
        }
    }

    // value() without building anything: the same grammar, limits and outcomes.
    bool skipValue(int depth) {
        skipSpace();
        if (p_ == end_) {
            return fail();
        }
        switch (*p_) {
            case '{':
                return skipObject(depth);
            case '[':
                return itemSpans([](std::string_view) {}, depth);
            case '"':
                return string<false>(unused_);
            case 't':
                return literal("true");
            case 'f':
                return literal("false");
            case 'n':
                return literal("null");
            default:
                if (*p_ == '-' || isDigit(*p_)) {
                    J ignored;  // a number's value needs no allocation
                    return number(ignored);
                }
                return fail();
        }
    }

    bool skipObject(int depth) {
        return membersOf([&] { return memberKey<false>(unused_) && skipValue(depth + 1); }, depth);
    }

    // The array at the cursor checked item by item, each item's text (from its first byte to its
    // last) handed to `item`.
    template <class Item>
    bool itemSpans(const Item& item, int depth) {
        return arrayOf(
            [&] {
                skipSpace();
                const char* start = p_;
                if (!skipValue(depth + 1)) {
                    return false;
                }
                item(std::string_view(start, static_cast<std::size_t>(p_ - start)));
                return true;
            },
            depth);
    }

    // The array at the cursor, `readItem` reading each item where it starts (false where it
    // cannot): the brackets, the commas and the depth limit for items() and itemSpans().
    template <class ReadItem>
    bool arrayOf(const ReadItem& readItem, int depth) {
        if (depth >= maxDepth_) {
            return fail(ParseOutcome::tooDeep);
        }
        ++p_;
        skipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        while (true) {
            if (!readItem()) {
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

    template <bool Keep = true>
    bool memberKey(std::string& key) {
        skipSpace();
        if (p_ == end_ || *p_ != '"') {
            return fail();
        }
        if (!string<Keep>(key)) {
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
            // A repeated key keeps the last value (the earlier one dropped first: value() fills a
            // null).
            J& slot = out[std::move(key)];
            slot = J();
            if (!value(slot, depth + 1) || !memberEnd(more)) {
                return false;
            }
        }
        return true;
    }

    // An insertion-ordered object is a vector of pairs with a const key, which a growing vector
    // copies (values and all: a note body once per doubling). The members are parsed in place into
    // room reserved for as many as the last object at this depth had (a batch of rows of one
    // table gives the same count again); where that is too few, or more than a quarter too many,
    // the pairs are moved by hand: the keys copied, the values moved.
    bool vectorObject(J& out, int depth) {
        auto& object = out.template get_ref<typename J::object_t&>();
        object.reserve(sizeHint(depth));
        std::uint64_t seen = 0;
        for (bool more = true; more;) {
            std::string key;
            if (!memberKey(key)) {
                return false;
            }
            // A repeated key keeps its first place and takes the last value. The filter of key
            // hashes spares the search for nearly every new key.
            const std::uint64_t bit = std::uint64_t{1}
                                      << (keyHash(key) * 0x9E3779B97F4A7C15ULL >> 58);
            J* same = nullptr;
            if ((seen & bit) != 0) {
                for (auto& [earlier, earlierValue] : object) {
                    if (earlier == key) {
                        same = &earlierValue;
                        break;
                    }
                }
            }
            seen |= bit;
            if (same != nullptr) {
                J item;
                if (!value(item, depth + 1)) {
                    return false;
                }
                *same = std::move(item);
            } else {
                if (object.size() == object.capacity()) {
                    moveMembers(object, std::max<std::size_t>(4, object.capacity() * 2));
                }
                object.emplace_back(std::move(key), J());
                if (!value(object.back().second, depth + 1)) {
                    return false;
                }
            }
            if (!memberEnd(more)) {
                return false;
            }
        }
        // A tree may be kept for long: at most a quarter and two members of room left unused.
        if (object.capacity() > object.size() + object.size() / 4 + 2) {
            moveMembers(object, object.size());
        }
        rememberSize(depth, object.size());
        return true;
    }

    template <class Object>
    static void moveMembers(Object& object, std::size_t capacity) {
        Object moved;
        moved.reserve(capacity);
        for (auto& [key, value] : object) {
            moved.emplace_back(key, std::move(value));
        }
        object.swap(moved);
    }

    bool array(J& out, int depth) {
        out = J(J::value_t::array);
        auto& items = out.template get_ref<typename J::array_t&>();
        return this->items([&items](J&& item) { items.push_back(std::move(item)); }, depth);
    }

    // The array at the cursor, each item handed to `item` as soon as it is read: the tree's
    // array keeps them, a list read item by item never holds them together.
    template <class Item>
    bool items(const Item& item, int depth) {
        return arrayOf(
            [&] {
                J next;
                if (!value(next, depth + 1)) {
                    return false;
                }
                item(std::move(next));
                return true;
            },
            depth);
    }

    // `Keep` false checks the string as `Keep` true reads it, and stores nothing.
    template <bool Keep = true>
    bool string(std::string& out) {
        ++p_;
        while (true) {
            const char* run = p_;
            p_ = plainRunEnd(p_, end_);
            if constexpr (Keep) {
                out.append(run, static_cast<std::size_t>(p_ - run));
            }
            if (p_ == end_) {
                return fail();
            }
            const unsigned char c = byteAt(p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c == '\\') {
                if (!escape<Keep>(out)) {
                    return false;
                }
            } else if (c < 0x20 || !multiByte<Keep>(out)) {
                return fail();
            }
        }
    }

    // One UTF-8 sequence of two to four bytes (see multiByteLength).
    template <bool Keep>
    bool multiByte(std::string& out) {
        const std::size_t length =
            multiByteLength(std::string_view(p_, static_cast<std::size_t>(end_ - p_)), 0);
        if (length == 0) {
            return false;
        }
        if constexpr (Keep) {
            out.append(p_, length);
        }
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

    template <bool Keep>
    bool escape(std::string& out) {
        ++p_;
        if (p_ == end_) {
            return fail();
        }
        char plain = 0;
        switch (*p_++) {
            case '"':
                plain = '"';
                break;
            case '\\':
                plain = '\\';
                break;
            case '/':
                plain = '/';
                break;
            case 'b':
                plain = '\b';
                break;
            case 'f':
                plain = '\f';
                break;
            case 'n':
                plain = '\n';
                break;
            case 'r':
                plain = '\r';
                break;
            case 't':
                plain = '\t';
                break;
            case 'u':
                break;
            default:
                return fail();
        }
        if (plain != 0) {
            if constexpr (Keep) {
                out += plain;
            }
            return true;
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
        if constexpr (Keep) {
            appendUtf8(out, codepoint);
        }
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

    static constexpr bool kVectorObjects = requires(typename J::object_t & object) {
        object.reserve(1);
    };
    static constexpr std::size_t kHintedDepths = 16;
    static constexpr std::size_t kMaxSizeHint = 1024;

    // The member count of the last object read at each shallow depth on this thread (a parse
    // never starts another), capped so one huge object does not make every later one reserve
    // its room.
    static std::array<std::uint32_t, kHintedDepths>& sizeHints() {
        static thread_local std::array<std::uint32_t, kHintedDepths> hints{};
        return hints;
    }
    static std::size_t sizeHint(int depth) {
        const auto at = static_cast<std::size_t>(depth);
        return at < kHintedDepths ? sizeHints()[at] : 0;
    }
    static void rememberSize(int depth, std::size_t size) {
        const auto at = static_cast<std::size_t>(depth);
        if (at < kHintedDepths) {
            sizeHints()[at] = static_cast<std::uint32_t>(std::min(size, kMaxSizeHint));
        }
    }

    const char* p_;
    const char* end_;
    int maxDepth_;
    ParseOutcome failure_ = ParseOutcome::malformed;
    std::string unused_;  // what a string checked without keeping is read into: nothing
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

template <class J>
ParseOutcome parseJsonListItems(std::string_view text, int maxDepth, std::string_view key,
                                const std::function<void(J&&)>& item,
                                const std::function<void()>& restart, bool& isList) {
    return Parser<J>(text, maxDepth).runListItems(key, item, restart, isList);
}

ParseOutcome parseJsonListSpans(std::string_view text, int maxDepth, std::string_view key,
                                const std::function<void(std::string_view)>& item,
                                const std::function<void()>& restart, bool& isList) {
    return Parser<nlohmann::ordered_json>(text, maxDepth).runListSpans(key, item, restart, isList);
}

template ParseOutcome parseJsonListItems<nlohmann::ordered_json>(
    std::string_view, int, std::string_view, const std::function<void(nlohmann::ordered_json&&)>&,
    const std::function<void()>&, bool&);
template ParseOutcome parseJsonObjectMembers<nlohmann::ordered_json>(
    std::string_view, int, const std::function<void(std::string&&, nlohmann::ordered_json&&)>&);
template ParseOutcome parseJsonText<nlohmann::json>(std::string_view, int, nlohmann::json&);
template ParseOutcome parseJsonText<nlohmann::ordered_json>(std::string_view, int,
                                                            nlohmann::ordered_json&);

}  // namespace kestrova::json_detail
