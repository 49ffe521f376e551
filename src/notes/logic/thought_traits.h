// What a note row, a tab title or a card shows of a note without its body: the display label
// and the traits (text, media, checklist counts, schedule, reminder, web link). List rows carry
// no body, so their facts come from the list-body summaries.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "db/gen/thoughts.h"

namespace kestrova::notes {

struct ThoughtTraits {
    std::int64_t textLength = 0;
    bool hasImage = false;
    bool hasAudio = false;
    bool hasFile = false;
    bool hasText = false;
    std::int64_t tasksDone = 0;
    std::int64_t tasksTotal = 0;
    bool hasSchedule = false;
    bool isTask = false;
    bool isDoneTask = false;
    bool hasReminder = false;
    bool hasExternalLink = false;
    bool hasVisibleContent = false;
    std::optional<std::string> festiveEventId{};
    friend bool operator==(const ThoughtTraits&, const ThoughtTraits&) = default;
};

struct ThoughtLabel {
    std::string title;
    ThoughtTraits traits;
    std::optional<std::int64_t> riverId;
    bool isSensitive = false;
    friend bool operator==(const ThoughtLabel&, const ThoughtLabel&) = default;
};

// The festive layer's lookup of an event named in a title; none by default.
using FestiveEventLookup = std::function<std::optional<std::string>(const std::string& title)>;

// The trimmed preview when not empty, else the stored title (or "").
std::string previewOrTitle(const db::Thought& note);
// The first non-blank line of the title, else of the preview, trimmed; else "Untitled".
std::string labelText(const db::Thought& note);
// Text in the preview, title or plain text, or markdown that is more than checklist markers.
bool hasVisibleContent(const db::Thought& note);
bool hasExternalLink(const db::Thought& note);
ThoughtTraits traitsOf(const db::Thought& note, const FestiveEventLookup& festive = {});
ThoughtLabel labelOf(const db::Thought& note, const FestiveEventLookup& festive = {});

}  // namespace kestrova::notes
