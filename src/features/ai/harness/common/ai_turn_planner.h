// The rule-based reading of a user message before a reply: does the turn need the user's notes,
// an overview of many of them, or a new note. Fixed English and Norwegian phrasings; no model.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrova::ai {

// One earlier message of the conversation as the planner reads it.
struct AiPlannerMessage {
    std::string role;  // "user" or "assistant"
    std::string text;
};

struct AiTurnRequest {
    bool needsNotes = false;
    bool needsOverview = false;
    bool createsNote = false;
    bool operator==(const AiTurnRequest&) const = default;
};

// The three text forms the tests read.
namespace AiTextForms {
std::string trimmed(std::string_view text);
std::string lowered(std::string_view text);
std::string normalised(std::string_view text);
}  // namespace AiTextForms

namespace AiRequestIntentRouter {
bool isSearchRequest(std::string_view text);
bool isFolderListing(std::string_view text);
bool isRecentOverview(std::string_view text);
bool isNotesRequest(std::string_view text);
bool isFollowUp(std::string_view text);
bool historyNeedsNotes(const std::vector<AiPlannerMessage>& history);
}  // namespace AiRequestIntentRouter

namespace AiTargetPhraseExtractor {
std::vector<std::string> quotedPhrases(std::string_view text);
bool namesANote(std::string_view text);
}  // namespace AiTargetPhraseExtractor

class AiTurnPlanner {
  public:
    AiTurnRequest plan(std::string_view message,
                       const std::vector<AiPlannerMessage>& history) const;
};

// The message (as typed) asks for careful work: attachments, notes, length or a thorough verb.
bool prefersThoroughTurn(std::string_view message, bool hasAttachments, bool needsNotes);

}  // namespace kestrova::ai
