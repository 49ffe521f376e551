/*
 * Turns exceptions, stack traces and free text into short redacted strings and stable
 * fingerprints. Error messages take the strict path through redactErrorSummary, which cuts at
 * content markers and drops quoted text and paths; other texts take scrubSecrets, which replaces
 * recognised identifiers and credentials but keeps the rest. describeError and reportErrorText
 * decide how much of a message survives next to the type name. When a pattern step throws, both
 * redactors return a fixed placeholder in place of the input. The compiled patterns are the only
 * shared state.
 */
#include "core/error_log/error_log_redaction.h"

#include <cxxabi.h>

#include <any>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <typeinfo>
#include <variant>

#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::error_log {
namespace {

using text::Regex;
using text::RegexOptions;
using text::RegexSyntax;

// Longest first line the pattern steps look at. The output is at most 160 units, so a longer
// input only costs time, and the bound keeps every pattern well inside its match limits.
constexpr std::size_t kMaxRedactInput = 4096;
// Counts UTF-16 units before the ellipsis, so a cut summary can be 161 units long. clipText
// differs: its limit includes the ellipsis.
constexpr std::size_t kMaxSummary = 160;
constexpr std::size_t kMaxFrames = 12;
constexpr const char* kEllipsis = "\u2026";
// Holds none of the three quote characters, so the later cut at an unpaired quote does not stop at
// a mark.
constexpr const char* kQuotedMark = "\u2039\u2026\u203a";

RegexOptions ecma(bool caseInsensitive = false) {
    return RegexOptions{.caseInsensitive = caseInsensitive, .syntax = RegexSyntax::EcmaScript};
}

// Patterns are compiled once and shared (Regex is safe to use from many threads).
const Regex& emailPattern() {
    static const Regex re(R"([^\s@]+@[^\s@]+\.[^\s@]+)", ecma());
    return re;
}
const Regex& uuidPattern() {
    static const Regex re("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}",
                          ecma(true));
    return re;
}
const Regex& pathPattern() {
    // Needs at least two segments: "open /home/u/a.db failed" becomes "open <path> failed", while
    // "and/or" stays.
    static const Regex re(R"((?:[A-Za-z]:)?(?:/[^\s/'")\]]+){2,})", ecma());
    return re;
}
// Content fields carry note text; secret fields carry credentials. Everything after either is
// dropped before any other step looks at it.
const Regex& contentMarker() {
    // The leading word boundary keeps "context:" from matching as "text:".
    static const Regex re(
        R"(\b(?:causing statement|parameters|receiver|data|body|content|text|title|source|)"
        R"(arguments|password|passwd|passphrase|secret|token|api[ _-]?key|authorization|pin|)"
        R"(salt|private[ _-]?key|cookie)\s*[:=])",
        ecma(true));
    return re;
}
const Regex& secretField() {
    // The field name is captured so that the replacement can keep it: "token: abc" becomes
    // "token=<secret>".
    static const Regex re(
        R"(\b(password|passwd|passphrase|secret|token|api[_-]?key|authorization|pin|salt|)"
        R"(private[_-]?key|cookie)\s*[:=]\s*\S+)",
        ecma(true));
    return re;
}
const Regex& bearerPattern() {
    static const Regex re(R"(\bbearer\s+\S+)", ecma(true));
    return re;
}
const Regex& opaqueRun() {
    static const Regex re("[A-Za-z0-9+_=-]{24,}", ecma());
    return re;
}
const Regex& typeOnlyPattern() {
    // Matches anywhere in the type name and ignores case, so "ProfileError" also counts, through
    // "file". A needless match costs only the message text.
    static const Regex re(
        "Sqlite|Sql|Database|Format|Json|Parse|Http|Client|Socket|Postgrest|Auth|Storage|"
        "Supabase|Function|Realtime|File|Path|Uri|Argument|NoSuchMethod|Clipboard|Platform|"
        "Secret|Crypt",
        ecma(true));
    return re;
}
const Regex& digitsPattern() {
    static const Regex re(R"(\d+)", ecma());
    return re;
}
const Regex& absPrefix() {
    static const Regex re(R"(^abs \S+ )", ecma());
    return re;
}

std::string demangle(const char* mangled) {
    int status = 0;
    // With a null buffer the demangler allocates with malloc, so the result must go back through
    // std::free. A name it cannot demangle is returned as it came.
    const std::unique_ptr<char, decltype(&std::free)> out(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(mangled);
}

// "kestrova::db::SqliteException" -> "SqliteException"; template arguments stay.
std::string unqualified(const std::string& name) {
    // Only a "::" outside brackets moves the cut, so "a::Box<b::C>" gives "Box<b::C>" and
    // "(anonymous namespace)::Foo" gives "Foo".
    int depth = 0;
    std::size_t cut = 0;
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        const char c = name[i];
        if (c == '<' || c == '(') {
            ++depth;
        } else if (c == '>' || c == ')') {
            --depth;
        } else if (depth == 0 && c == ':' && name[i + 1] == ':') {
            cut = i + 2;
            ++i;
        }
    }
    return name.substr(cut);
}

// The text form of an error, or nullopt when the error has none of its own.
std::optional<std::string> errorText(const std::exception_ptr& error) {
    if (!error) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // Copying the text can itself throw, and the catch-all below does not cover exceptions
        // raised inside this handler, hence the inner try.
        try {
            return std::string(e.what());
        } catch (...) {
            return std::nullopt;
        }
    } catch (...) {
        return std::nullopt;
    }
}

// Decides whether an error's message may enter the report text. Each handler also catches derived
// types. A plain std::runtime_error or std::invalid_argument is not listed and gives false, so
// reportErrorText reduces it to its type name.
bool isProgrammingError(const std::exception_ptr& error) {
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_cast&) {  // also bad_any_cast
        return true;
    } catch (const std::bad_typeid&) {
        return true;
    } catch (const std::bad_variant_access&) {
        return true;
    } catch (const std::bad_optional_access&) {
        return true;
    } catch (const std::bad_function_call&) {
        return true;
    } catch (const std::bad_weak_ptr&) {
        return true;
    } catch (const std::out_of_range&) {
        return true;
    } catch (const std::length_error&) {
        return true;
    } catch (const std::range_error&) {
        return true;
    } catch (const std::overflow_error&) {
        return true;
    } catch (const std::underflow_error&) {
        return true;
    } catch (const std::domain_error&) {
        return true;
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Every quoted text ("...", '...', `...`, spanning lines) becomes one mark. A plain scan rather
// than a backtracking pattern: once a quote character has no partner left, none of its later
// occurrences can have one either, so the whole pass stays linear on any input.
std::string replaceQuoted(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    // One flag for each quote character, in the order of `quotes`. In `don't open "a"` the
    // apostrophe finds no partner, is copied and flagged, and the double-quoted part still becomes
    // a mark.
    std::array<bool, 3> exhausted{};
    constexpr std::string_view quotes = "\"'`";
    std::size_t i = 0;
    while (i < in.size()) {
        const std::size_t q = quotes.find(in[i]);
        if (q != std::string_view::npos && !exhausted[q]) {
            const std::size_t close = in.find(in[i], i + 1);
            if (close != std::string_view::npos) {
                out += kQuotedMark;
                i = close + 1;
                continue;
            }
            exhausted[q] = true;
        }
        out += in[i];
        ++i;
    }
    return out;
}

std::string replaceOpaqueTokens(const std::string& in) {
    return opaqueRun().replaceAllWith(in, [](const text::RegexMatch& m) {
        const std::string_view run = m.group();
        bool digit = false;
        bool letter = false;
        for (const char c : run) {
            digit = digit || (c >= '0' && c <= '9');
            letter = letter || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        }
        // Both a digit and a letter are required, so long plain words, rulers of dashes and long
        // numbers stay readable.
        return digit && letter ? std::string("<secret>") : std::string(run);
    });
}

std::string trimmedRight(std::string_view text) {
    return std::string(text::jsTrimRight(text));
}

// The order of steps matters. Content is cut off first, and quoted text goes before paths so that
// a quoted path with spaces vanishes whole. Identifiers and addresses are replaced before the
// opaque-run step, which would otherwise turn a typical 36-character UUID into "<secret>".
std::string redactUnchecked(std::string_view input) {
    // Trimming before the first line is taken keeps a leading line break from leaving an empty
    // summary.
    std::string_view line = text::jsTrim(input);
    if (const auto nl = line.find('\n'); nl != std::string_view::npos) {
        line = line.substr(0, nl);
    }
    std::string work = text::utf16Length(line) > kMaxRedactInput
                           ? text::utf16Substring(line, 0, kMaxRedactInput)
                           : std::string(line);
    if (const auto marker = contentMarker().search(work)) {
        // Removes the marker word as well: "Insert failed, parameters: 1, x" ends as "Insert
        // failed," once whitespace is collapsed.
        work.resize(marker->start());
    }
    work = replaceQuoted(work);
    work = pathPattern().replaceAll(work, "<path>");
    work = uuidPattern().replaceAll(work, "<id>");
    work = emailPattern().replaceAll(work, "<email>");
    // Needed besides the opaque-run step, which misses tokens under 24 characters.
    work = bearerPattern().replaceAll(work, "Bearer <secret>");
    work = replaceOpaqueTokens(work);
    work = collapseWhitespace(work);
    // A quote still here has no partner on this line; its text may have continued on a dropped
    // line. `bad value "abc` becomes "bad value", since what follows could be quoted content.
    if (const auto quote = work.find_first_of("\"'`"); quote != std::string::npos) {
        work = trimmedRight(std::string_view(work).substr(0, quote));
    }
    if (text::utf16Length(work) > kMaxSummary) {
        // Never keep half of a surrogate pair.
        std::size_t end = kMaxSummary;
        const std::u16string units = text::toUtf16(work);
        if (units[end - 1] >= 0xD800 && units[end - 1] <= 0xDBFF) {
            --end;
        }
        work = trimmedRight(text::fromUtf16(std::u16string_view(units).substr(0, end))) + kEllipsis;
    }
    return work;
}

}  // namespace

// Whitespace is held back until another character follows, so leading and trailing runs vanish and
// inner runs become one space: " a \n b " gives "a b". Invalid bytes are copied through unchanged.
std::string collapseWhitespace(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    bool pendingSpace = false;
    for (const auto cp : text::CodePoints(in)) {
        if (cp.valid && text::isJsWhitespace(cp.codePoint)) {
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) {
            out += ' ';
            pendingSpace = false;
        }
        out.append(in.substr(cp.offset, cp.size));
    }
    return out;
}

std::string errorTypeName(const std::exception_ptr& error) {
    if (!error) {
        return "unknown";
    }
    std::string name;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // The reference is polymorphic, so typeid names the thrown type, not std::exception.
        name = demangle(typeid(e).name());
    } catch (...) {
        // Works only while the exception is being handled. A thrown int is named "int" this way; a
        // null type gives "unknown".
        const std::type_info* type = abi::__cxa_current_exception_type();
        name = type != nullptr ? demangle(type->name()) : std::string("unknown");
    }
    name = unqualified(name);
    if (!name.empty() && name.front() == '_') {
        name.erase(0, 1);
    }
    return name.empty() ? std::string("unknown") : name;
}

std::string redactErrorSummary(std::string_view text) {
    try {
        return redactUnchecked(text);
    } catch (...) {
        // A pattern that could not decide (resource limit) must not let the raw text through.
        return "<redacted>";
    }
}

std::string describeError(const std::exception_ptr& error) {
    const std::string type = errorTypeName(error);
    try {
        // Checked before the message is read, so for these types the text never enters the
        // summary. If the check itself throws, the type alone is returned too.
        if (typeOnlyPattern().contains(type)) {
            return type;
        }
    } catch (...) {
        return type;
    }
    const auto raw = errorText(error);
    const std::string summary = raw ? redactErrorSummary(*raw) : std::string();
    if (summary.empty() || summary == type) {
        return type;
    }
    // Avoids a doubled prefix: an AppError whose text is "AppError: lost" stays as it is.
    if (summary.starts_with(type + ": ")) {
        return summary;
    }
    return type + ": " + summary;
}

std::string reportErrorText(const std::exception_ptr& error) {
    return isProgrammingError(error) ? describeError(error) : errorTypeName(error);
}

std::vector<std::string> extractFrames(const StackTrace& trace) {
    std::vector<std::string> out;
    try {
        for (const StackFrame& frame : trace.frames()) {
            if (out.size() == kMaxFrames) {
                break;
            }
            // Only our own code: its functions live in the root namespace and its files under
            // a "src/" folder; the part of the path above it says where the build ran and
            // stays out.
            const auto srcAt = frame.sourceFile.rfind("/src/");
            if (frame.line == 0 || srcAt == std::string::npos ||
                frame.function.find("kestrova::") == std::string::npos) {
                continue;
            }
            std::string function = frame.function;
            // Cuts the argument list at the first parenthesis outside template brackets, so one
            // inside std::function<void(int)> does not end the name. A parenthesis in first place
            // is passed over, as cutting there would leave nothing.
            int depth = 0;
            for (std::size_t i = 0; i < function.size(); ++i) {
                if (function[i] == '<') {
                    ++depth;
                } else if (function[i] == '>') {
                    --depth;
                } else if (function[i] == '(' && depth == 0 && i > 0) {
                    function.resize(i);
                    break;
                }
            }
            std::string item = frame.sourceFile.substr(srcAt + 5) + ":" +
                               std::to_string(frame.line) + " " + collapseWhitespace(function);
            out.push_back(clipText(item, 200));
        }
    } catch (...) {
        out.clear();
    }
    return out;
}

// Can run again on its own output, as toLogLine does: the placeholders are too short for the
// opaque-run pattern, and "token=<secret>" is rewritten to itself. On failure the whole input is
// replaced, so a log line would shrink to the placeholder.
std::string scrubSecrets(std::string_view in) {
    try {
        std::string work(in);
        work = uuidPattern().replaceAll(work, "<id>");
        work = emailPattern().replaceAll(work, "<email>");
        work = secretField().replaceAll(work, "$1=<secret>");
        work = bearerPattern().replaceAll(work, "Bearer <secret>");
        return replaceOpaqueTokens(work);
    } catch (...) {
        return "<redacted>";
    }
}

std::string clipText(std::string_view in, std::size_t max) {
    if (text::utf16Length(in) <= max) {
        return std::string(in);
    }
    // Guards the subtraction below, which would wrap around at zero. A limit of 1 leaves just the
    // ellipsis.
    if (max == 0) {
        return {};
    }
    const std::u16string units = text::toUtf16(in);
    std::size_t end = max - 1;
    // Steps back when the cut would keep the first half of a surrogate pair without its second.
    if (end > 0 && units[end - 1] >= 0xD800 && units[end - 1] <= 0xDBFF) {
        --end;
    }
    return text::fromUtf16(std::u16string_view(units).substr(0, end)) + kEllipsis;
}

// Hashes UTF-16 units, not bytes, and relies on unsigned wrap-around at 32 bits. Zero padding
// keeps the result at 8 digits; empty input returns the basis itself, so 2166136261 gives
// "811c9dc5".
std::string fnv1aHex(std::string_view in, std::uint32_t basis) {
    std::uint32_t hash = basis;
    for (const char16_t unit : text::toUtf16(in)) {
        hash = (hash ^ static_cast<std::uint32_t>(unit)) * 16777619U;
    }
    std::array<char, 9> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%08x", hash);
    return std::string(buffer.data(), 8);
}

std::string fingerprintOf(std::string_view source, std::string_view reportMessage,
                          const std::vector<std::string>& frames) {
    std::string joined(source);
    try {
        joined += '\n';
        // Numbers that vary between occurrences must not split one fault: "index 7 of 3" hashes as
        // "index # of #". Line numbers in the frames are kept, so moved code gets a new
        // fingerprint.
        joined += digitsPattern().replaceAll(reportMessage, "#");
        std::size_t taken = 0;
        for (const std::string& frame : frames) {
            if (taken == 4) {
                break;
            }
            if (isHeaderFrame(frame)) {
                continue;
            }
            joined += '\n';
            joined += absPrefix().replaceFirst(frame, "");
            ++taken;
        }
    } catch (...) {
        // Still stable for the same input: fall back to source and type-level message only.
        joined = std::string(source) + "\n" + std::string(reportMessage);
    }
    // Two bases over the same text give 16 hex digits, which makes chance collisions rarer than
    // with one 32-bit hash.
    return fnv1aHex(joined, 2166136261U) + fnv1aHex(joined, 84696351U);
}

}  // namespace kestrova::error_log
