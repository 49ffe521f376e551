#include "design/widgets/shrinking_row.h"

#include <gtkmm/revealer.h>

#include <algorithm>
#include <vector>

namespace kestrova::design {

namespace {

struct RowChild {
    Gtk::Widget* widget = nullptr;
    bool end = false;
    bool expand = false;
    int minimum = 0;
    int natural = 0;
    int priority = 0;
    bool optional = false;
    bool placed = true;
    int width = 0;
    int padding = 0;
    bool concealed = false;
};

}  // namespace

ShrinkingRow::ShrinkingRow(int spacing) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, spacing) {}

void ShrinkingRow::setOptional(Gtk::Widget& child, int priority) {
    optional_[&child] = priority;
    queue_resize();
}

bool ShrinkingRow::placed(const Gtk::Widget& child) const {
    return child.get_visible() && child.get_child_visible();
}

bool ShrinkingRow::concealed(const Gtk::Widget& child) const {
    const auto* revealer = dynamic_cast<const Gtk::Revealer*>(&child);
    return revealer != nullptr && !revealer->get_reveal_child() && !revealer->get_child_revealed();
}

void ShrinkingRow::watchReveal(Gtk::Widget& child) {
    auto* revealer = dynamic_cast<Gtk::Revealer*>(&child);
    if (revealer == nullptr || !watched_.insert(&child).second) {
        return;
    }
    // A fade ends without a new size request: the row lays out again when it starts and ends
    // (bound to the row, so the connections go with it).
    revealer->property_reveal_child().signal_changed().connect(
        sigc::mem_fun(*this, &ShrinkingRow::queue_resize));
    revealer->property_child_revealed().signal_changed().connect(
        sigc::mem_fun(*this, &ShrinkingRow::queue_resize));
}

void ShrinkingRow::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    // The minimum leaves out every optional child (and its spacing): they go first.
    int shown = 0;
    int optionalMinimum = 0;
    for (const Gtk::Widget* child : get_children()) {
        if (!child->get_visible()) {
            continue;
        }
        ++shown;
        if (optional_.count(child) != 0) {
            int childMinimum = 0, childNatural = 0;
            child->get_preferred_width(childMinimum, childNatural);
            optionalMinimum += childMinimum + get_spacing();
        }
    }
    if (shown > 0) {
        minimum = std::max(0, minimum - optionalMinimum);
    }
}

void ShrinkingRow::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    // A box's width for a given height sums every child again, optional ones included: a
    // viewport that asks this way (an editor pane's) laid the whole page out that wide.
    get_preferred_width_vfunc(minimum, natural);
}

void ShrinkingRow::on_size_allocate(Gtk::Allocation& allocation) {
    // The box's own allocation places its style node (and the children, placed again below).
    Gtk::Box::on_size_allocate(allocation);
    const int spacing = get_spacing();
    std::vector<RowChild> children;
    for (Gtk::Widget* child : get_children()) {
        if (!child->get_visible()) {
            continue;
        }
        watchReveal(*child);
        RowChild c;
        c.widget = child;
        c.concealed = concealed(*child);
        gboolean expand = FALSE, fill = FALSE;
        guint padding = 0;
        GtkPackType type = GTK_PACK_START;
        gtk_box_query_child_packing(gobj(), child->gobj(), &expand, &fill, &padding, &type);
        c.expand = expand != FALSE;
        c.end = type == GTK_PACK_END;
        child->get_preferred_width(c.minimum, c.natural);
        c.padding = static_cast<int>(padding);
        c.minimum += c.padding * 2;
        c.natural += c.padding * 2;
        if (auto it = optional_.find(child); it != optional_.end()) {
            c.optional = true;
            c.priority = it->second;
        }
        children.push_back(c);
    }
    auto needed = [&] {
        int sum = 0, count = 0;
        for (const RowChild& c : children) {
            if (c.placed) {
                sum += c.minimum;
                ++count;
            }
        }
        return sum + std::max(0, count - 1) * spacing;
    };
    // Leave out optional children, lowest priority first, until the rest fits.
    while (needed() > allocation.get_width()) {
        RowChild* lowest = nullptr;
        for (RowChild& c : children) {
            if (c.optional && c.placed && (!lowest || c.priority < lowest->priority)) {
                lowest = &c;
            }
        }
        if (!lowest) {
            break;
        }
        lowest->placed = false;
    }
    // A concealed badge keeps its claim in the choice of what stays (its showing never pushes a
    // shortcut out), but while it is hidden its room goes to the others.
    int extra = allocation.get_width() - needed();
    for (RowChild& c : children) {
        if (c.placed && c.concealed) {
            c.placed = false;
            extra += c.minimum + spacing;
        }
    }
    // What is left goes first to the children short of their natural width, then to the
    // expanding ones.
    int expanding = 0;
    for (RowChild& c : children) {
        if (!c.placed) {
            continue;
        }
        c.width = c.minimum;
        const int give = std::clamp(c.natural - c.minimum, 0, std::max(0, extra));
        c.width += give;
        extra -= give;
        expanding += c.expand ? 1 : 0;
    }
    for (RowChild& c : children) {
        if (c.placed && c.expand && expanding > 0 && extra > 0) {
            const int give = extra / expanding;
            c.width += give;
            extra -= give;
            --expanding;
        }
    }
    // The box lists its end children last packed first: the first packed stands at the end.
    std::stable_partition(children.begin(), children.end(),
                          [](const RowChild& c) { return !c.end; });
    std::reverse(
        std::find_if(children.begin(), children.end(), [](const RowChild& c) { return c.end; }),
        children.end());
    int start = allocation.get_x();
    int end = allocation.get_x() + allocation.get_width();
    for (RowChild& c : children) {
        c.widget->set_child_visible(c.placed);
        if (!c.placed) {
            continue;
        }
        Gtk::Allocation at;
        at.set_y(allocation.get_y());
        at.set_height(allocation.get_height());
        at.set_width(std::max(1, c.width - c.padding * 2));
        if (c.end) {
            end -= c.width;
            at.set_x(end + c.padding);
            end -= spacing;
        } else {
            at.set_x(start + c.padding);
            start += c.width + spacing;
        }
        c.widget->size_allocate(at);
    }
}

}  // namespace kestrova::design
