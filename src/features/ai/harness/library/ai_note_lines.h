// A note's text as the model sees it: lines numbered from 1 with the blank lines at both ends
// dropped, the windows a read shows, and the line lookups (best match, headings, tasks) that
// the note functions print. Plus the small text helpers those results share.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova::ai {

struct AiNumberedLine {
    int number = 0;  // 1-based
    std::string text;
    friend bool operator==(const AiNumberedLine&, const AiNumberedLine&) = default;
};

struct AiLineWindow {
    int start = 0;
    int end = 0;  // inclusive
    friend bool operator==(const AiLineWindow&, const AiLineWindow&) = default;
};

struct AiTaskCounts {
    int open = 0;
    int done = 0;
    int dropped = 0;
    int total() const { return open + done + dropped; }
};

class AiNoteLines {
  public:
    AiNoteLines() = default;
    // "\r\n" becomes "\n"; blank lines at the end, then at the start, are dropped; inner blank
    // lines stay so line numbers match the note.
    static AiNoteLines fromText(std::string_view text);

    const std::vector<std::string>& lines() const { return lines_; }
    int count() const { return static_cast<int>(lines_.size()); }
    bool empty() const { return lines_.empty(); }
    // Line `number` (1-based); the caller keeps it within 1..count().
    const std::string& line(int number) const { return lines_.at(number - 1); }
    // The lines joined with "\n" (the saved form).
    std::string text() const;

    // From `start` up to `maxLines` lines (never past `to`) within `maxCharacters`, the
    // first line always whole. None for an empty note or a start past its end.
    std::optional<AiLineWindow> window(int start, int maxCharacters, int maxLines,
                                       std::optional<int> to = std::nullopt) const;
    std::optional<AiNumberedLine> firstTextLine() const;
    // The line covering most of the text's tokens; the first among equals; none for no overlap.
    std::optional<AiNumberedLine> bestMatch(std::string_view text) const;
    std::vector<AiNumberedLine> headings() const;
    AiTaskCounts taskCounts() const;

  private:
    std::vector<std::string> lines_;
};

// A numbered excerpt of at most 14 lines from `from` within a budget of characters.
struct AiNoteExcerpt {
    int from = 0;
    std::string text;
    int to = 0;
};
// Rows "<n>: <text>" from line `start` (within 1..count) while they fit `budget` (at least
// 19); a first row too long for it is cut and marked " … [line truncated]".
AiNoteExcerpt excerptFrom(const AiNoteLines& lines, int start, int budget);

// Whitespace runs made one space, trimmed, cut to 160 characters with "…".
std::string lineSnippet(std::string_view text);
// Every whitespace run made one space, then trimmed.
std::string squeezeWhitespace(std::string_view text);
// The first `units` UTF-16 code units, never splitting a character.
std::string clipUnits(std::string_view text, std::size_t units);
// A letter or digit of any script.
bool isLetterOrDigit(char32_t c);

// The notice about open notes whose text the prompt leaves out; empty for no entries.
std::string openNotesNotice(const std::vector<std::pair<std::string, int>>& entries);

}  // namespace kestrova::ai
