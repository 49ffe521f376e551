// The seasonal words the note editor answers: "boo" lets a small ghost rise from the caret in the
// Halloween season, and a cat call ("psps", "pspsps", "pspss"...) brings the festive cat to the
// caret. The editor only decides; the page shows the reaction after the next frame.
#pragma once

#include <optional>
#include <string_view>

namespace kestrova::thought_editor {

enum class FestiveWord { boo, catCall };

// The word a block's whole text is, ignoring letter case and surrounding white space.
std::optional<FestiveWord> festiveWordOf(std::string_view blockText);

// What the editor reads of the festive layer when a word is typed (read, not watched). Without a
// festive layer the editor sees it on and outside every season.
struct EditorFestiveReading {
    bool enabled = true;
    bool halloween = false;  // the Halloween event is the current one, at any phase
};

}  // namespace kestrova::thought_editor
