#include "document/history_splice.h"

#include <algorithm>

namespace kestrova::thought_editor {

namespace {

// The block without its characters: everything else (styles and placeholders included) stays,
// so a rebuilt side is the very value it was.
// Field by field: a copy of the whole block would copy the characters only to free them.
BlockPtr withoutCharacters(const Block& block) {
    auto shell = std::make_shared<Block>();
    shell->id = block.id;
    shell->kind = block.kind;
    shell->metadata = block.metadata;
    shell->text.spans = block.text.spans;
    shell->text.placeholders = block.text.placeholders;
    shell->indent = block.indent;
    shell->completed = block.completed;
    shell->ordered = block.ordered;
    shell->url = block.url;
    shell->altText = block.altText;
    shell->rows = block.rows;
    shell->imageRowItems = block.imageRowItems;
    shell->split = block.split;
    shell->displayHeight = block.displayHeight;
    shell->opaqueOp = block.opaqueOp;
    return shell;
}

// The common prefix and suffix of two texts (the suffix never reaching into the prefix).
std::pair<std::size_t, std::size_t> commonEnds(const std::u16string& a, const std::u16string& b) {
    const std::size_t most = std::min(a.size(), b.size());
    const auto prefix = static_cast<std::size_t>(
        std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(most), b.begin()).first -
        a.begin());
    const std::size_t room = most - prefix;
    const auto suffix = static_cast<std::size_t>(
        std::mismatch(a.rbegin(), a.rbegin() + static_cast<std::ptrdiff_t>(room), b.rbegin())
            .first -
        a.rbegin());
    return {prefix, suffix};
}

std::u16string_view units(const std::u16string& text, std::size_t from, std::size_t to) {
    return std::u16string_view(text).substr(from, to - from);
}

// Whether `text` is the side of `splice` that holds `middle` between the shared ends.
bool holds(const TextSplice& splice, const std::u16string& text, const std::u16string& middle) {
    return text.size() == splice.at + middle.size() + splice.tail &&
           text.compare(splice.at, middle.size(), middle) == 0;
}

}  // namespace

bool shouldSplice(const BlockChange& change) {
    return change.kind == BlockChange::Kind::Replaced && !change.splice && change.before &&
           change.after && change.before->isTextBlock() && change.after->isTextBlock() &&
           change.before->id == change.after->id &&
           std::max(change.before->text.length(), change.after->text.length()) >=
               kSplicedBlockLength;
}

BlockChange toSplice(const BlockChange& change) {
    const std::u16string& before = change.before->text.text;
    const std::u16string& after = change.after->text.text;
    const auto [at, tail] = commonEnds(before, after);
    auto splice = std::make_shared<TextSplice>();
    splice->at = at;
    splice->tail = tail;
    splice->removed = std::u16string(units(before, at, before.size() - tail));
    splice->inserted = std::u16string(units(after, at, after.size() - tail));
    return {change.kind, change.index, withoutCharacters(*change.before),
            withoutCharacters(*change.after), std::move(splice)};
}

bool foldIntoSplice(BlockChange& splice, const BlockChange& next) {
    if (!splice.splice || !shouldSplice(next) || next.index != splice.index ||
        next.before->id != splice.after->id) {
        return false;
    }
    const TextSplice& first = *splice.splice;
    // The middle text: what the splice made, which the next change starts from.
    const std::u16string& middle = next.before->text.text;
    if (!holds(first, middle, first.inserted)) {
        return false;
    }
    const std::u16string& last = next.after->text.text;
    const auto [nextAt, nextTail] = commonEnds(middle, last);
    // Ends all three versions share: the first version agrees with the middle outside the
    // first splice's span, the last with the middle outside its own.
    const std::size_t at = std::min(first.at, nextAt);
    const std::size_t tail = std::min(first.tail, nextTail);
    auto folded = std::make_shared<TextSplice>();
    folded->at = at;
    folded->tail = tail;
    folded->removed.reserve(first.at - at + first.removed.size() + first.tail - tail);
    folded->removed.append(units(middle, at, first.at));
    folded->removed.append(first.removed);
    folded->removed.append(units(middle, middle.size() - first.tail, middle.size() - tail));
    folded->inserted = std::u16string(units(last, at, last.size() - tail));
    splice.after = withoutCharacters(*next.after);
    splice.splice = std::move(folded);
    return true;
}

BlockPtr rebuildFromSplice(const BlockChange& splice, const Block& current, bool forward) {
    const TextSplice& s = *splice.splice;
    const std::u16string& from = forward ? s.removed : s.inserted;
    const std::u16string& to = forward ? s.inserted : s.removed;
    const std::u16string& text = current.text.text;
    if (!current.isTextBlock() || !holds(s, text, from)) {
        return nullptr;
    }
    auto block = std::make_shared<Block>(forward ? *splice.after : *splice.before);
    std::u16string& chars = block->text.text;
    chars.reserve(s.at + to.size() + s.tail);
    chars.append(units(text, 0, s.at));
    chars.append(to);
    chars.append(units(text, text.size() - s.tail, text.size()));
    return block;
}

namespace {

void expand(BlockChange& change, BlockPtr& current, bool forward) {
    using Kind = BlockChange::Kind;
    switch (change.kind) {
        case Kind::Inserted:
            current = forward ? change.after : nullptr;
            return;
        case Kind::Removed:
            current = forward ? nullptr : change.before;
            return;
        case Kind::Replaced:
            break;
    }
    if (!change.splice) {
        current = forward ? change.after : change.before;
        return;
    }
    BlockPtr other = current ? rebuildFromSplice(change, *current, forward) : nullptr;
    if (!other) {
        current = nullptr;  // this version is not known: nothing older can be rebuilt either
        return;
    }
    (forward ? change.before : change.after) = current;
    (forward ? change.after : change.before) = other;
    change.splice.reset();
    current = std::move(other);
}

}  // namespace

void expandGoingBack(BlockChange& change, BlockPtr& current) {
    expand(change, current, false);
}

void expandGoingForward(BlockChange& change, BlockPtr& current) {
    expand(change, current, true);
}

}  // namespace kestrova::thought_editor
