#include "document/document.h"

#include <algorithm>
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

// The index goes before the blocks: a run's thread may still read them.
Document& Document::operator=(const Document& other) {
    if (this != &other) {
        const std::lock_guard lock(indexMutex_);
        index_ = {};
        blocks_ = other.blocks_;
        exposed_ = false;
    }
    return *this;
}

Document& Document::operator=(Document&& other) noexcept {
    if (this != &other) {
        const std::scoped_lock lock(indexMutex_, other.indexMutex_);
        index_ = {};
        blocks_ = std::move(other.blocks_);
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
    index_.runs.clear();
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

std::optional<std::size_t> Document::replay(std::size_t i, std::size_t since) const {
    for (std::size_t k = since; k < index_.shifts.size(); ++k) {
        const Shift& s = index_.shifts[k];
        if (s.inserted && i >= s.index) {
            i += s.count;
        } else if (!s.inserted && i > s.index) {
            --i;
        }
    }
    return i < blocks_.size() ? std::optional(i) : std::nullopt;
}

std::optional<std::size_t> Document::lookup(std::string_view nodeId) const {
    if (auto it = index_.positions.find(nodeId); it != index_.positions.end()) {
        if (auto i = replay(it->second.index, it->second.since); i && blocks_[*i]->id == nodeId) {
            return i;
        }
    }
    for (const auto& run : index_.runs) {
        if (run->filer.joinable()) {
            run->filer.join();
        }
        auto it = run->offsets.find(nodeId);
        if (it == run->offsets.end()) {
            continue;
        }
        if (auto i = replay(run->start + it->second, run->since); i && blocks_[*i]->id == nodeId) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> Document::indexOf(std::string_view nodeId) const {
    const std::lock_guard lock(indexMutex_);
    if (!index_.built || index_.shifts.size() > kMaxShifts) {
        rebuildIndex();
    }
    auto found = lookup(nodeId);
    // A run that repeats an id: the first in the note must win, which only a rebuild knows.
    if (std::any_of(index_.runs.begin(), index_.runs.end(),
                    [](const auto& run) { return !run->filer.joinable() && run->duplicates; })) {
        rebuildIndex();
        found = lookup(nodeId);
    }
    if (found) {
        return found;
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
    index_.shifts.push_back({index, 1, true});
    const Entry entry{index, index_.shifts.size()};
    if (!index_.positions.emplace(blocks_[index]->id, entry).second) {
        index_.built = false;  // a duplicate id may now stand in front of the recorded one
    }
}

void Document::noteRemove(std::size_t index) {
    forgetInRuns(*blocks_[index], nullptr);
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
    index_.shifts.push_back({index, 1, false});
}

void Document::replace(std::size_t index, BlockPtr block) {
    BlockPtr& slot = blocks_.at(index);
    const std::lock_guard lock(indexMutex_);
    forgetInRuns(*slot, slot->id == block->id ? block.get() : nullptr);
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
    if (fileRunOnThread(index, blocks.size())) {
        return;
    }
    for (std::size_t k = 0; k < blocks.size() && index_.built; ++k) {
        noteInsert(index + k);
    }
}

bool Document::fileRunOnThread(std::size_t index, std::size_t count) {
    // Shorter runs are filed here, one by one, as single inserts are.
    if (!index_.built || count < kMaxShifts) {
        return false;
    }
    if (index_.duplicates || index_.shifts.size() >= kMaxShifts) {
        index_.built = false;
        return true;
    }
    index_.shifts.push_back({index, count, true});
    auto run = std::make_unique<Run>();
    run->start = index;
    run->since = index_.shifts.size();
    run->blocks.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        run->blocks.push_back(blocks_[index + k].get());
    }
    // The run's ends are filed at once: the caret after a paste stands in its last block, and
    // the lookups right after it should not wait for the thread. Should the run repeat one of
    // their ids (pasted ids are fresh), the first in the note wins once the run is filed.
    constexpr std::size_t kEnds = 8;
    for (std::size_t k = 0; k < count; ++k) {
        if (k == kEnds && count > 2 * kEnds) {
            k = count - kEnds;
        }
        const Entry entry{index + k, run->since};
        if (!index_.positions.emplace(blocks_[index + k]->id, entry).second) {
            index_.built = false;  // the id stood in the note already
            return true;
        }
    }
    Run* filed = run.get();
    run->filer = std::jthread([filed](const std::stop_token& stop) {
        filed->offsets.reserve(filed->blocks.size());
        for (std::size_t k = 0; k < filed->blocks.size(); ++k) {
            if (k % 4096 == 0 && stop.stop_requested()) {
                filed->offsets.clear();
                filed->duplicates = true;  // unfinished: the next lookup rebuilds
                return;
            }
            if (!filed->offsets.emplace(filed->blocks[k]->id, k).second) {
                filed->duplicates = true;
            }
        }
    });
    index_.runs.push_back(std::move(run));
    return true;
}

void Document::forgetInRuns(const Block& leaving, const Block* replacement) {
    for (const auto& run : index_.runs) {
        if (run->filer.joinable()) {
            run->filer.join();
        }
        auto it = run->offsets.find(leaving.id);
        if (it == run->offsets.end() || it->first.data() != leaving.id.data()) {
            continue;
        }
        if (replacement != nullptr) {
            auto node = run->offsets.extract(it);
            node.key() = replacement->id;
            run->offsets.insert(std::move(node));
        } else {
            run->offsets.erase(it);
        }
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
