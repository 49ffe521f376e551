/*
 * Builds a Pango layout once per text and style and hands it out again on later calls. Measuring
 * and drawing share the same lookup, so a label measured for its fit is drawn from the very layout
 * that was measured.
 */
#include "features/calendar/widgets/text_cache.h"

namespace kestrova::calendar {
namespace {

constexpr std::size_t kMaxLayouts = 4096;

}  // namespace

const TextCache::Entry& TextCache::entry(const std::string& text, const design::TextSpec& spec) {
    // The key holds the text and the style but no colour, which draw() sets, so one layout serves
    // tiles of different colours. Size is cut to tenths (12.5 becomes 125) and width to whole
    // pixels; smaller differences share a layout.
    std::string key = text;
    key += '\x1f';
    key += std::to_string(static_cast<int>(spec.size * 10)) + ',' + std::to_string(spec.weight) +
           ',' + std::to_string(static_cast<int>(spec.maxWidth)) + ',' +
           std::to_string(spec.maxLines) + ',' +
           std::to_string(static_cast<int>(spec.letterSpacing * 100)) + spec.family;
    auto it = layouts_.find(key);
    if (it != layouts_.end()) {
        return it->second;
    }
    if (layouts_.size() >= kMaxLayouts) {
        // Emptied before the new entry goes in, so the reference returned below stays valid. One
        // from an earlier call may not: finish with it before calling entry() again.
        layouts_.clear();
    }
    Entry e;
    e.layout = design::makeLayout(widget_, text, spec);
    int w = 0, h = 0;
    e.layout->get_pixel_size(w, h);
    e.extent = {static_cast<double>(w), static_cast<double>(h)};
    return layouts_.emplace(std::move(key), std::move(e)).first->second;
}

design::TextExtent TextCache::measure(const std::string& text, const design::TextSpec& spec) {
    return entry(text, spec).extent;
}

design::TextExtent TextCache::draw(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text,
                                   const design::TextSpec& spec, design::Argb color, double x,
                                   double y, design::TextAnchor anchor) {
    const Entry& e = entry(text, spec);
    double left = x, top = y;
    switch (anchor) {
        case design::TextAnchor::topLeft:
            break;
        case design::TextAnchor::middleLeft:
            top = y - e.extent.height / 2.0;
            break;
        case design::TextAnchor::center:
            left = x - e.extent.width / 2.0;
            top = y - e.extent.height / 2.0;
            break;
        case design::TextAnchor::topCenter:
            left = x - e.extent.width / 2.0;
            break;
    }
    const design::Rgba c = design::toRgba(color);
    cr->save();
    cr->set_source_rgba(c.r, c.g, c.b, c.a);
    cr->move_to(left, top);
    e.layout->show_in_cairo_context(cr);
    cr->restore();
    return e.extent;
}

}  // namespace kestrova::calendar
