/*
 * Flattens the folder tree and the view's notes into one list of entries. Composer first indexes
 * the folders by parent, then compose walks the visible folders depth first and appends the view's
 * own notes under section headers. Both parts add note rows through pushThought, which keeps the
 * entries and the list of visible ids in step. The entries point into the caller's notes, folders
 * and expanded notes, so those must outlive the model and stay unmoved.
 */
#include "features/home_screen/logic/note_list_model.h"

#include <algorithm>
#include <map>

#include "features/home_screen/logic/note_sections.h"
#include "notes/logic/river_colors.h"

namespace kestrova::home {

namespace {

// Spare room for reserve, not a limit: with more headers the vector simply grows.
constexpr std::size_t kSectionHeadersRoom = 64;

// Lowers ASCII letters and passes bytes from 0x80 up unchanged, so UTF-8 sequences stay whole.
// Accented capitals therefore sort apart from their small forms. The unsigned char parameter
// matters, since tolower must not get a negative value.
std::string lowered(const std::string& text) {
    std::string out = text;
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
    });
    return out;
}

// The id settles names that differ only in case, so "Work" with id 3 comes before "work" with id 7
// on each rebuild. Without it std::sort could leave such folders in either order.
bool byNameThenId(const db::River* a, const db::River* b) {
    const std::string la = lowered(a->name);
    const std::string lb = lowered(b->name);
    return la != lb ? la < lb : a->id < b->id;
}

// Pinned notes first, each group in query order.
std::vector<const db::Thought*> pinnedFirst(const std::vector<db::Thought>& notes) {
    std::vector<const db::Thought*> out;
    out.reserve(notes.size());
    for (const db::Thought& n : notes) {
        out.push_back(&n);
    }
    // The partition must be stable, or the query order inside each group would be lost.
    std::stable_partition(out.begin(), out.end(),
                          [](const db::Thought* n) { return n->pinnedAt.has_value(); });
    return out;
}

// Good for one compose call, which moves the result out. It holds the input by reference, so the
// input must live until compose returns.
class Composer {
  public:
    explicit Composer(const NoteListInput& in) : in_(in) {
        if (in.folders == nullptr) {
            return;
        }
        for (const db::River& r : *in.folders) {
            if (in.selectedRiverId && r.id == *in.selectedRiverId) {
                continue;  // the viewed folder never shows inside its own tree
            }
            // Folders without a parent are filed under key 0, as is a folder whose stored parent
            // id is 0; childrenOf tells the two apart for Home.
            children_[r.parentRiverId.value_or(0)].push_back(&r);
        }
        for (auto& [parent, list] : children_) {
            std::sort(list.begin(), list.end(), byNameThenId);
        }
    }

    NoteListModel compose() {
        // The sidebar replaces the inline tree. On a phone the tree is left out at Home but still
        // shown inside a folder.
        const bool folderBlock = !in_.sidebarShown && !(in_.phoneSized && !in_.selectedRiverId);
        if (folderBlock && in_.folders != nullptr) {
            for (const db::River* child : childrenOf(in_.selectedRiverId.value_or(0))) {
                std::set<std::int64_t> ancestry;
                if (in_.selectedRiverId) {
                    // The viewed folder counts as an ancestor from the start, so the walk can't
                    // come back to it.
                    ancestry.insert(*in_.selectedRiverId);
                }
                walk(*child, {}, ancestry);
            }
        }
        std::string previous;
        // Guarantees a header above the first note even if its label equals the initial empty
        // string.
        bool first = true;
        if (in_.notes != nullptr) {
            // A row a note and a header a section, made room for at once: grown by doubling, the
            // entries of a 33k-note list held room for twice as many.
            out_.entries.reserve(out_.entries.size() + in_.notes->size() + kSectionHeadersRoom);
            out_.visibleThoughtIds.reserve(out_.visibleThoughtIds.size() + in_.notes->size());
            for (const db::Thought* note : pinnedFirst(*in_.notes)) {
                std::string label =
                    sectionLabel(note->createdAt, note->pinnedAt.has_value(), in_.now);
                // Compares with the previous label only, so notes of one section must be adjacent.
                // Labels A, A, B, A would give three headers, with A twice.
                if (first || label != previous) {
                    NoteListEntry header;
                    header.kind = NoteListEntryKind::sectionHeader;
                    header.label = label;
                    out_.entries.push_back(std::move(header));
                    previous = std::move(label);
                    first = false;
                }
                pushThought(*note, in_.selectedRiverId, {});
            }
        }
        return std::move(out_);
    }

  private:
    std::vector<const db::River*> childrenOf(std::int64_t parent) const {
        const auto it = children_.find(parent);
        if (it == children_.end()) {
            return {};
        }
        if (parent != 0 || in_.selectedRiverId) {
            return it->second;
        }
        // Home lists the top-level folders.
        std::vector<const db::River*> top;
        for (const db::River* r : it->second) {
            if (!r->parentRiverId) {
                top.push_back(r);
            }
        }
        return top;
    }

    // Adds the row and its id together; an id missing here would fall out of the range that
    // Shift-click selects. The same note may be listed twice, once under its open folder and once
    // in the view.
    void pushThought(const db::Thought& note, std::optional<std::int64_t> riverId,
                     const std::vector<design::Argb>& guides) {
        NoteListEntry e;
        e.kind = NoteListEntryKind::thought;
        e.thought = &note;
        e.riverId = riverId;
        e.guideColors = guides;
        out_.entries.push_back(std::move(e));
        out_.visibleThoughtIds.push_back(note.id);
    }

    // Emits the folder's row, then its sub-folders, its notes and last a "more" or hint row.
    // Ancestry is passed down by value of the path, so no id repeats along one branch and the
    // recursion ends even if parent links form a loop.
    void walk(const db::River& folder, const std::vector<design::Argb>& guides,
              const std::set<std::int64_t>& ancestry) {
        const bool open = in_.expanded.contains(folder.id);
        std::set<std::int64_t> nextAncestry = ancestry;
        nextAncestry.insert(folder.id);
        std::vector<const db::River*> candidates;
        // Gathered before the check for a closed folder, because its row also needs to know
        // whether it has children.
        for (const db::River* child : childrenOf(folder.id)) {
            if (!nextAncestry.contains(child->id)) {
                candidates.push_back(child);
            }
        }
        NoteListEntry row;
        row.kind = NoteListEntryKind::folder;
        row.river = &folder;
        row.riverId = folder.id;
        row.isExpanded = open;
        row.hasChildren = !candidates.empty();
        row.guideColors = guides;
        out_.entries.push_back(std::move(row));
        if (!open) {
            return;
        }
        std::vector<design::Argb> childGuides = guides;
        // The folder's own row carries only the guides of the folders around it; its colour starts
        // with the rows beneath.
        childGuides.push_back(riverDisplayColor(folder.id, folder.colorValue));
        for (const db::River* child : candidates) {
            walk(*child, childGuides, nextAncestry);
        }
        // Listing in riverIds marks a folder as loaded. One that is listed but has no entry in the
        // map is truly empty and can get the hint; an unlisted one gets no note, "more" or hint
        // rows yet.
        const notes::ExpandedRiverThoughts* loaded = in_.expandedThoughts;
        if (loaded == nullptr || std::find(loaded->riverIds.begin(), loaded->riverIds.end(),
                                           folder.id) == loaded->riverIds.end()) {
            return;  // its notes are still loading
        }
        // Both branches below must be lasting objects, so that rows refers to the stored vector. A
        // temporary here would force a copy, and the note pointers in the entries would dangle
        // after the return.
        static const std::vector<db::Thought> kNone;
        const auto found = loaded->thoughtsByRiver.find(folder.id);
        const std::vector<db::Thought>& rows =
            found != loaded->thoughtsByRiver.end() ? found->second : kNone;
        const bool limited = in_.desktopList && rows.size() > kOpenFolderLimit;
        const bool showingAll = in_.showAll.contains(folder.id);
        int shown = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // A note open in an editor pane stays visible past the limit. With 8 notes and the one
            // at index 6 in a pane, indexes 0 to 4 and 6 are shown.
            const bool keep = !limited || showingAll || i < kOpenFolderLimit ||
                              in_.paneThoughtIds.contains(rows[i].id);
            if (keep) {
                pushThought(rows[i], folder.id, childGuides);
                ++shown;
            }
        }
        const int total = static_cast<int>(rows.size());
        // In the example above 8 - 6 leaves 2 hidden. When all are shown, total - shown would be 0
        // and the "Show less" row would vanish, so the count is what collapsing by the limit alone
        // would hide: 8 - 5 = 3.
        const int hidden = showingAll ? total - kOpenFolderLimit : total - shown;
        if (limited && hidden > 0) {
            NoteListEntry more;
            more.kind = NoteListEntryKind::folderMore;
            more.riverId = folder.id;
            more.hiddenCount = hidden;
            more.showingAll = showingAll;
            more.guideColors = childGuides;
            out_.entries.push_back(std::move(more));
        }
        // Needs both to be empty: a folder holding only sub-folders gets no hint.
        if (candidates.empty() && rows.empty()) {
            NoteListEntry hint;
            hint.kind = NoteListEntryKind::folderHint;
            hint.riverId = folder.id;
            hint.haunted = in_.halloween;
            hint.label = hint.haunted ? "Nothing here… or is there?" : "Empty folder";
            hint.guideColors = childGuides;
            out_.entries.push_back(std::move(hint));
        }
    }

    const NoteListInput& in_;
    std::map<std::int64_t, std::vector<const db::River*>> children_;
    NoteListModel out_;
};

}  // namespace

NoteListModel composeNoteList(const NoteListInput& input) {
    return Composer(input).compose();
}

std::string showMoreAccessibleLabel(int hiddenCount, bool showingAll) {
    if (showingAll) {
        return "Show less";
    }
    return "Show " + std::to_string(hiddenCount) + " more " + (hiddenCount == 1 ? "note" : "notes");
}

}  // namespace kestrova::home
