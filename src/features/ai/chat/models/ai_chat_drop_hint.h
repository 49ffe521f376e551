// What a drag over the chat composer would add, so its hint can say so.
#pragma once

namespace kestrova::ai {

// Nothing the composer takes, notes (chat context), or images and files (attachments).
enum class AiChatDropHint { none, notes, images };

}  // namespace kestrova::ai
