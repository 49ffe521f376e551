// The chat lists' CSS (rows, titles, status marks, danger menu entries, the undo toast), put on
// the screen once.
#pragma once

namespace kestrova::ai {

void installAiChatListStyles();

}  // namespace kestrova::ai
