/*
 * Free functions that prepare data for a list of sources and handle the widgets around it.
 * liveFoldersById and shownSources reduce provider values to what a list may show, clearRows
 * empties the list before a refill, and makeSourceDragHandle gives a row its drag. They keep no
 * state between calls; what a drag needs lives in the closures of its handle.
 */
#include "features/insights/widgets/source_row_parts.h"

#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include <memory>

#include "features/insights/logic/insight_source_labels.h"
#include "features/thought_editor/state/insight_source_import.h"

namespace kestrova::insights {

// Deleted folders are left out, so a lookup of one misses. Should an id occur twice, emplace keeps
// the first.
std::map<std::int64_t, db::River> liveFoldersById(const std::vector<db::River>& rivers) {
    std::map<std::int64_t, db::River> byId;
    for (const auto& river : rivers) {
        if (!river.deleted) {
            byId.emplace(river.id, river);
        }
    }
    return byId;
}

void makeSourceDragHandle(Gtk::Widget& handle, const db::Thought& source) {
    // Limits the drag to this application; other programs are not offered the target.
    std::vector<Gtk::TargetEntry> targets{
        Gtk::TargetEntry(thought_editor::kInsightSourceDragTarget, Gtk::TARGET_SAME_APP)};
    handle.drag_source_set(targets, Gdk::BUTTON1_MASK, Gdk::ACTION_MOVE);
    // Encoded once, now: a drag delivers the source as it was when the handle was made.
    const std::string payload = thought_editor::encodeInsightSourceDrag(source);
    handle.signal_drag_data_get().connect(
        [payload](const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data, guint, guint) {
            data.set(thought_editor::kInsightSourceDragTarget, payload);
        });
    const std::string title = sourceTitle(source);
    // Shared by the begin and end handlers. The window has to outlive the begin handler, as GTK
    // shows it throughout the drag, and the end handler frees it.
    auto card = std::make_shared<std::unique_ptr<Gtk::Window>>();
    handle.signal_drag_begin().connect(
        [title, card](const Glib::RefPtr<Gdk::DragContext>& context) {
            // A raised card, 240 wide, with the title in at most two lines.
            auto window = std::make_unique<Gtk::Window>(Gtk::WINDOW_POPUP);
            auto* label = Gtk::make_managed<Gtk::Label>(title);
            label->set_line_wrap(true);
            label->set_lines(2);
            label->set_ellipsize(Pango::ELLIPSIZE_END);
            // Stops a long title from widening the card. The width comes from the request instead:
            // 216 plus two margins of 12 makes the 240 of the window.
            label->set_max_width_chars(1);
            label->set_size_request(216, -1);
            label->set_xalign(0);
            label->set_margin_start(12);
            label->set_margin_end(12);
            label->set_margin_top(9);
            label->set_margin_bottom(9);
            window->get_style_context()->add_class("kv-drag-preview");
            window->add(*label);
            window->set_size_request(240, -1);
            label->show();
            gtk_drag_set_icon_widget(context->gobj(), GTK_WIDGET(window->gobj()), 12, 12);
            *card = std::move(window);
        });
    handle.signal_drag_end().connect(
        [card](const Glib::RefPtr<Gdk::DragContext>&) { card->reset(); });
}

// Keeps the order of `all`. `hides` is called untested, so it must hold a function.
std::vector<db::Thought> shownSources(const std::vector<db::Thought>& all,
                                      const std::function<bool(const db::Thought&)>& hides) {
    std::vector<db::Thought> sources;
    for (const auto& source : all) {
        if (!hides(source)) {
            sources.push_back(source);
        }
    }
    return sources;
}

// get_children returns its own list, so removing while looping is fine. The children are deleted,
// so the container may hold just heap-allocated widgets, not members of another object.
void clearRows(Gtk::Container& list) {
    for (Gtk::Widget* child : list.get_children()) {
        list.remove(*child);
        delete child;
    }
}

std::unique_ptr<Gtk::Widget> makeInsightsLoader(
    const std::function<std::unique_ptr<Gtk::Widget>(int)>& loader, int size) {
    // An empty loader and one that returns null both lead to the spinner, which ignores `size`.
    std::unique_ptr<Gtk::Widget> shown = loader ? loader(size) : nullptr;
    if (!shown) {
        auto spinner = std::make_unique<Gtk::Spinner>();
        spinner->start();
        spinner->set_size_request(32, 32);
        shown = std::move(spinner);
    }
    shown->set_halign(Gtk::ALIGN_CENTER);
    shown->set_valign(Gtk::ALIGN_CENTER);
    return shown;
}

}  // namespace kestrova::insights
