// The one regular-expression facility of the app: PCRE2, compiled once, matching UTF-8 text
// and reporting offsets both in bytes and in UTF-16 code units.
//
// Matches run under fixed match, depth and heap limits (backtracking frames live on the heap,
// JIT code on its own bounded stack), so a pathological pattern or a huge subject ends with
// RegexMatchError instead of hanging or overflowing the thread's stack. Ill-formed UTF-8 in a
// subject never matches anything and never crosses a match.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::text {

// A pattern that does not compile. code() is PCRE2's error code; offset() the byte offset in
// the pattern where PCRE2 stopped.
class RegexError : public std::runtime_error {
  public:
    RegexError(const std::string& message, int code, std::size_t offset)
        : std::runtime_error(message), code_(code), offset_(offset) {}
    int code() const { return code_; }
    std::size_t offset() const { return offset_; }

  private:
    int code_;
    std::size_t offset_;
};

// A match that could not be decided: a resource limit was reached (PCRE2_ERROR_MATCHLIMIT,
// PCRE2_ERROR_DEPTHLIMIT, PCRE2_ERROR_HEAPLIMIT) or PCRE2 failed otherwise. offset() is 0.
class RegexMatchError : public RegexError {
  public:
    using RegexError::RegexError;
};

enum class RegexSyntax {
    // PCRE2 with Unicode classes: \d, \w, \s, \b and POSIX classes know all of Unicode.
    Pcre,
    // Patterns written for ECMAScript (without the "u" flag): \d, \w and \b are ASCII; \s is
    // ECMAScript white space and line terminators (NBSP and U+FEFF included); "." and the
    // multiline anchors stop at line terminators; "$" without multiline matches only at the
    // very end; "[^]" matches any character; \uHHHH and \u{H...} escapes; a back reference to
    // a group that did not take part matches the empty text. (\S inside a character class
    // keeps PCRE2's ASCII meaning.) Look-behind must have a bounded
    // length, as everywhere in PCRE2; a character is a code point, not a UTF-16 unit.
    EcmaScript,
};

struct RegexOptions {
    bool caseInsensitive = false;
    bool multiline = false;  // ^ and $ match at line starts and ends
    bool dotAll = false;     // . matches line breaks too
    RegexSyntax syntax = RegexSyntax::Pcre;
};

struct RegexCompiled;

// One successful match. It refers to the subject text, which must outlive it.
class RegexMatch {
  public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Capture groups of the pattern, not counting group 0 (the whole match).
    std::size_t groupCount() const { return bytes_.size() / 2 - 1; }
    bool matched(std::size_t group) const;

    // The text of a group; empty for a group that did not take part or does not exist.
    std::string_view group(std::size_t index = 0) const;
    // The text of a named group; nullopt when the name is unknown or the group did not take part.
    std::optional<std::string_view> named(std::string_view name) const;
    // Group number of a name, or nullopt.
    std::optional<std::size_t> groupIndex(std::string_view name) const;

    // Byte offsets into the subject; npos for a group that did not take part.
    std::size_t start(std::size_t group = 0) const;
    std::size_t end(std::size_t group = 0) const;
    // The same positions in UTF-16 code units; npos for a group that did not take part.
    std::size_t start16(std::size_t group = 0) const;
    std::size_t end16(std::size_t group = 0) const;

    std::string_view subject() const { return subject_; }

  private:
    friend struct RegexMatchBuilder;
    RegexMatch(std::string_view subject, std::shared_ptr<const RegexCompiled> compiled)
        : subject_(subject), compiled_(std::move(compiled)) {}

    std::string_view subject_;
    std::shared_ptr<const RegexCompiled> compiled_;
    std::vector<std::size_t> bytes_;  // start, end per group
    std::vector<std::size_t> units_;  // UTF-16 start, end per group
};

// A compiled pattern. Copies share the compiled code; a Regex may be used from many threads
// at once.
class Regex {
  public:
    // Throws RegexError when the pattern does not compile.
    explicit Regex(std::string_view pattern, RegexOptions options = {});

    const std::string& pattern() const;
    std::size_t groupCount() const;
    std::optional<std::size_t> groupIndex(std::string_view name) const;

    // Every function below throws RegexMatchError when a match cannot be decided.

    // True when the pattern matches the whole subject.
    bool matches(std::string_view subject) const;
    // The match of the whole subject, if any.
    std::optional<RegexMatch> fullMatch(std::string_view subject) const;
    // True when the pattern matches somewhere in the subject.
    bool contains(std::string_view subject) const { return search(subject).has_value(); }
    // The first match that starts at or after byte `startByte`. Text before the start still
    // counts for look-behind and \b. A start inside a character moves to the next character;
    // a start past the end gives nullopt.
    std::optional<RegexMatch> search(std::string_view subject, std::size_t startByte = 0) const;
    // All matches, left to right, without overlap. After an empty match the search goes on one
    // character further, so "x*" finds an empty match between every pair of other characters.
    std::vector<RegexMatch> findAll(std::string_view subject) const;

    // Replacement templates follow JavaScript's String.prototype.replace: $$ is "$", $& the
    // match, $` the text before it, $' the text after it, $1..$99 a group (a group that did
    // not take part gives nothing), $<name> a named group; anything else stays as written.
    std::string replaceFirst(std::string_view subject, std::string_view replacement) const;
    std::string replaceAll(std::string_view subject, std::string_view replacement) const;
    // Every match replaced by what the callback returns for it.
    std::string replaceAllWith(std::string_view subject,
                               const std::function<std::string(const RegexMatch&)>& fn) const;

    // The pieces between matches (captures are not included). As with a classic
    // string split: an empty match at the start or right after the previous match is skipped,
    // a match at the very end ends the list, and the empty subject gives an empty list when the
    // pattern matches it, else one empty piece.
    std::vector<std::string> split(std::string_view subject) const;

  private:
    std::shared_ptr<const RegexCompiled> compiled_;
};

}  // namespace kestrova::text
