// The editor's link rules that need no widget: the citation number of an address, completing a
// typed web address, and the back and forward stacks of notes opened in place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/gen/thoughts.h"

namespace kestrova::thought_editor {

// "kestro-citation:3", "kestro-citation://3", "kestro-citation:/3", "https://kestro-citation/3"
// and "https://kestro-citation:7" (the port) give their number; anything else none.
std::optional<int> citationIndexFromUri(std::string_view uri);

// How a citation's source note is named in its tooltip: the trimmed title, else the first line
// with visible characters of its plain text, else of its markdown body (trimmed), else
// "Untitled source".
std::string citationSourceTitle(const db::Thought& source);

// The trimmed text as an http or https address with a host ("https://" put in front when it has
// no "://"); none for blank text, another scheme or no host.
std::optional<std::string> normalizeWebAddress(std::string_view text);

// What a note link whose note is not there says: a link by id or sync id (the form the editor
// writes) `No thought found for "<target>"`; a link by title `No thought titled "<title>" yet`.
std::string unresolvedNoteLinkMessage(std::string_view target);

// Notes left by in-place navigation (back) and by going back (forward), most recent last. They
// live as long as the editor and are cleared when the host shows another note.
class NoteNavigationStacks {
  public:
    // Going from `current` to `target`: false (and nothing changes) when they are the same note.
    bool navigate(std::int64_t current, std::int64_t target);
    // The note to show, with `current` moved to the other stack; none when the stack is empty.
    std::optional<std::int64_t> back(std::int64_t current);
    std::optional<std::int64_t> forward(std::int64_t current);
    void clear();

    bool canGoBack() const { return !back_.empty(); }
    bool canGoForward() const { return !forward_.empty(); }
    const std::vector<std::int64_t>& backStack() const { return back_; }
    const std::vector<std::int64_t>& forwardStack() const { return forward_; }

  private:
    std::vector<std::int64_t> back_;
    std::vector<std::int64_t> forward_;
};

}  // namespace kestrova::thought_editor
