// Undo steps over a long text block keep what a key changed, not the block twice: a replacement
// of such a block is held as both sides without their characters (kind, id, metadata, styles and
// placeholders stay whole) plus the units that differ, and the other side is rebuilt from the
// document's block when the step is undone or redone. A 20 MB paragraph otherwise kept a 40 MB
// copy per undo step. Used by the editor's history only; a transaction's own log (its rollback)
// keeps whole blocks.
#pragma once

#include <cstddef>
#include <string>

#include "document/editor.h"

namespace kestrova::thought_editor {

// Text blocks at least this long (UTF-16 units, either side) are kept as splices.
inline constexpr std::size_t kSplicedBlockLength = 4096;

// Whether a change is a whole replacement of a long text block by a text block with the same id.
bool shouldSplice(const BlockChange& change);

// The change kept as a splice (`change` must be one `shouldSplice` accepts).
BlockChange toSplice(const BlockChange& change);

// Folds a whole replacement of the block a splice left (`next.before` holds what the splice
// made) into the splice, so one step holds the burst's first and last versions. False, and
// nothing changed, when `next` does not follow the splice.
bool foldIntoSplice(BlockChange& splice, const BlockChange& next);

// The block a splice makes out of `current`: going forward `current` holds the splice's before
// side, going back its after side. Null when `current` is not that side (its length or the
// units that differ are not the splice's).
BlockPtr rebuildFromSplice(const BlockChange& splice, const Block& current, bool forward);

// A change made outside the history leaves the block's versions in the history no longer
// rebuildable from the document's. These walk one block's changes from the version the
// document held before that change (`current`: null while the block was not in the document),
// backwards over the steps that can be undone and forwards over those that can be redone,
// making each splice whole again, as the history held every change before splices.
void expandGoingBack(BlockChange& change, BlockPtr& current);
void expandGoingForward(BlockChange& change, BlockPtr& current);

}  // namespace kestrova::thought_editor
