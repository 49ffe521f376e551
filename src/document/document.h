// The editor document of one note body: an ordered list of immutable blocks, each with a node id
// and a metadata map. Editing never changes a block in place; it replaces the block object, so
// an unchanged block pointer means unchanged content (the serialisation cache and undo rely on
// it).
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "document/attributed_text.h"

namespace kestrova::thought_editor {

// Insertion order of keys is part of the stored table payloads, hence ordered_json.
using Metadata = nlohmann::ordered_json;

enum class BlockKind {
    Paragraph,       // metadata "blockType": paragraph, header1..6, blockquote, code
    ListItem,        // ordered or not, with an indent
    Task,            // completed flag, indent, "taskId", "taskCancelled"
    Table,           // rows of cell paragraphs
    Image,           // url, metadata "displayWidth", "sourceUrl"
    HorizontalRule,  //
    Video,           // url, alt text
    Audio,           // url, "isDeletable": false
    File,            // url, display name in altText, "isDeletable": false
    ImageRow,        // exactly two pictures, split, optional height
    Opaque,          // a stored embed this version does not know: kept verbatim
};

struct ImageRowItem {
    std::string assetId;
    std::optional<std::string> source;
    friend bool operator==(const ImageRowItem&, const ImageRowItem&) = default;
};

struct Block;
using BlockPtr = std::shared_ptr<const Block>;

struct Block {
    std::string id;
    BlockKind kind = BlockKind::Paragraph;
    Metadata metadata = Metadata::object();
    AttributedText text;                      // paragraph, list item, task, table cell
    int indent = 0;                           // paragraph, list item, task
    bool completed = false;                   // task
    bool ordered = false;                     // list item
    std::string url;                          // image, video, audio, file
    std::string altText;                      // image and video alt text; the file's display name
    std::vector<std::vector<BlockPtr>> rows;  // table cells (paragraph blocks)
    std::vector<ImageRowItem> imageRowItems;  // image row: two pictures
    int split = 50;                           // image row: left share in percent
    std::optional<int> displayHeight;         // image row
    nlohmann::ordered_json opaqueOp;          // Opaque: the op as it was stored

    bool isTextBlock() const {
        return kind == BlockKind::Paragraph || kind == BlockKind::ListItem ||
               kind == BlockKind::Task;
    }
    // The metadata "blockType" text, or "" when absent.
    std::string blockType() const;
    bool isCodeBlock() const { return kind == BlockKind::Paragraph && blockType() == "code"; }
    bool isDeletable() const;
    bool isTaskCancelled() const;

    friend bool operator==(const Block& a, const Block& b);
};

// Every block created here gets a random version-4 UUID.
std::string newNodeId();

BlockPtr makeParagraph(AttributedText text, std::string blockType = "paragraph",
                       std::string id = newNodeId());
BlockPtr makeTask(AttributedText text, bool completed, int indent = 0,
                  std::string id = newNodeId());
BlockPtr makeListItem(AttributedText text, bool ordered, int indent = 0,
                      std::string id = newNodeId());
// A copy with a new text (kind, id, indent, flags and metadata kept).
BlockPtr withText(const Block& block, AttributedText text);
BlockPtr withId(const Block& block, std::string id);
// The link address of a media asset, and the asset id of such an address.
std::string mediaLinkForAsset(std::string_view assetId);
std::optional<std::string> assetIdOfMediaLink(std::string_view url);

// A position inside a block: a UTF-16 offset in a text block; for any other block 0 is before
// it (upstream) and 1 after it (downstream).
struct DocumentPosition {
    std::string nodeId;
    std::size_t offset = 0;
    friend bool operator==(const DocumentPosition&, const DocumentPosition&) = default;
};

struct DocumentSelection {
    DocumentPosition base;
    DocumentPosition extent;
    bool isCollapsed() const { return base == extent; }
    static DocumentSelection collapsed(DocumentPosition p) { return {p, p}; }
    friend bool operator==(const DocumentSelection&, const DocumentSelection&) = default;
};

class Document {
  public:
    Document() = default;
    explicit Document(std::vector<BlockPtr> blocks) : blocks_(std::move(blocks)) {}
    // Copies share the immutable blocks; the id index is rebuilt on demand, not copied.
    Document(const Document& other) : blocks_(other.blocks_) {}
    Document(Document&& other) noexcept;
    Document& operator=(const Document& other);
    Document& operator=(Document&& other) noexcept;
    ~Document() = default;

    const std::vector<BlockPtr>& blocks() const { return blocks_; }
    // Direct access for code that builds a document; lookups on this object then stay correct
    // but may scan.
    std::vector<BlockPtr>& mutableBlocks();
    std::size_t size() const { return blocks_.size(); }
    bool empty() const { return blocks_.empty(); }
    const BlockPtr& at(std::size_t i) const { return blocks_.at(i); }

    // Through an id index: constant time while edits stay local, whatever the note's size.
    std::optional<std::size_t> indexOf(std::string_view nodeId) const;
    BlockPtr byId(std::string_view nodeId) const;
    void replace(std::size_t index, BlockPtr block);
    void insert(std::size_t index, BlockPtr block);
    // Inserts blocks in order from an index, moving the blocks after it once.
    void insertRun(std::size_t index, std::vector<BlockPtr> blocks);
    void remove(std::size_t index);

    // The selection's two ends in document order (start, end); nullopt when a node is unknown.
    std::optional<std::pair<DocumentPosition, DocumentPosition>> normalize(
        const DocumentSelection& selection) const;

    // Same blocks by content (ids included).
    friend bool operator==(const Document& a, const Document& b);

  private:
    // id -> (index, number of structural edits logged when it was recorded). Inserts and
    // removals are logged instead of renumbering the map; a lookup replays the edits logged
    // after its entry to get the current index, and a long log is folded by a rebuild.
    struct IdHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    struct Entry {
        std::size_t index;
        std::size_t since;
    };
    struct Shift {
        std::size_t index;
        std::size_t count;  // blocks inserted from `index`; a removal takes one
        bool inserted;
    };
    // A long run of inserted blocks (a paste of many lines), filed by a thread of its own: filing
    // 200 000 ids held the main loop for over 100 ms. A lookup that needs the run before the
    // thread is done waits for it.
    struct Run {
        std::size_t start = 0;  // index of its first block when it went in
        std::size_t since = 0;  // shifts logged up to then
        // The run's blocks, for the thread to read: held by `blocks_`, and a block leaves only
        // once the thread is done (`forgetInRuns`), its key going with it. Not shared pointers:
        // a copy of each touched every block's count, a cache miss per pasted line.
        std::vector<const Block*> blocks;
        std::unordered_map<std::string_view, std::size_t, IdHash> offsets;
        bool duplicates = false;
        std::jthread filer;  // last: joined before the rest goes
    };
    struct IdIndex {
        // Keys view the ids of the blocks in `blocks_` (immutable, kept alive by it): filing
        // 200 000 ids after a paste copied each one. An entry goes before its block leaves.
        std::unordered_map<std::string_view, Entry, IdHash> positions;
        std::vector<Shift> shifts;
        std::vector<std::unique_ptr<Run>> runs;  // looked in after `positions`, in order
        bool built = false;
        bool duplicates = false;  // two blocks share an id: structural edits rebuild
    };
    std::optional<std::size_t> replay(std::size_t i, std::size_t since) const;
    bool fileRunOnThread(std::size_t index, std::size_t count);
    // Before `leaving` goes: the runs' threads end and its key goes too, or moves to the block
    // replacing it under the same id.
    void forgetInRuns(const Block& leaving, const Block* replacement);
    void rebuildIndex() const;
    std::optional<std::size_t> lookup(std::string_view nodeId) const;
    void noteInsert(std::size_t index);
    void noteRemove(std::size_t index);

    std::vector<BlockPtr> blocks_;
    mutable std::mutex indexMutex_;
    mutable IdIndex index_;
    bool exposed_ = false;  // mutableBlocks() was handed out: the index may miss new ids
};

// One paragraph of type "paragraph" with empty text and a new node id.
Document createEmptyDocument();

}  // namespace kestrova::thought_editor
