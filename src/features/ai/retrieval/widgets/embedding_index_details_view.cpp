/*
 * Shows the state of the embedding index as a scrollable column of text, a progress bar and icon
 * rows, and wraps that column in a modal dialog. The view keeps no copy of the status: each update
 * deletes the rows and builds them again from its input, so what is on screen reflects the last
 * input alone. Small helpers build the rows and choose icons, while most wording comes from the
 * status text functions. The dialog factory hands the view back to its caller, who feeds it
 * further updates.
 */
#include "features/ai/retrieval/widgets/embedding_index_details_view.h"

#include <gtkmm/button.h>
#include <gtkmm/image.h>

#include "features/ai/retrieval/models/index_status_texts.h"

namespace kestrova::retrieval {
namespace {

// The box owns the returned label, so the pointer is good only until the next update deletes the
// rows. The text is escaped for the bold form because a "<" or "&" in it would otherwise be read
// as markup.
Gtk::Label* label(Gtk::Box& box, const std::string& text, bool bold = false) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0.0f);
    l->set_line_wrap(true);
    if (bold) {
        l->set_markup("<b>" + Glib::Markup::escape_text(text) + "</b>");
    }
    box.pack_start(*l, Gtk::PACK_SHRINK);
    return l;
}

// An icon, a label taking the free width and a value at the end.
void stateRow(Gtk::Box& box, const char* icon, const std::string& name, const std::string& value,
              bool emphasised, bool error = false) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_MENU);
    image->set_pixel_size(14);
    auto* title = Gtk::make_managed<Gtk::Label>();
    // An error row is heavy even when the caller does not ask for emphasis.
    const std::string weight = emphasised || error ? "600" : "400";
    title->set_markup("<span weight=\"" + weight + "\">" + Glib::Markup::escape_text(name) +
                      "</span>");
    title->set_xalign(0.0f);
    if (error) {
        row->get_style_context()->add_class("error");
    }
    // The tnum feature gives digits equal width, so the value does not shift sideways as its count
    // changes.
    auto* shown = Gtk::make_managed<Gtk::Label>();
    shown->set_markup("<span font_features=\"tnum\">" + Glib::Markup::escape_text(value) +
                      "</span>");
    row->pack_start(*image, Gtk::PACK_SHRINK);
    row->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    row->pack_end(*shown, Gtk::PACK_SHRINK);
    box.pack_start(*row, Gtk::PACK_SHRINK);
}

// The switch has no default, so a compiler that warns about unhandled enum values can point out a
// new state. Idle, like a value outside the enum, gets the plain radio icon.
const char* modelIcon(AiRetrievalModelState state) {
    switch (state) {
        case AiRetrievalModelState::loading:
            return "content-loading-symbolic";
        case AiRetrievalModelState::loaded:
            return "emblem-ok-symbolic";
        case AiRetrievalModelState::unavailable:
            return "dialog-error-symbolic";
        case AiRetrievalModelState::idle:
            break;
    }
    return "radio-symbolic";
}

// Follows the pattern of modelIcon: waiting leaves the switch and gets the pause icon.
const char* activityIcon(AiRetrievalIndexActivity activity) {
    switch (activity) {
        case AiRetrievalIndexActivity::processing:
            return "weather-storm-symbolic";
        case AiRetrievalIndexActivity::pausedAppClosing:
            return "view-conceal-symbolic";
        case AiRetrievalIndexActivity::pausedAiBusy:
            return "applications-science-symbolic";
        case AiRetrievalIndexActivity::waiting:
            break;
    }
    return "media-playback-pause-symbolic";
}

}  // namespace

EmbeddingIndexDetailsView::EmbeddingIndexDetailsView() {
    // There is no sideways scrolling, so long text has to wrap. The height follows the content,
    // and a scrollbar appears once the content is taller than the space given.
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    set_propagate_natural_height(true);
    content_.set_size_request(380, -1);
    content_.set_border_width(4);
    add(content_);
    // Fills the view at once from a default input, so it has content before the owner's first
    // update.
    update({});
}

// Must run on the GTK main thread, as it destroys and creates widgets. Pointers to earlier rows
// are invalid afterwards.
void EmbeddingIndexDetailsView::update(const IndexDetailsInput& input) {
    // get_children returns a separate list of pointers, so deleting a child does not disturb the
    // loop.
    for (Gtk::Widget* child : content_.get_children()) {
        delete child;  // destroying a child takes it out of the box
    }
    if (!input.status) {
        label(content_, "Starting up\xE2\x80\xA6");
    } else {
        const AiEmbeddingIndexStatus& status = *input.status;
        auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* headline = Gtk::make_managed<Gtk::Label>();
        headline->set_markup("<b>" + Glib::Markup::escape_text(statusHeadline(status)) + "</b>");
        headline->set_xalign(0.0f);
        auto* percent = Gtk::make_managed<Gtk::Label>();
        percent->set_markup("<span font_features=\"tnum\">" + statusPercent(status) + "</span>");
        head->pack_start(*headline, Gtk::PACK_EXPAND_WIDGET);
        head->pack_end(*percent, Gtk::PACK_SHRINK);
        content_.pack_start(*head, Gtk::PACK_SHRINK);

        auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
        bar->set_size_request(-1, 5);
        // With no entries there is no share to show, so the bar goes into activity mode instead of
        // showing a fraction.
        if (status.totalEntries < 1) {
            bar->pulse();
        } else {
            bar->set_fraction(status.fractionDone());
        }
        content_.pack_start(*bar, Gtk::PACK_SHRINK);
        label(content_, statusProgressLine(status));

        const auto& runtime = input.runtime;
        // The model's own text wins when the input has one; otherwise the name of its state is
        // shown. The one-argument label is an overload that gives a state's text, not the helper
        // that adds a widget.
        stateRow(content_, modelIcon(runtime.modelState), "Model",
                 input.modelValue.value_or(std::string(label(runtime.modelState))),
                 runtime.modelState == AiRetrievalModelState::loaded);
        if (input.engineValue) {
            stateRow(content_, "computer-symbolic", "Engine", *input.engineValue, false);
        }
        // The activity supplies the row's name as well as its icon, and the count covers this
        // session only.
        stateRow(content_, activityIcon(runtime.activity), std::string(label(runtime.activity)),
                 std::to_string(runtime.embeddedThisSession) + " embedded",
                 runtime.activity == AiRetrievalIndexActivity::processing);
        stateRow(content_, "view-list-symbolic", "Queue", queueValue(status), false);
        // This row and the closing error text test the same count, so they appear and vanish
        // together.
        if (status.failedJobs > 0) {
            stateRow(content_, "dialog-error-symbolic", "Failed",
                     std::to_string(status.failedJobs) + " will retry", false, true);
        }
        if (runtime.discardedThisSession > 0) {
            stateRow(content_, "edit-clear-all-symbolic", "Cleared",
                     std::to_string(runtime.discardedThisSession) + " queued by an older model",
                     false);
        }
        if (runtime.truncatedThisSession > 0) {
            stateRow(content_, "edit-cut-symbolic", "Shortened",
                     std::to_string(runtime.truncatedThisSession) + " too long for one pass",
                     false);
        }
        label(content_, "Order of work", true);
        for (auto tier : {AiRetrievalIndexTier::normal, AiRetrievalIndexTier::sensitive,
                          AiRetrievalIndexTier::archived}) {
            // An empty value means the counts are not known, which differs from 0. Without a map
            // every tier stays empty; with a map, a tier missing from it counts as 0. A map
            // holding only normal = 12 gives normal the radio icon and the other two tiers the
            // check mark.
            std::optional<std::int64_t> remaining;
            if (input.remaining) {
                const auto it = input.remaining->find(tier);
                remaining = it == input.remaining->end() ? 0 : it->second;
            }
            stateRow(content_,
                     remaining && *remaining == 0 ? "emblem-ok-symbolic" : "radio-symbolic",
                     std::string(tierLabel(tier)), tierValue(remaining), false);
        }
        if (status.failedJobs > 0) {
            std::string failed = std::to_string(status.failedJobs) + " failed and will be retried.";
            // The last error goes on a second line, and only while failed jobs remain; an error
            // text without failed jobs is not shown.
            if (status.lastError) {
                failed += "\n" + *status.lastError;
            }
            label(content_, failed)->get_style_context()->add_class("error");
        }
    }
    // The footer closes both forms of the view, with or without a status.
    label(content_, kIndexDetailsFooter)->get_style_context()->add_class("dim-label");
    // Widgets in GTK 3 start hidden, so the rows just built would stay invisible without this
    // call.
    content_.show_all();
}

// The caller owns the dialog, while the dialog's content area owns the view. The pointer written
// to view must not be used once the dialog is destroyed.
std::unique_ptr<Gtk::Dialog> makeEmbeddingIndexDetailsDialog(Gtk::Window* parent,
                                                             EmbeddingIndexDetailsView*& view) {
    auto dialog = std::make_unique<Gtk::Dialog>(kIndexDetailsTitle, true);
    // Without a parent the dialog is still modal but is not tied to a window.
    if (parent != nullptr) {
        dialog->set_transient_for(*parent);
    }
    view = Gtk::make_managed<EmbeddingIndexDetailsView>();
    dialog->get_content_area()->pack_start(*view, Gtk::PACK_EXPAND_WIDGET);
    auto* ok = dialog->add_button("Got it", Gtk::RESPONSE_OK);
    ok->get_style_context()->add_class("kv-filled");
    // Any response, including closing the window, only hides the dialog; destroying it is left to
    // the owner. The handler holds a plain pointer, as a captured unique_ptr would make the dialog
    // own itself.
    dialog->signal_response().connect([d = dialog.get()](int) { d->hide(); });
    dialog->show_all();
    return dialog;
}

}  // namespace kestrova::retrieval
