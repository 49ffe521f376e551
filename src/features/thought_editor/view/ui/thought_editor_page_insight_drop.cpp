// An insight's document as the drop target of its sources: a source of this insight hovering the
// document outlines it, and dropped it becomes blocks ending with its citation; anything else is
// refused. The payload is asked for while the drag hovers, so the refusal shows before the drop.
#include <gtkmm/cssprovider.h>

#include "features/thought_editor/view/ui/thought_editor_page.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::thought_editor::view {

namespace {

// Tags data requested under our target, so the drag-data-received handler can tell it from the
// text view's own drops.
constexpr guint kInsightSourceInfo = 7101;

GdkAtom sourceAtom() {
    return gdk_atom_intern_static_string(kInsightSourceDragTarget);
}

// Whether a drag offers a source (the first target the view would take is ours).
bool offersSource(GtkWidget* widget, GdkDragContext* context) {
    // A null list makes GTK search the widget's own targets in their order, so this comparison
    // depends on attachInsightSourceDrop putting the source target first.
    return gtk_drag_dest_find_target(widget, context, nullptr) == sourceAtom();
}

}  // namespace

// Needs view_ to exist. The handlers connect ahead of the view's default ones, and those for
// motion and drop return false for other drags, which leaves ordinary text drops to the view.
// Hover and drop both request the payload and get it through the same drag-data-received signal;
// droppingSource_ tells the two replies apart.
void ThoughtEditorPage::attachInsightSourceDrop() {
    GtkWidget* widget = GTK_WIDGET(view_->gobj());
    // Ours first, so a source is never taken as the text a note row also offers.
    GtkTargetEntry entry{const_cast<gchar*>(kInsightSourceDragTarget), GTK_TARGET_SAME_APP,
                         kInsightSourceInfo};
    GtkTargetList* list = gtk_target_list_new(&entry, 1);
    // Setting a target list replaces the old one, so the view's existing targets are copied in
    // behind ours; without them it would stop accepting text.
    if (GtkTargetList* existing = gtk_drag_dest_get_target_list(widget)) {
        gint count = 0;
        GtkTargetEntry* table = gtk_target_table_new_from_list(existing, &count);
        gtk_target_list_add_table(list, table, static_cast<guint>(count));
        gtk_target_table_free(table, count);
    }
    gtk_drag_dest_set_target_list(widget, list);
    // The widget holds its own reference by now, so ours is released.
    gtk_target_list_unref(list);
    auto css = Gtk::CssProvider::create();
    css->load_from_data(
        "textview.kv-source-drop { box-shadow: inset 0 0 0 1px "
        "alpha(@theme_selected_bg_color, 0.5); }");
    view_->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    view_->signal_drag_motion().connect(
        [this, widget](const Glib::RefPtr<Gdk::DragContext>& context, int, int, guint time) {
            if (!offersSource(widget, context->gobj())) {
                return false;
            }
            // An empty string still counts as set: the first motion stores "" and requests the
            // payload, and later motions skip the request until endInsightSourceHover resets it.
            if (!hoveringSource_) {
                hoveringSource_ = "";  // asked for once; the answer sets the outline
                gtk_drag_get_data(widget, context->gobj(), sourceAtom(), time);
            }
            // Until the payload arrives insightOutline_ is false and the drag is refused; later
            // motions repeat the stored verdict.
            gdk_drag_status(context->gobj(), insightOutline_ ? GDK_ACTION_MOVE : GdkDragAction(0),
                            time);
            return true;
        },
        false);
    view_->signal_drag_leave().connect(
        [this](const Glib::RefPtr<Gdk::DragContext>&, guint) { endInsightSourceHover(); }, false);
    view_->signal_drag_drop().connect(
        [this, widget](const Glib::RefPtr<Gdk::DragContext>& context, int, int y, guint time) {
            if (!offersSource(widget, context->gobj())) {
                return false;
            }
            // GTK emits drag-leave before drag-drop, so the hover state is already cleared and the
            // payload is requested again. The flag and the height are stored first because the
            // reply handler reads them.
            droppingSource_ = true;
            sourceDropY_ = y;
            gtk_drag_get_data(widget, context->gobj(), sourceAtom(), time);
            return true;
        },
        false);
    view_->signal_drag_data_received().connect(
        [this](const Glib::RefPtr<Gdk::DragContext>& context, int, int,
               const Gtk::SelectionData& data, guint info, guint time) {
            if (info != kInsightSourceInfo) {
                return;
            }
            // Keeps the text view's default handler from also processing this payload.
            g_signal_stop_emission_by_name(view_->gobj(), "drag-data-received");
            const std::string payload = data.get_length() > 0 ? data.get_data_as_string() : "";
            if (droppingSource_) {
                droppingSource_ = false;
                const bool taken = hoverInsightSource(payload);
                // Success here means the source was accepted, not yet imported, since the import
                // runs later. FALSE tells the drag's origin not to delete its data, although the
                // hover status says move.
                gtk_drag_finish(context->gobj(), taken, FALSE, time);
                endInsightSourceHover();
                if (taken) {
                    dropInsightSource(payload, sourceDropY_);
                }
                return;
            }
            hoveringSource_ = payload;
            // Answers as soon as the payload is known, without waiting for another pointer
            // movement.
            gdk_drag_status(context->gobj(),
                            hoverInsightSource(payload) ? GDK_ACTION_MOVE : GdkDragAction(0), time);
        },
        false);
}

// Stores the verdict in insightOutline_ for later motion events and matches the outline to it. A
// payload that doesn't decode counts as refused. The drop reply uses the same check.
bool ThoughtEditorPage::hoverInsightSource(const std::string& payload) {
    const auto drag = decodeInsightSourceDrag(payload);
    const bool taken = drag && acceptsInsightSourceDrag(*drag, state_->activeThoughtId(),
                                                        state_->isPreviewingRemoteChange());
    insightOutline_ = taken;
    if (view_) {
        auto style = view_->get_style_context();
        taken ? style->add_class("kv-source-drop") : style->remove_class("kv-source-drop");
    }
    return taken;
}

void ThoughtEditorPage::endInsightSourceHover() {
    hoveringSource_.reset();
    insightOutline_ = false;
    if (view_) {
        view_->get_style_context()->remove_class("kv-source-drop");
    }
}

// Decodes and checks the payload itself, then reads the source note asynchronously before
// importing it at height y.
void ThoughtEditorPage::dropInsightSource(const std::string& payload, double y) {
    const auto drag = decodeInsightSourceDrag(payload);
    if (!drag || thoughts_ == nullptr ||
        !acceptsInsightSourceDrag(*drag, state_->activeThoughtId(),
                                  state_->isPreviewingRemoteChange())) {
        return;
    }
    // The lambda captures nothing: a coroutine's captures live in the closure, which is gone once
    // this function returns, while its parameters are kept in the coroutine frame.
    auto run = [](ThoughtEditorPage* page, std::shared_ptr<bool> alive,
                  notes::ThoughtsRepository* thoughts, std::int64_t sourceId,
                  double y) -> Task<void> {
        std::optional<db::Thought> source;
        try {
            auto reading = thoughts->getThoughtById(sourceId);
            source = co_await std::move(reading);
        } catch (const std::exception& e) {
            if (*alive) {
                page->showToast(std::string("Could not import source: ") + e.what());
            }
            co_return;
        }
        // The page may have been destroyed during the read, so alive is tested before page is
        // touched. A source that is missing or deleted by now is dropped without a message.
        if (*alive && source && !source->deleted) {
            page->importInsightSource(*source, y);
        }
    };
    spawn(run(this, alive_, thoughts_, drag->sourceId, y), "importing a dropped source");
}

}  // namespace kestrova::thought_editor::view
