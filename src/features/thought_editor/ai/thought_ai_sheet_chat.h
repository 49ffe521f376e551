// The note's chat in its AI sheet. Opening the sheet asks the chat feature for the conversation
// the note remembers (a fresh chat about the note when it has none); while the sheet stays open,
// what it shows (the conversation and its newest complete answer) is reported on every change of
// the chat's runs, and the editor stores each report in the note's chat memory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/state/provider_container.h"
#include "db/gen/thoughts.h"
#include "features/thought_editor/ai/ai_sheet_motion.h"

namespace kestrova::thought_editor {

struct ThoughtAiSheetNote {
    std::int64_t thoughtId = 0;
    std::string title{};
    std::string excerpt{};
    bool sensitive = false;
};

// The note as the chat's context: its label and the start of its text.
ThoughtAiSheetNote thoughtAiSheetNote(const db::Thought& thought);

class ThoughtAiSheetChat {
  public:
    using Report = std::function<void(const ThoughtAiReport&)>;
    ThoughtAiSheetChat(ProviderContainer& container, ThoughtAiSheetNote note, Report report);
    ~ThoughtAiSheetChat();
    ThoughtAiSheetChat(const ThoughtAiSheetChat&) = delete;
    ThoughtAiSheetChat& operator=(const ThoughtAiSheetChat&) = delete;

    // The chat feature answered the request (the sheet follows its runs from then on).
    bool presented() const;

  private:
    struct Link;
    // Shared with the presenter, which the feature may call after the sheet has closed.
    std::shared_ptr<Link> link_;
};

// Stores what the open sheet showed for its note in the note's chat memory.
void rememberThoughtAiReport(ProviderContainer& container, const ThoughtAiReport& report);

}  // namespace kestrova::thought_editor
