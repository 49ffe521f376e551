#include "document/document.h"

#include <cstdint>
#include <random>

#include "core/text/percent.h"

namespace kestrova::thought_editor {

namespace {
constexpr std::string_view kMediaPrefix = "kestrova-media://asset/";
}

std::string Block::blockType() const {
    auto it = metadata.find("blockType");
    if (it != metadata.end() && it->is_string()) {
        return it->get<std::string>();
    }
    return {};
}

bool Block::isDeletable() const {
    auto it = metadata.find("isDeletable");
    return !(it != metadata.end() && it->is_boolean() && !it->get<bool>());
}

bool Block::isTaskCancelled() const {
    auto it = metadata.find("taskCancelled");
    return kind == BlockKind::Task && it != metadata.end() && it->is_boolean() && it->get<bool>();
}

bool operator==(const Block& a, const Block& b) {
    if (a.id != b.id || a.kind != b.kind || a.metadata != b.metadata || !(a.text == b.text) ||
        a.indent != b.indent || a.completed != b.completed || a.ordered != b.ordered ||
        a.url != b.url || a.altText != b.altText || a.imageRowItems != b.imageRowItems ||
        a.split != b.split || a.displayHeight != b.displayHeight || a.opaqueOp != b.opaqueOp ||
        a.rows.size() != b.rows.size()) {
        return false;
    }
    for (std::size_t r = 0; r < a.rows.size(); ++r) {
        if (a.rows[r].size() != b.rows[r].size()) {
            return false;
        }
        for (std::size_t c = 0; c < a.rows[r].size(); ++c) {
            if (!(*a.rows[r][c] == *b.rows[r][c])) {
                return false;
            }
        }
    }
    return true;
}

std::string newNodeId() {
    // A random (version 4) UUID in GLib's form, from a generator of this thread seeded by the
    // system: GLib's own takes a global lock and formats through printf, which showed over a
    // paste of many lines (an id per line).
    thread_local std::mt19937_64 random = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    std::uint64_t high = random();
    std::uint64_t low = random();
    high = (high & ~0xF000ULL) | 0x4000ULL;                // version 4
    low = (low & ~(0xC000ULL << 48)) | (0x8000ULL << 48);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id(36, '-');
    std::size_t at = 0;
    auto put = [&](std::uint64_t bits, int nibbles) {
        for (int i = nibbles - 1; i >= 0; --i) {
            if (at == 8 || at == 13 || at == 18 || at == 23) {
                ++at;
            }
            id[at++] = kHex[(bits >> (i * 4)) & 0xF];
        }
    };
    put(high, 16);
    put(low, 16);
    return id;
}

BlockPtr makeParagraph(AttributedText text, std::string blockType, std::string id) {
    auto b = std::make_shared<Block>();
    b->id = std::move(id);
    b->kind = BlockKind::Paragraph;
    b->text = std::move(text);
    b->metadata["blockType"] = std::move(blockType);
    return b;
}

BlockPtr makeTask(AttributedText text, bool completed, int indent, std::string id) {
    auto b = std::make_shared<Block>();
    b->id = std::move(id);
    b->kind = BlockKind::Task;
    b->text = std::move(text);
    b->completed = completed;
    b->indent = indent;
    return b;
}

BlockPtr makeListItem(AttributedText text, bool ordered, int indent, std::string id) {
    auto b = std::make_shared<Block>();
    b->id = std::move(id);
    b->kind = BlockKind::ListItem;
    b->text = std::move(text);
    b->ordered = ordered;
    b->indent = indent;
    return b;
}

BlockPtr withText(const Block& block, AttributedText text) {
    auto b = std::make_shared<Block>(block);
    b->text = std::move(text);
    return b;
}

BlockPtr withId(const Block& block, std::string id) {
    auto b = std::make_shared<Block>(block);
    b->id = std::move(id);
    return b;
}

std::string mediaLinkForAsset(std::string_view assetId) {
    return std::string(kMediaPrefix) + text::percentEncodePath(assetId, false);
}

std::optional<std::string> assetIdOfMediaLink(std::string_view url) {
    if (!url.starts_with(kMediaPrefix)) {
        return std::nullopt;
    }
    auto path = url.substr(kMediaPrefix.size());
    if (path.empty()) {
        return std::nullopt;
    }
    auto decoded = text::percentDecode(path);
    return decoded ? *decoded : std::string(path);
}

namespace {
// Past this many logged inserts and removals, a lookup rebuilds the index.
constexpr std::size_t kMaxShifts = 4096;
}  // namespace

// A vector handed out by mutableBlocks() stays the moved-from object's, so the new owner is
// not exposed; an index that may have missed such edits is dropped rather than carried.
Document::Document(Document&& other) noexcept : blocks_(std::move(other.blocks_)) {
    const std::lock_guard lock(other.indexMutex_);
    if (!other.exposed_) {
        index_ = std::move(other.index_);
    }
    other.index_ = {};
    other.blocks_.clear();
}

Document& Document::operator=(const Document& other) {
    if (this != &other) {
        blocks_ = other.blocks_;
        const std::lock_guard lock(indexMutex_);
        index_ = {};
        exposed_ = false;
    }
    return *this;
}

Document& Document::operator=(Document&& other) noexcept {
    if (this != &other) {
        blocks_ = std::move(other.blocks_);
        const std::scoped_lock lock(indexMutex_, other.indexMutex_);
        index_ = other.exposed_ ? IdIndex{} : std::move(other.index_);
        exposed_ = false;
        other.index_ = {};
        other.blocks_.clear();
    }
    return *this;
}

std::vector<BlockPtr>& Document::mutableBlocks() {
    const std::lock_guard lock(indexMutex_);
    index_ = {};
    exposed_ = true;
    return blocks_;
}

void Document::rebuildIndex() const {
    index_.positions.clear();
    index_.shifts.clear();
    index_.duplicates = false;
    index_.positions.reserve(blocks_.size());
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        // The first of duplicate ids wins, as a scan from the front would find.
        if (!index_.positions.emplace(blocks_[i]->id, Entry{i, 0}).second) {
            index_.duplicates = true;
        }
    }
    index_.built = true;
}

std::optional<std::size_t> Document::lookup(std::string_view nodeId) const {
    auto it = index_.positions.find(nodeId);
    if (it == index_.positions.end()) {
        return std::nullopt;
    }
    std::size_t i = it->second.index;
    for (std::size_t k = it->second.since; k < index_.shifts.size(); ++k) {
        const Shift& s = index_.shifts[k];
        if (s.inserted && i >= s.index) {
            ++i;
        } else if (!s.inserted && i > s.index) {
            --i;
        }
    }
    if (i < blocks_.size() && blocks_[i]->id == nodeId) {
        return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> Document::indexOf(std::string_view nodeId) const {
    const std::lock_guard lock(indexMutex_);
    if (!index_.built || index_.shifts.size() > kMaxShifts) {
        rebuildIndex();
    }
    if (auto i = lookup(nodeId)) {
        return i;
    }
    // Only a document whose vector was handed out can hold blocks the index never saw.
    if (exposed_) {
        rebuildIndex();
        return lookup(nodeId);
    }
    return std::nullopt;
}

BlockPtr Document::byId(std::string_view nodeId) const {
    auto i = indexOf(nodeId);
    return i ? blocks_[*i] : nullptr;
}

void Document::noteInsert(std::size_t index) {
    if (!index_.built) {
        return;
    }
    // A run of inserts longer than a lookup would replay (a paste of many lines): the next
    // lookup rebuilds once, rather than every insert filing its id first.
    if (index_.shifts.size() >= kMaxShifts) {
        index_.built = false;
        return;
    }
    index_.shifts.push_back({index, true});
    const Entry entry{index, index_.shifts.size()};
    if (!index_.positions.emplace(blocks_[index]->id, entry).second) {
        index_.built = false;  // a duplicate id may now stand in front of the recorded one
    }
}

void Document::noteRemove(std::size_t index) {
    if (!index_.built) {
        return;
    }
    if (index_.duplicates) {
        index_.built = false;
        return;
    }
    if (auto it = index_.positions.find(blocks_[index]->id); it != index_.positions.end()) {
        index_.positions.erase(it);
    }
    index_.shifts.push_back({index, false});
}

void Document::replace(std::size_t index, BlockPtr block) {
    BlockPtr& slot = blocks_.at(index);
    const std::lock_guard lock(indexMutex_);
    if (index_.built && slot->id == block->id) {
        // The key views the old block's id: it moves to the new block's.
        if (auto it = index_.positions.find(slot->id);
            it != index_.positions.end() && it->first.data() == slot->id.data()) {
            auto node = index_.positions.extract(it);
            node.key() = block->id;
            index_.positions.insert(std::move(node));
        }
    } else if (index_.built) {
        if (index_.duplicates) {
            index_.built = false;
        } else {
            if (auto it = index_.positions.find(slot->id); it != index_.positions.end()) {
                index_.positions.erase(it);
            }
            const Entry entry{index, index_.shifts.size()};
            if (!index_.positions.emplace(block->id, entry).second) {
                index_.built = false;
            }
        }
    }
    slot = std::move(block);
}

void Document::insert(std::size_t index, BlockPtr block) {
    index = std::min(index, blocks_.size());
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(index), std::move(block));
    const std::lock_guard lock(indexMutex_);
    noteInsert(index);
}

void Document::insertRun(std::size_t index, std::vector<BlockPtr> blocks) {
    index = std::min(index, blocks_.size());
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(index),
                   std::make_move_iterator(blocks.begin()), std::make_move_iterator(blocks.end()));
    const std::lock_guard lock(indexMutex_);
    for (std::size_t k = 0; k < blocks.size() && index_.built; ++k) {
        noteInsert(index + k);
    }
}

void Document::remove(std::size_t index) {
    if (index < blocks_.size()) {
        {
            const std::lock_guard lock(indexMutex_);
            noteRemove(index);
        }
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

std::optional<std::pair<DocumentPosition, DocumentPosition>> Document::normalize(
    const DocumentSelection& selection) const {
    auto a = indexOf(selection.base.nodeId);
    auto b = indexOf(selection.extent.nodeId);
    if (!a || !b) {
        return std::nullopt;
    }
    if (*a < *b || (*a == *b && selection.base.offset <= selection.extent.offset)) {
        return std::pair{selection.base, selection.extent};
    }
    return std::pair{selection.extent, selection.base};
}

bool operator==(const Document& a, const Document& b) {
    if (a.blocks_.size() != b.blocks_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.blocks_.size(); ++i) {
        if (a.blocks_[i] != b.blocks_[i] && !(*a.blocks_[i] == *b.blocks_[i])) {
            return false;
        }
    }
    return true;
}

Document createEmptyDocument() {
    return Document({makeParagraph(AttributedText())});
}

}  // namespace kestrova::thought_editor
