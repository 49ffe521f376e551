/*
 * Compiles patterns with PCRE2 and uses them to match, replace and split text. The Regex
 * constructor translates the pattern where its syntax asks for it, compiles it and keeps the code,
 * group count and group names in a RegexCompiled, which later matches only read. A matching
 * operation builds a RegexMatchBuilder for its subject: run does one match and turns PCRE2's
 * offsets into a RegexMatch, and forEach repeats it along the subject. Limits and the JIT stack
 * come from a context that a thread creates on its first match.
 */
#include "core/text/regex.h"

// PCRE2 reads this macro when its header is included, so it must stand first; with 8, the plain
// pcre2_ names work on bytes and offsets are byte offsets.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <new>
#include <utility>

#include "core/text/utf.h"

namespace kestrova::text {
namespace {

// Limits for one match. The match limit bounds backtracking time (catastrophic patterns fail
// in well under a second); the heap limit bounds the memory of backtracking frames, which
// PCRE2 keeps on the heap rather than the thread's stack.
constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::uint32_t kDepthLimit = 10'000'000;
// PCRE2 counts this limit in kibibytes: 256 * 1024 KiB is 256 MiB.
constexpr std::uint32_t kHeapLimitKib = 256 * 1024;
// JIT code keeps its backtracking on a separate stack of at most this size; a match that
// needs more is retried by the interpreter, which is bound by the heap limit instead.
// (Address space only: pages are touched as a match needs them. 16 MB carries a simple
// repeated group over several hundred kilobytes.)
constexpr std::size_t kJitStackMax = std::size_t{16} * 1024 * 1024;

struct CodeFree {
    void operator()(pcre2_code* p) const { pcre2_code_free(p); }
};
struct CompileContextFree {
    void operator()(pcre2_compile_context* p) const { pcre2_compile_context_free(p); }
};
struct MatchContextFree {
    void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
};
struct JitStackFree {
    void operator()(pcre2_jit_stack* p) const { pcre2_jit_stack_free(p); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};
using MatchDataPtr = std::unique_ptr<pcre2_match_data, MatchDataFree>;

std::string errorText(int code) {
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    // A negative result means an unknown code or a buffer that is too small; the message then
    // carries at least the number.
    if (n < 0) {
        return "PCRE2 error " + std::to_string(code);
    }
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

// Per-thread match context: limits plus a JIT stack, which must not be shared between
// threads that match at the same time.
struct MatchResources {
    std::unique_ptr<pcre2_match_context, MatchContextFree> context;
    std::unique_ptr<pcre2_jit_stack, JitStackFree> jitStack;

    MatchResources() : context(pcre2_match_context_create(nullptr)) {
        if (!context) {
            throw std::bad_alloc();
        }
        pcre2_set_match_limit(context.get(), kMatchLimit);
        pcre2_set_depth_limit(context.get(), kDepthLimit);
        pcre2_set_heap_limit(context.get(), kHeapLimitKib);
        jitStack.reset(pcre2_jit_stack_create(std::size_t{32} * 1024, kJitStackMax, nullptr));
        // Without an assigned stack, JIT code uses a small area of the machine stack, so a failed
        // allocation here is no error.
        if (jitStack) {
            pcre2_jit_stack_assign(context.get(), nullptr, jitStack.get());
        }
    }
};

pcre2_match_context* matchContext() {
    thread_local MatchResources resources;
    return resources.context.get();
}

// ECMAScript white space and line terminators as class items (the escapes of ALT_BSUX).
constexpr std::string_view kEcmaSpaceItems =
    R"(\t\n\x0b\f\r\x20\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff)";

// Rewrites \s and \S to ECMAScript's white space, which PCRE2 has no switch for. `origin`
// maps each output byte back to the pattern byte it came from, for error offsets.
std::string translateEcmaScript(std::string_view pattern, std::vector<std::size_t>& origin) {
    std::string out;
    out.reserve(pattern.size() + 16);
    // Each output byte gets the offset of the pattern byte it stems from. For a\s( the a maps to
    // 0, the whole expanded class to 1 and the ( to 3; the entry added after the loop maps the end
    // to 4.
    const auto emit = [&](std::string_view piece, std::size_t from) {
        out.append(piece);
        origin.insert(origin.end(), piece.size(), from);
    };
    bool inClass = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // An escape is taken as a pair, so \[ and \] do not change inClass, and in \\s the s stays
        // a plain letter. A lone backslash at the end is passed on for PCRE2 to refuse.
        if (c == '\\' && i + 1 < pattern.size()) {
            const char d = pattern[i + 1];
            if (d == 's') {
                // Inside a class the items go in bare, since [\s,] must stay one class; outside
                // they need brackets of their own.
                emit(inClass ? std::string(kEcmaSpaceItems)
                             : "[" + std::string(kEcmaSpaceItems) + "]",
                     i);
            } else if (d == 'S' && !inClass) {
                emit("[^" + std::string(kEcmaSpaceItems) + "]", i);
            } else {
                emit(pattern.substr(i, 2), i);
            }
            ++i;
            continue;
        }
        if (inClass && c == ']') {
            inClass = false;
        } else if (!inClass && c == '[') {
            inClass = true;
            // "[]" and "[^]": with ALLOW_EMPTY_CLASS a "]" right here closes the class.
            if (i + 1 < pattern.size() && pattern[i + 1] == '^') {
                emit(pattern.substr(i, 2), i);
                ++i;
                continue;
            }
        }
        emit(pattern.substr(i, 1), i);
    }
    origin.push_back(pattern.size());
    return out;
}

}  // namespace

struct RegexCompiled {
    std::string pattern;
    std::unique_ptr<pcre2_code, CodeFree> code;
    std::size_t captureCount = 0;
    std::vector<std::pair<std::string, std::size_t>> names;

    std::optional<std::size_t> indexOf(std::string_view name) const {
        for (const auto& [n, index] : names) {
            if (n == name) {
                return index;
            }
        }
        return std::nullopt;
    }
};

// Builds RegexMatch values and runs the matcher; a friend of RegexMatch.
struct RegexMatchBuilder {
    // A reference, so the builder must not outlive the shared_ptr it was given.
    const std::shared_ptr<const RegexCompiled>& compiled;
    std::string_view subject;
    MatchDataPtr data;
    // Must stay declared below subject: members are initialised in declaration order, and the
    // cursor is built from it.
    Utf16Cursor cursor;

    // A default-made string_view has a null pointer; the empty literal gives PCRE2 a real address
    // instead. The match data is sized from the pattern, so its offset vector has room for every
    // group, and successive run calls reuse it.
    RegexMatchBuilder(const std::shared_ptr<const RegexCompiled>& c, std::string_view s)
        : compiled(c),
          subject(s.data() ? s : std::string_view("")),
          data(pcre2_match_data_create_from_pattern(c->code.get(), nullptr)),
          cursor(subject) {
        if (!data) {
            throw std::bad_alloc();
        }
    }

    std::optional<RegexMatch> run(std::size_t start, std::uint32_t options) {
        // An offset past the end counts as no match, where PCRE2 would report an error. An offset
        // equal to the size is valid, since an empty match can still lie there.
        if (start > subject.size()) {
            return std::nullopt;
        }
        const auto* text = reinterpret_cast<PCRE2_SPTR>(subject.data());
        int rc = pcre2_match(compiled->code.get(), text, subject.size(), start, options, data.get(),
                             matchContext());
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
            rc = pcre2_match(compiled->code.get(), text, subject.size(), start,
                             options | PCRE2_NO_JIT, data.get(), matchContext());
        }
        if (rc == PCRE2_ERROR_NOMATCH) {
            return std::nullopt;
        }
        // PCRE2_ERROR_NOMATCH is negative too, so it has to be sorted out first. What remains is a
        // real failure, such as a limit being reached, and is thrown so that callers do not take
        // it for no match.
        if (rc < 0) {
            throw RegexMatchError("regular expression match failed: " + errorText(rc), rc, 0);
        }
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
        // Group 0 is the whole match, hence the extra one. Group g has its start in slot 2 * g and
        // its end in the next, both in PCRE2's vector and in bytes_ and units_. Slots begin as
        // npos, so a group skipped below reads as unmatched.
        const std::size_t groups = compiled->captureCount + 1;
        RegexMatch m(subject, compiled);
        m.bytes_.resize(groups * 2, RegexMatch::npos);
        m.units_.resize(groups * 2, RegexMatch::npos);
        const std::size_t available = pcre2_get_ovector_count(data.get());
        for (std::size_t g = 0; g < groups && g < available; ++g) {
            const PCRE2_SIZE s = ov[2 * g];
            const PCRE2_SIZE e = ov[2 * g + 1];
            if (s == PCRE2_UNSET || e == PCRE2_UNSET || s > e) {
                continue;
            }
            m.bytes_[2 * g] = s;
            m.bytes_[2 * g + 1] = e;
            m.units_[2 * g] = cursor.toUtf16(s);
            m.units_[2 * g + 1] = cursor.toUtf16(e);
        }
        if (m.bytes_[0] == RegexMatch::npos) {
            // Only \K tricks can give the whole match a start after its end; treat as empty.
            m.bytes_[0] = m.bytes_[1] = ov[1];
            m.units_[0] = m.units_[1] = cursor.toUtf16(ov[1]);
        }
        return m;
    }

    // Visits matches left to right; `visit` returns false to stop.
    template <typename Visit>
    void forEach(Visit visit) {
        std::size_t pos = 0;
        while (pos <= subject.size()) {
            // Passing the whole subject with an offset, not just the rest of it, lets lookbehind,
            // \b and ^ see the text before pos.
            auto m = run(pos, 0);
            if (!m) {
                return;
            }
            const std::size_t s = m->start();
            const std::size_t e = m->end();
            if (!visit(*m)) {
                return;
            }
            // After an empty match the search moves on by one whole character, or it would find
            // the same place again. For a* on "baaac" the matches are 0-0, 1-4, 4-4 and 5-5; the
            // last lies at the end and stops the loop.
            if (e > s) {
                pos = e;
            } else if (e >= subject.size()) {
                return;
            } else {
                pos = e + decodeUtf8At(subject, e).size;
            }
        }
    }
};

namespace {

// Where a $ sequence is not recognised, only the $ is written and the loop then copies what
// follows, so the text stays as it was.
void appendTemplate(std::string& out, std::string_view tpl, const RegexMatch& m, bool hasNames) {
    const std::size_t groups = m.groupCount();
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = 0; i < tpl.size(); ++i) {
        const char c = tpl[i];
        if (c != '$' || i + 1 >= tpl.size()) {
            out.push_back(c);
            continue;
        }
        const char d = tpl[i + 1];
        if (d == '$') {
            out.push_back('$');
            ++i;
        } else if (d == '&') {
            out.append(m.group(0));
            ++i;
        } else if (d == '`') {
            out.append(m.subject().substr(0, m.start()));
            ++i;
        } else if (d == '\'') {
            out.append(m.subject().substr(m.end()));
            ++i;
        } else if (isDigit(d)) {
            const std::size_t one = static_cast<std::size_t>(d - '0');
            // Two digits are tried first and count only if such a group exists. With 3 groups, $12
            // gives group 1 followed by a literal 2, $03 gives group 3, and $0 stays as it is.
            if (i + 2 < tpl.size() && isDigit(tpl[i + 2])) {
                const std::size_t two = one * 10 + static_cast<std::size_t>(tpl[i + 2] - '0');
                if (two >= 1 && two <= groups) {
                    out.append(m.group(two));
                    i += 2;
                    continue;
                }
            }
            if (one >= 1 && one <= groups) {
                out.append(m.group(one));
                ++i;
            } else {
                out.push_back('$');
            }
        } else if (d == '<' && hasNames) {
            const std::size_t close = tpl.find('>', i + 2);
            if (close == std::string_view::npos) {
                out.push_back('$');
                continue;
            }
            const auto value = m.named(tpl.substr(i + 2, close - (i + 2)));
            if (value) {
                out.append(*value);
            }
            i = close;
        } else {
            out.push_back('$');
        }
    }
}

}  // namespace

bool RegexMatch::matched(std::size_t g) const {
    // A number just past the last group fails the bounds test and so counts as unmatched, which
    // spares the accessors below a check of their own.
    return 2 * g + 1 < bytes_.size() && bytes_[2 * g] != npos;
}

std::string_view RegexMatch::group(std::size_t g) const {
    if (!matched(g)) {
        return {};
    }
    return subject_.substr(bytes_[2 * g], bytes_[2 * g + 1] - bytes_[2 * g]);
}

std::optional<std::size_t> RegexMatch::groupIndex(std::string_view name) const {
    return compiled_->indexOf(name);
}

std::optional<std::string_view> RegexMatch::named(std::string_view name) const {
    const auto index = groupIndex(name);
    // An unknown name and a group that took no part both give nullopt; a group that matched empty
    // text gives an empty view.
    if (!index || !matched(*index)) {
        return std::nullopt;
    }
    return group(*index);
}

std::size_t RegexMatch::start(std::size_t g) const {
    return matched(g) ? bytes_[2 * g] : npos;
}
std::size_t RegexMatch::end(std::size_t g) const {
    return matched(g) ? bytes_[2 * g + 1] : npos;
}
std::size_t RegexMatch::start16(std::size_t g) const {
    return matched(g) ? units_[2 * g] : npos;
}
std::size_t RegexMatch::end16(std::size_t g) const {
    return matched(g) ? units_[2 * g + 1] : npos;
}

Regex::Regex(std::string_view pattern, RegexOptions options) {
    auto compiled = std::make_shared<RegexCompiled>();
    compiled->pattern = std::string(pattern);

    // With PCRE2_MATCH_INVALID_UTF, ill-formed bytes in a subject match nothing instead of making
    // the call fail. The pattern itself must be well-formed.
    std::uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (options.caseInsensitive) {
        flags |= PCRE2_CASELESS;
    }
    if (options.multiline) {
        flags |= PCRE2_MULTILINE;
    }
    if (options.dotAll) {
        flags |= PCRE2_DOTALL;
    }
    std::unique_ptr<pcre2_compile_context, CompileContextFree> context(
        pcre2_compile_context_create(nullptr));
    if (!context) {
        throw std::bad_alloc();
    }
    std::string source(pattern);
    std::vector<std::size_t> origin;
    if (options.syntax == RegexSyntax::EcmaScript) {
        source = translateEcmaScript(pattern, origin);
        flags |= PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF;
        // Otherwise $ would also match before a final newline, and a$ would be found in "a\n".
        if (!options.multiline) {
            flags |= PCRE2_DOLLAR_ENDONLY;
        }
        pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANY);
        pcre2_set_compile_extra_options(context.get(), PCRE2_EXTRA_ALT_BSUX);
    } else {
        flags |= PCRE2_UCP;
    }

    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    compiled->code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(),
                                       flags, &errorCode, &errorOffset, context.get()));
    if (!compiled->code) {
        std::size_t offset = errorOffset;
        // Only translated source has a map. The reported offset counts bytes of the translated
        // text, where \s has grown into a long class, so it is turned back into an offset in the
        // caller's pattern.
        if (!origin.empty()) {
            offset = origin[std::min<std::size_t>(offset, origin.size() - 1)];
        }
        throw RegexError("invalid regular expression: " + errorText(errorCode) + " at offset " +
                             std::to_string(offset),
                         errorCode, offset);
    }
    // JIT is an optimisation only: when it is unavailable the interpreter runs.
    pcre2_jit_compile(compiled->code.get(), PCRE2_JIT_COMPLETE);

    std::uint32_t captures = 0;
    pcre2_pattern_info(compiled->code.get(), PCRE2_INFO_CAPTURECOUNT, &captures);
    compiled->captureCount = captures;
    std::uint32_t nameCount = 0;
    std::uint32_t entrySize = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(compiled->code.get(), PCRE2_INFO_NAMECOUNT, &nameCount);
    pcre2_pattern_info(compiled->code.get(), PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
    pcre2_pattern_info(compiled->code.get(), PCRE2_INFO_NAMETABLE, &table);
    for (std::uint32_t i = 0; i < nameCount; ++i) {
        // An entry holds the group number in two bytes, high byte first, then the name closed by a
        // zero byte. Number bytes 1 and 2 mean 1 * 256 + 2 = 258.
        const PCRE2_SPTR entry = table + static_cast<std::size_t>(i) * entrySize;
        const std::size_t number = (static_cast<std::size_t>(entry[0]) << 8) | entry[1];
        compiled->names.emplace_back(reinterpret_cast<const char*>(entry + 2), number);
    }
    compiled_ = std::move(compiled);
}

const std::string& Regex::pattern() const {
    return compiled_->pattern;
}

std::size_t Regex::groupCount() const {
    return compiled_->captureCount;
}

std::optional<std::size_t> Regex::groupIndex(std::string_view name) const {
    return compiled_->indexOf(name);
}

bool Regex::matches(std::string_view subject) const {
    return fullMatch(subject).has_value();
}

std::optional<RegexMatch> Regex::fullMatch(std::string_view subject) const {
    RegexMatchBuilder builder(compiled_, subject);
    // The end anchor takes part in matching, so PCRE2 backtracks until a match reaches the end:
    // a|ab matches all of "ab" through its second branch, where a plain search would stop at "a".
    return builder.run(0, PCRE2_ANCHORED | PCRE2_ENDANCHORED);
}

std::optional<RegexMatch> Regex::search(std::string_view subject, std::size_t startByte) const {
    RegexMatchBuilder builder(compiled_, subject);
    return builder.run(startByte, 0);
}

std::vector<RegexMatch> Regex::findAll(std::string_view subject) const {
    std::vector<RegexMatch> out;
    RegexMatchBuilder builder(compiled_, subject);
    builder.forEach([&](const RegexMatch& m) {
        out.push_back(m);
        return true;
    });
    return out;
}

std::string Regex::replaceFirst(std::string_view subject, std::string_view replacement) const {
    const auto m = search(subject);
    if (!m) {
        return std::string(subject);
    }
    std::string out(subject.substr(0, m->start()));
    appendTemplate(out, replacement, *m, !compiled_->names.empty());
    out.append(subject.substr(m->end()));
    return out;
}

std::string Regex::replaceAll(std::string_view subject, std::string_view replacement) const {
    const bool hasNames = !compiled_->names.empty();
    std::string out;
    // The end of the previous match. Each visit copies the untouched text since then, and the
    // append after the loop adds the tail, or the whole subject when nothing matched.
    std::size_t last = 0;
    RegexMatchBuilder builder(compiled_, subject);
    builder.forEach([&](const RegexMatch& m) {
        out.append(subject.substr(last, m.start() - last));
        appendTemplate(out, replacement, m, hasNames);
        last = m.end();
        return true;
    });
    out.append(subject.substr(last));
    return out;
}

std::string Regex::replaceAllWith(std::string_view subject,
                                  const std::function<std::string(const RegexMatch&)>& fn) const {
    std::string out;
    std::size_t last = 0;
    RegexMatchBuilder builder(compiled_, subject);
    builder.forEach([&](const RegexMatch& m) {
        out.append(subject.substr(last, m.start() - last));
        // The result goes in as it is; a $ in it has no special meaning.
        out.append(fn(m));
        last = m.end();
        return true;
    });
    out.append(subject.substr(last));
    return out;
}

std::vector<std::string> Regex::split(std::string_view subject) const {
    const std::vector<RegexMatch> matches = findAll(subject);
    std::vector<std::string> out;
    // An empty subject gives no pieces if the pattern matches empty text, and otherwise one empty
    // piece.
    if (subject.empty()) {
        if (matches.empty()) {
            out.emplace_back();
        }
        return out;
    }
    std::size_t startIndex = 0;
    std::size_t previousIndex = 0;
    auto it = matches.begin();
    while (true) {
        if (startIndex == subject.size() || it == matches.end()) {
            out.emplace_back(subject.substr(previousIndex));
            break;
        }
        const RegexMatch& m = *it++;
        // A match that starts at the end is empty, and cutting there would add an empty piece. A
        // separator that only ends there still does: "a," split at the comma gives "a" and "".
        if (m.start() == subject.size()) {
            out.emplace_back(subject.substr(previousIndex));
            break;
        }
        const std::size_t endIndex = m.end();
        // An empty match where the current piece begins would cut off nothing, so it is passed
        // over. Splitting "abc" by an empty pattern skips 0-0 and cuts at 1 and 2, giving "a", "b"
        // and "c".
        if (startIndex == endIndex && endIndex == previousIndex) {
            startIndex += decodeUtf8At(subject, startIndex).size;
            continue;
        }
        out.emplace_back(subject.substr(previousIndex, m.start() - previousIndex));
        startIndex = previousIndex = endIndex;
    }
    return out;
}

}  // namespace kestrova::text
