/*
 * Lays out one source from left to right in the constructor and turns clicks into the callbacks of
 * SourceRowActions, testing for an empty one at the click. The row does not follow later changes
 * of its source; its owner builds a new row instead. What still changes by itself is the details
 * column, which on_size_allocate shows or hides by the row's width through an idle callback.
 */
#include "features/insights/widgets/source_row.h"

#include <glibmm/main.h>
#include <gtkmm/menuitem.h>

#include "core/text/whitespace.h"
#include "features/insights/logic/insight_source_labels.h"
#include "features/insights/widgets/insight_sources_section.h"
#include "features/insights/widgets/source_row_parts.h"

namespace kestrova::insights {

namespace {

// The item is managed, so the menu owns it, and the signal's slot owns `action`.
void addMenuItem(Gtk::Menu& menu, const std::string& label, std::function<void()> action) {
    auto* item = Gtk::make_managed<Gtk::MenuItem>(label);
    item->signal_activate().connect([action = std::move(action)] {
        if (action) {
            action();
        }
    });
    menu.append(*item);
}

}  // namespace

// Reads `source` and `folders` during construction and keeps no reference to them; the handlers
// work through actions_ alone.
SourceRow::SourceRow(const db::Thought& source, const std::map<std::int64_t, db::River>& folders,
                     bool background, SourceRowActions actions, home::ThoughtLinkTextPorts links)
    : actions_(std::move(actions)), title_(sourceTitle(source), std::move(links)) {
    set_size_request(-1, InsightSourcesSection::kRowHeight);
    set_name("insight-source-row-" + std::to_string(source.id));
    // An event box gets button releases just when its event mask asks for them.
    add_events(Gdk::BUTTON_RELEASE_MASK);
    signal_button_release_event().connect([this](GdkEventButton* e) {
        // Opens on the primary button, but releases of other buttons are consumed too and do not
        // reach the parents.
        if (e->button == 1 && actions_.open) {
            actions_.open();
        }
        return true;
    });

    handleIcon_.set_from_icon_name("list-drag-handle-symbolic", Gtk::ICON_SIZE_MENU);
    // An image has no window of its own to receive events, so an event box around it starts the
    // drag.
    handle_.add(handleIcon_);
    handle_.set_tooltip_text("Drag into a note to copy and process");
    makeSourceDragHandle(handle_, source);
    row_.pack_start(handle_, false, false);

    marker_.set_text(sourceMarker(source));
    marker_.set_size_request(28, -1);
    marker_.get_style_context()->add_class("insight-marker");
    row_.pack_start(marker_, false, false);

    const bool done = source.status == "done";
    if (source.isTask) {
        // Set before the handler is connected: set_active emits "toggled", which would otherwise
        // toggle a finished task while its row is being built.
        task_.set_active(done);
        task_.set_tooltip_text(done ? "Mark task incomplete" : "Complete task");
        task_.set_size_request(28, -1);
        task_.signal_toggled().connect([this] {
            if (actions_.toggleTask) {
                actions_.toggleTask();
            }
        });
        row_.pack_start(task_, false, false);
    } else {
        // As wide as the task box, so the titles of tasks and plain notes start at the same place.
        taskSpace_.set_size_request(28, -1);
        row_.pack_start(taskSpace_, false, false);
    }

    title_.get_style_context()->add_class("insight-header");
    // A cancelled task has its title struck through like a finished one, yet its box stays
    // unticked, since `done` covers "done" alone.
    if (source.isTask && (source.status == "done" || source.status == "cancelled")) {
        title_.get_style_context()->add_class("insight-done-title");
    }
    row_.pack_start(title_, false, true);
    // A missing quote and one of blanks alone both end up empty, so no bare quotation marks
    // appear.
    const std::string quote =
        source.sourceQuote ? std::string(text::trim(*source.sourceQuote)) : std::string();
    if (!background && !quote.empty()) {
        quote_.set_text("\u201c" + quote + "\u201d");
        quote_.set_ellipsize(Pango::ELLIPSIZE_END);
        quote_.set_single_line_mode(true);
        quote_.set_xalign(0);
        quote_.get_style_context()->add_class("insight-quote");
        row_.pack_start(quote_, true, true);
    } else {
        row_.pack_start(quote_, true, true);  // keeps the free width between title and details
    }

    // The time is worded against the moment of building and does not age until the row is rebuilt.
    details_.set_text(sourceFolderLabel(source, folders) + " \u00b7 " +
                      sectionAbsorbedLabel(source.absorbedAt, DateTime::now()));
    details_.set_ellipsize(Pango::ELLIPSIZE_END);
    details_.set_max_width_chars(24);  // about 160 px
    details_.set_xalign(1);
    details_.get_style_context()->add_class("insight-caption");
    // Exempts the column from show_all_children below; on_size_allocate shows it once the width is
    // known.
    details_.set_no_show_all(true);
    row_.pack_start(details_, false, false);

    const bool processed = isProcessedSource(source);
    process_.set_relief(Gtk::RELIEF_NONE);
    process_.set_size_request(32, 32);
    process_.set_valign(Gtk::ALIGN_CENTER);
    process_.set_image_from_icon_name(processed ? "emblem-ok-symbolic" : "go-next-symbolic");
    // The image exists from the call above, so the class can be added at this point and not
    // earlier.
    if (processed) {
        process_.get_image()->get_style_context()->add_class("insight-done-icon");
    }
    process_.set_tooltip_text(processed ? "Review processed source" : "Process source");
    process_.signal_clicked().connect([this] {
        if (actions_.process) {
            actions_.process();
        }
    });
    row_.pack_start(process_, false, false);

    addMenuItem(menu_, "Process source", [this] {
        if (actions_.process) {
            actions_.process();
        }
    });
    addMenuItem(menu_, "Open source note", [this] {
        if (actions_.open) {
            actions_.open();
        }
    });
    addMenuItem(menu_, "Return to river", [this] {
        if (actions_.detach) {
            actions_.detach();
        }
    });
    // The menu pops up in a window of its own, outside the row's children, so show_all_children
    // does not reach its items.
    menu_.show_all();
    menuButton_.set_popup(menu_);
    menuButton_.set_relief(Gtk::RELIEF_NONE);
    menuButton_.set_size_request(32, 32);
    menuButton_.set_valign(Gtk::ALIGN_CENTER);
    menuButton_.set_image_from_icon_name("view-more-symbolic");
    menuButton_.set_tooltip_text("Source actions");
    row_.pack_start(menuButton_, false, false);
    add(row_);
    show_all_children();
}

// A row exactly 360 wide leaves the details out; at 361 they appear.
void SourceRow::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::EventBox::on_size_allocate(allocation);
    const bool wide = allocation.get_width() > InsightSourcesSection::kDetailsMinRowWidth;
    // The connection doubles as the pending flag: it ends when the callback returns false, so at
    // most one change waits at a time. The destructor disconnects it because the callback uses the
    // row.
    if (wide != details_.get_visible() && !detailsToggle_.connected()) {
        // Not during the allocation itself: showing the column asks for a new one.
        detailsToggle_ = Glib::signal_idle().connect([this, wide] {
            details_.set_visible(wide);
            return false;
        });
    }
}

}  // namespace kestrova::insights
