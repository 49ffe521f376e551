// Markdown tables as the editor reads them (a "|" row with a "| --- |" line below it starts
// one), the table around a line of a note, and the check of proposed tables: row widths, and
// every formula evaluated once by the table formula engine so broken ones go back to the model.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/ai/harness/library/ai_note_lines.h"
#include "features/ai/harness/tools/ai_json_text.h"

namespace kestrova::ai {

// The line, without leading white space, starts with "|".
bool looksLikeTableRow(std::string_view line);

struct AiMarkdownTableSpan {
    int firstLine = 0;  // the header; the separator follows it
    int lastLine = 0;
    std::string text;
};

using AiMarkdownTable = std::vector<std::vector<std::string>>;

namespace AiMarkdownTables {
bool isSeparatorLine(std::string_view line);
std::vector<AiMarkdownTable> tables(std::string_view text);
std::vector<std::string> cells(std::string_view row);
std::string cellText(std::string_view cell);
std::optional<AiMarkdownTableSpan> spanAt(const AiNoteLines& lines, int line);
// "A", "Z", "AA" for column indexes from 0.
std::string columnLetters(int column);
}  // namespace AiMarkdownTables

struct AiTableCheck {
    std::vector<std::string> problems;  // any problem blocks the proposal
    std::string notes;                  // given to the model with the result
};

AiTableCheck checkTables(std::string_view text);
// The recoverable "invalid_table" error listing the problems.
Json tableCheckError(const AiTableCheck& check);
std::string withTableNotes(std::string message, const AiTableCheck& check);

}  // namespace kestrova::ai
