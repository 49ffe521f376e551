// The media blocks of a note (image, image row, audio, file): how new ones are made, the three
// size changes the block views commit, and what a block view reads of its block.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/editor.h"

namespace kestrova::media {

using thought_editor::Block;
using thought_editor::BlockPtr;

inline constexpr int kMinImageWidth = 120;
inline constexpr int kMaxImageWidth = 2000;
inline constexpr int kMinRowHeight = 120;
inline constexpr int kMaxRowHeight = 720;
inline constexpr int kMinSplit = 20;
inline constexpr int kMaxSplit = 80;

// 360 without a usable pixel width, else the width kept within 160..720.
int initialImageDisplayWidth(std::optional<int> pixelWidth);

BlockPtr makeImageNode(const std::string& assetId, std::optional<int> displayWidth,
                       std::string id = thought_editor::newNodeId());
BlockPtr makeAudioNode(const std::string& url, std::string id = thought_editor::newNodeId());
BlockPtr makeFileNode(const std::string& url, const std::string& displayName,
                      std::string id = thought_editor::newNodeId());
// Keeps the first two items; split within 20..80.
BlockPtr makeImageRowNode(std::vector<thought_editor::ImageRowItem> items, int splitPercent,
                          std::optional<int> displayHeight = std::nullopt,
                          std::string id = thought_editor::newNodeId());

bool isMediaBlock(const Block& block);
// "displayWidth" as a whole number: numbers rounded, texts parsed; none otherwise.
std::optional<int> imageDisplayWidth(const Block& block);
std::optional<std::string> imageSourceUrl(const Block& block);

// The replacement block of each size change, or null when it changes nothing (wrong kind, same
// value after limiting).
BlockPtr imageWithWidth(const Block& block, int width);
BlockPtr imageRowWithHeight(const Block& block, int height);
BlockPtr imageRowWithSplit(const Block& block, int percent);

// Run the change as one edit of the editor; false when nothing changed.
bool commitImageWidth(thought_editor::Editor& editor, const std::string& nodeId, int width);
bool commitImageRowHeight(thought_editor::Editor& editor, const std::string& nodeId, int height);
bool commitImageRowSplit(thought_editor::Editor& editor, const std::string& nodeId, int percent);

}  // namespace kestrova::media
