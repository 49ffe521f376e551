// Text the AI just wrote into the note: each landed block takes the text colour of its moment
// (one tag per block, above the style tags) and glows softly under its text (the arrival wave of
// an applied edit, the reveal glow of a search jump).
#include "design/widgets/cairo_effects.h"
#include "features/thought_editor/view/ui/buffer_binding.h"
#include "features/thought_editor/view/ui/document_view.h"
#include "features/thought_editor/view/ui/editor_tag_table.h"

namespace kestrova::thought_editor::view {
namespace {

std::string landedTagName(const std::string& nodeId) {
    return "kv-ai-landed-" + nodeId;
}

}  // namespace

design::Argb DocumentView::inkColor() const {
    return tags_->style().text;
}

void DocumentView::setLandedLooks(std::map<std::string, AiLandedTextLook> looks) {
    if (looks == landedLooks_) {
        return;
    }
    auto buffer = get_buffer();
    auto table = buffer->get_tag_table();
    for (const auto& [nodeId, look] : landedLooks_) {
        if (!looks.contains(nodeId)) {
            if (auto tag = table->lookup(landedTagName(nodeId))) {
                buffer->remove_tag(tag, buffer->begin(), buffer->end());
                table->remove(tag);
            }
        }
    }
    const Document& document = editor().document();
    for (const auto& [nodeId, look] : looks) {
        const auto index = document.indexOf(nodeId);
        if (!index) {
            continue;
        }
        const auto start = binding_->iterAt({nodeId, 0}, index);
        const auto end = binding_->iterAt({nodeId, document.at(*index)->text.length()}, index);
        if (!start || !end) {
            continue;
        }
        auto tag = table->lookup(landedTagName(nodeId));
        if (!tag) {
            // Made last, so it wins over the block's own colour tags.
            tag = buffer->create_tag(landedTagName(nodeId));
        }
        Gdk::RGBA colour;
        colour.set_rgba(design::redOf(look.color) / 255.0, design::greenOf(look.color) / 255.0,
                        design::blueOf(look.color) / 255.0, design::alphaOf(look.color) / 255.0);
        tag->property_foreground_rgba() = colour;
        buffer->apply_tag(tag, *start, *end);
    }
    landedLooks_ = std::move(looks);
    queue_draw();
}

void DocumentView::paintLandedLooks(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (landedLooks_.empty()) {
        return;
    }
    cr->save();
    for (const auto& block : blockRects()) {
        const auto it = landedLooks_.find(block.nodeId);
        if (it == landedLooks_.end()) {
            continue;
        }
        const LayoutRect& r = block.rect;
        for (const auto& shadow : it->second.shadows) {
            design::cairo::boxShadow(cr, r.x, r.y, r.width, r.height, 6, shadow.color,
                                     shadow.offsetX, shadow.offsetY, shadow.blur * 2, 0);
        }
    }
    cr->restore();
}

}  // namespace kestrova::thought_editor::view
