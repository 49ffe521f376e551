// What the editor does for the media blocks' own actions: remove a block, remove one picture of
// a row, split a row, pair two pictures into a row and set a picture's source address. Each is
// one edit (one undo step); the result says whether the document changed.
#pragma once

#include <optional>
#include <string>

#include "document/editor.h"

namespace kestrova::media {

enum class PairResult { paired, refusedUnmanaged, nothing };

bool deleteMediaNode(thought_editor::Editor& editor, const std::string& nodeId);
bool deleteImageRowItem(thought_editor::Editor& editor, const std::string& nodeId,
                        std::size_t index);
bool ungroupImageRow(thought_editor::Editor& editor, const std::string& nodeId);
// The dropped picture joins the target in a new row (split 50) where the target was.
PairResult pairImages(thought_editor::Editor& editor, const std::string& targetId,
                      const std::string& droppedId);
bool setImageSource(thought_editor::Editor& editor, const std::string& nodeId,
                    const std::string& text);
// One picture of a row: a web address becomes its source; empty or invalid text clears it.
bool setImageRowItemSource(thought_editor::Editor& editor, const std::string& nodeId,
                           std::size_t index, const std::string& text);

thought_editor::BlockPtr imageNodeFromRowItem(const thought_editor::ImageRowItem& item,
                                              std::string id = thought_editor::newNodeId());
// "https://" added when no scheme is given; none unless it is an http(s) address with a host.
std::optional<std::string> normalizeWebAddress(const std::optional<std::string>& text);

// The texts of the confirmation before a block goes.
struct DeletionTexts {
    std::string title;
    std::string message;
};
std::optional<DeletionTexts> deletionTextsFor(const thought_editor::Block& block, bool rowItem);

}  // namespace kestrova::media
