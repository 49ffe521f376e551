/*
 * Shows download progress and a delete question with gtkmm 3 widgets. Callers push the active
 * downloads into update(), which turns them into view values and puts those on screen; the ring is
 * painted later, from GTK's draw signal, so its view is kept in a field. The details panel
 * rebuilds its rows on each update, so no pointer to a row may be held across updates. Its cancel
 * callback has to be set before the update that builds the rows, or they get no Cancel button.
 */
#include "features/ai/runtime/widgets/model_status_widgets.h"

#include <cmath>

namespace kestrova::ai {

Gtk::Label* modelBoldLabel(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    // Escaping keeps a "&" or "<" in a model name from being parsed as Pango markup.
    label->set_markup("<b>" + Glib::Markup::escape_text(text) + "</b>");
    label->set_xalign(0);
    label->set_line_wrap(true);
    return label;
}

Gtk::Label* modelTextLabel(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    // Caps the natural width, so a long text wraps instead of widening the dialog.
    label->set_max_width_chars(52);
    return label;
}

namespace {

Gtk::ProgressBar* progressBar(const std::optional<double>& fraction) {
    auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
    if (fraction) {
        bar->set_fraction(*fraction);
    } else {
        bar->pulse();  // verifying: no value
    }
    return bar;
}

}  // namespace

LocalModelDownloadIndicator::LocalModelDownloadIndicator(bool compact) {
    const int size = compact ? 18 : 20;
    ring_.set_size_request(size, size);
    ring_.signal_draw().connect(sigc::mem_fun(*this, &LocalModelDownloadIndicator::drawRing));
    label_.get_style_context()->add_class("numeric");
    box_.pack_start(ring_, Gtk::PACK_SHRINK);
    box_.pack_start(label_, Gtk::PACK_SHRINK);
    add(box_);
    set_relief(Gtk::RELIEF_NONE);
    // A show_all() on the parent would otherwise reveal the button while nothing downloads. It
    // also makes show_all() on the button itself do nothing, so update() shows the inner box and
    // the button separately.
    set_no_show_all(true);
}

void LocalModelDownloadIndicator::update(const std::vector<LocalModelDownloadState>& active) {
    // Kept for drawRing(), which runs after this method has returned.
    view_ = downloadIndicatorView(active);
    label_.set_text(view_.label);
    set_tooltip_text(view_.tooltip);
    get_accessible()->set_name(view_.tooltip);
    if (view_.visible) {
        box_.show_all();
        show();
    } else {
        hide();
    }
    ring_.queue_draw();
}

bool LocalModelDownloadIndicator::drawRing(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = ring_.get_allocated_width();
    const double h = ring_.get_allocated_height();
    // The 2 pixels leave room for the stroke: a 20 pixel ring has radius 8, and half the 2.5 line
    // takes it to 9.25, inside the 10 available.
    const double r = std::min(w, h) / 2 - 2;
    const auto color = get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
    cr->set_line_width(2.5);
    cr->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), 0.2);
    cr->arc(w / 2, h / 2, r, 0, 2 * M_PI);
    cr->stroke();
    cr->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), 1);
    // Cairo measures angles clockwise from three o'clock, so -π/2 starts the arc at the top. A
    // fraction of 0.25 sweeps π/2 and ends at three o'clock; with no fraction a quarter arc is
    // drawn.
    const double start = -M_PI / 2 + (view_.fraction ? 0 : spin_);
    const double sweep = view_.fraction ? 2 * M_PI * *view_.fraction : M_PI / 2;
    cr->arc(w / 2, h / 2, r, start, start + sweep);
    cr->stroke();
    return true;
}

LocalModelDownloadDetails::LocalModelDownloadDetails() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16) {
    set_size_request(380, -1);
    set_border_width(20);
    pack_start(*modelBoldLabel(kDownloadsDialogTitle), Gtk::PACK_SHRINK);
    pack_start(rows_, Gtk::PACK_SHRINK);
    pack_start(*modelTextLabel(kDownloadsDialogNote), Gtk::PACK_SHRINK);
    auto* gotIt = Gtk::make_managed<Gtk::Button>("Got it");
    gotIt->get_style_context()->add_class("suggested-action");
    gotIt->set_halign(Gtk::ALIGN_END);
    // The callback is read at the press, so setOnDone() may be called after construction.
    gotIt->signal_clicked().connect([this] {
        if (onDone_) {
            onDone_();
        }
    });
    pack_start(*gotIt, Gtk::PACK_SHRINK);
    show_all();
}

void LocalModelDownloadDetails::update(const std::vector<LocalModelDownloadState>& active) {
    for (auto* child : rows_.get_children()) {
        rows_.remove(*child);
        delete child;
    }
    const auto rows = downloadRows(active);
    if (rows.empty()) {
        rows_.pack_start(*modelTextLabel(kNothingDownloadingText), Gtk::PACK_SHRINK);
    }
    for (const auto& row : rows) {
        auto* box = new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4);
        auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        top->pack_start(*modelBoldLabel(row.name), Gtk::PACK_EXPAND_WIDGET);
        top->pack_end(*modelTextLabel(row.status), Gtk::PACK_SHRINK);
        box->pack_start(*top, Gtk::PACK_SHRINK);
        box->pack_start(*progressBar(row.fraction), Gtk::PACK_SHRINK);
        auto* bottom = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        bottom->pack_start(*modelTextLabel(row.total), Gtk::PACK_EXPAND_WIDGET);
        if (row.cancellable && onCancel_) {
            auto* cancel = Gtk::make_managed<Gtk::Button>("Cancel");
            cancel->set_relief(Gtk::RELIEF_NONE);
            cancel->set_tooltip_text("Cancel the download of " + row.name);
            // The handler needs its own copy of the id, since `rows` is gone once update()
            // returns.
            const std::string id = row.modelId;
            cancel->signal_clicked().connect([this, id] {
                if (onCancel_) {
                    onCancel_(id);
                }
            });
            bottom->pack_end(*cancel, Gtk::PACK_SHRINK);
        }
        box->pack_start(*bottom, Gtk::PACK_SHRINK);
        rows_.pack_start(*box, Gtk::PACK_SHRINK);
    }
    rows_.show_all();
}

// Each handler holds its own copy of `onAnswer`, so nothing is stored in the object. A press does
// nothing but report the answer; closing the surrounding dialog is up to the callback, and an
// empty callback is ignored.
DeleteModelConfirmation::DeleteModelConfirmation(const std::string& modelId,
                                                 std::function<void(bool)> onAnswer)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16) {
    const auto texts = deleteModelTexts(modelId);
    set_border_width(20);
    set_size_request(360, -1);
    pack_start(*modelBoldLabel(texts.title), Gtk::PACK_SHRINK);
    pack_start(*modelTextLabel(texts.body), Gtk::PACK_SHRINK);
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* keep = Gtk::make_managed<Gtk::Button>("Keep");
    keep->set_relief(Gtk::RELIEF_NONE);
    auto* remove = Gtk::make_managed<Gtk::Button>("Delete");
    remove->get_style_context()->add_class("destructive-action");
    keep->signal_clicked().connect([onAnswer] {
        if (onAnswer) {
            onAnswer(false);
        }
    });
    remove->signal_clicked().connect([onAnswer] {
        if (onAnswer) {
            onAnswer(true);
        }
    });
    actions->set_halign(Gtk::ALIGN_END);
    actions->pack_start(*keep, Gtk::PACK_SHRINK);
    actions->pack_start(*remove, Gtk::PACK_SHRINK);
    pack_start(*actions, Gtk::PACK_SHRINK);
    show_all();
}

}  // namespace kestrova::ai
