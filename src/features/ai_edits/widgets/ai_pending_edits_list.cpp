/*
 * Shows the open offers as tiles and passes their buttons on to the apply and undo tasks. A change
 * in the offers or the mounted editors queues one idle rebuild, which throws the widgets away and
 * builds them anew from the provider's state. Both kinds of apply button run through one
 * coroutine, which reports its outcome through the message port. Tasks can outlast the widget, so
 * they test a lifetime token before touching it again.
 */
#include "features/ai_edits/widgets/ai_pending_edits_list.h"

#include <glibmm/markup.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/separator.h>

#include <algorithm>
#include <cstdio>

#include "design/widgets/theme_runtime.h"

namespace kestrova::ai {

namespace {

// Blank text needs its own return, since substr from npos would throw. For "  ab " first is 2 and
// the last kept index 3, so the length is 3 - 2 + 1 = 2.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Takes markup, so callers must escape any note text first. The line limit works only with
// wrapping and ellipsizing both on, and the width cap stops a long text from asking for its full
// length.
Gtk::Label* line(const std::string& markup, int maxLines, bool dim = false) {
    auto* l = Gtk::make_managed<Gtk::Label>();
    l->set_markup(markup);
    l->set_xalign(0);
    l->set_line_wrap(true);
    l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    l->set_lines(maxLines);
    l->set_max_width_chars(40);
    if (dim)
        l->get_style_context()->add_class("dim-label");
    return l;
}

// Needed for whatever comes from a note or an offer: a bare "<" or "&" would make the label's
// markup invalid.
std::string escape(const std::string& text) {
    return Glib::Markup::escape_text(text);
}

Gtk::Button* compactButton(const std::string& label) {
    auto* b = Gtk::make_managed<Gtk::Button>(label);
    b->set_relief(Gtk::RELIEF_NONE);
    // The -1 leaves the width to the label; only the height gets a minimum.
    b->set_size_request(-1, 32);
    b->set_valign(Gtk::ALIGN_CENTER);
    return b;
}

std::string rgba(design::Argb c, double alpha) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "rgba(%d,%d,%d,%.2f)", design::redOf(c),
                  design::greenOf(c), design::blueOf(c), alpha);
    return buffer;
}

// The box's tint: the primary container at 36 % with a hairline outline, in the theme of now.
void tint(Gtk::Widget& box, Glib::RefPtr<Gtk::CssProvider>& provider) {
    const auto& s = design::ThemeRuntime::instance().drawn().scheme;
    if (!provider) {
        // Created and attached once, then just reloaded, so theme changes do not pile up
        // providers. It hangs on this box's own style context, so the "box" rule does not reach
        // the boxes inside it.
        provider = Gtk::CssProvider::create();
        box.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    provider->load_from_data("box { background-color: " + rgba(s.primaryContainer, 0.36) +
                             "; border: 1px solid " + rgba(s.outlineVariant, 1) +
                             "; border-radius: 10px; }");
}

// The tiles' scrolled area. Its natural height is the tiles' height at the width it is given, up
// to `maxHeight`: GTK 3's scrolled window asks its content for the height at the content's own
// natural width, which is wider than a chat column, so the wrapped last line was cut off.
class FittingScroll : public Gtk::ScrolledWindow {
  public:
    explicit FittingScroll(int maxHeight) : maxHeight_(maxHeight) {
        // With no horizontal scrolling the content has to fit the given width, which is what makes
        // its labels wrap.
        set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        set_propagate_natural_height(true);
        set_max_content_height(maxHeight);
    }

  protected:
    void get_preferred_height_for_width_vfunc(int width, int& minimum,
                                              int& natural) const override {
        Gtk::ScrolledWindow::get_preferred_height_for_width_vfunc(width, minimum, natural);
        if (const Gtk::Widget* content = get_child()) {
            int contentMinimum = 0;
            int contentNatural = 0;
            content->get_preferred_height_for_width(width, contentMinimum, contentNatural);
            // Content 150 high gives 150 and content 400 high gives 280 when that is the limit.
            // The outer max keeps the natural height from falling below the minimum, which GTK
            // requires.
            natural = std::max(minimum, std::min(contentNatural, maxHeight_));
        }
    }

  private:
    int maxHeight_;
};

}  // namespace

// The listeners only queue work for later, so the first content is built directly at the end.
AiPendingEditsList::AiPendingEditsList(ProviderContainer& container, AiPendingEditsListPorts ports)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), ports_(std::move(ports)) {
    frame_.set_margin_bottom(8);
    tint(frame_, css_);
    themeChanged_ =
        design::ThemeRuntime::instance().signalChanged().connect([this] { tint(frame_, css_); });
    pack_start(frame_, Gtk::PACK_SHRINK);
    offersWatch_ =
        container_.listen(aiThoughtEditProposalProvider,
                          [this](const std::vector<AiThoughtEditOffer>&) { queueRebuild(); });
    editorsWatch_ =
        container_.listen(aiMountedThoughtEditorsProvider,
                          [this](const std::map<std::int64_t, int>&) { queueRebuild(); });
    rebuild();
}

AiPendingEditsList::~AiPendingEditsList() {
    // The theme's signal outlives the list: a change after it is gone must not reach it.
    themeChanged_.disconnect();
    // A rebuild still waiting for idle would run on a destroyed list. Disposing the tokens' source
    // then tells running apply and undo tasks that the list is gone.
    rebuildIdle_.disconnect();
    alive_.dispose();
}

// Offers whose apply was already requested are left out, so "Apply all" does not ask for them
// twice.
std::vector<std::string> AiPendingEditsList::applicableIds() const {
    std::vector<std::string> out;
    for (const auto& offer : container_.read(aiThoughtEditProposalProvider)) {
        if (!offer.applyRequested)
            out.push_back(offer.id);
    }
    return out;
}

// There is a header only while at least two offers are shown.
std::optional<std::string> AiPendingEditsList::headerText() const {
    if (!header_)
        return std::nullopt;
    return header_->get_text();
}

// Put off to idle because the offers can change from a click on a button that the rebuild removes.
// While one is pending further calls return, so a run of changes costs one rebuild.
void AiPendingEditsList::queueRebuild() {
    if (rebuildIdle_.connected())
        return;
    rebuildIdle_ = Glib::signal_idle().connect([this] {
        rebuild();
        return false;
    });
}

void AiPendingEditsList::rebuild() {
    for (auto* child : frame_.get_children())
        frame_.remove(*child);
    // The old widgets are managed and go with their removal from the frame, so the pointers to
    // them must be cleared too, also on the early return below.
    header_ = nullptr;
    applyAll_ = nullptr;
    tiles_.clear();
    const auto offers = container_.read(aiThoughtEditProposalProvider);
    set_visible(!offers.empty());
    // Keeps a show_all on a parent from revealing an empty list. It must be off again before the
    // show_all at the end, which would otherwise do nothing.
    set_no_show_all(offers.empty());
    if (offers.empty())
        return;
    const auto applicable = applicableIds();
    if (offers.size() >= 2) {
        auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        head->set_margin_start(10);
        head->set_margin_end(4);
        head->pack_start(*Gtk::make_managed<Gtk::Image>("starred-symbolic", Gtk::ICON_SIZE_MENU),
                         Gtk::PACK_SHRINK);
        header_ = line("<b>" + std::to_string(offers.size()) + " changes to review</b>", 1);
        head->pack_start(*header_, Gtk::PACK_EXPAND_WIDGET);
        applyAll_ = compactButton("Apply all");
        applyAll_->set_sensitive(!applicable.empty());
        // The ids are read at the click, not when the button was built, so the press covers the
        // offers as they are then.
        applyAll_->signal_clicked().connect([this] { press(applicableIds()); });
        head->pack_end(*applyAll_, Gtk::PACK_SHRINK);
        frame_.pack_start(*head, Gtk::PACK_SHRINK);
    }
    auto* scroll = Gtk::make_managed<FittingScroll>(280);
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    scroll->add(*list);
    for (std::size_t i = 0; i < offers.size(); ++i) {
        const AiThoughtEditOffer& offer = offers[i];
        if (i > 0) {
            auto* divider = Gtk::make_managed<Gtk::Separator>();
            divider->set_margin_start(10);
            divider->set_margin_end(10);
            list->pack_start(*divider, Gtk::PACK_SHRINK);
        }
        Tile tile;
        tile.id = offer.id;
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        row->set_margin_start(10);
        row->set_margin_end(4);
        row->set_margin_top(6);
        row->set_margin_bottom(6);
        auto* words = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        // Stores the plain text beside the label that shows its markup, so tile.lines follows the
        // order of the labels.
        const auto add = [&](const std::string& plain, const std::string& markup, int lines,
                             bool dim) {
            tile.lines.push_back(plain);
            words->pack_start(*line(markup, lines, dim), Gtk::PACK_SHRINK);
        };
        // The title from the port wins, then the one the offer carries, then a fixed text. Each is
        // trimmed first, so a title of spaces counts as missing.
        std::string title =
            ports_.thoughtTitle ? trimmed(ports_.thoughtTitle(offer.thoughtId).value_or("")) : "";
        if (title.empty())
            title = trimmed(offer.noteTitle);
        if (title.empty())
            title = "Untitled note";
        add(title, escape(title), 1, true);
        if (offer.title) {
            add("New title  " + *offer.title,
                "<small>New title  </small><span weight='600'>" + escape(*offer.title) + "</span>",
                2, false);
        }
        add(offer.summary, escape(offer.summary), 2, false);
        // Only a plain replace shows the struck-out old text; a table replacement shows just the
        // new text below.
        if (offer.operation == AiThoughtEditOperation::replace) {
            const std::string anchor = trimmed(offer.anchor);
            if (!anchor.empty())
                add(anchor, "<s>" + escape(anchor) + "</s>", 2, true);
        }
        if (offer.operation) {
            const std::string text = trimmed(offer.text);
            add(text, escape(text), 4, false);
        }
        row->pack_start(*words, Gtk::PACK_EXPAND_WIDGET);
        tile.apply = compactButton("Apply");
        tile.apply->set_sensitive(!offer.applyRequested);
        // The handlers run long after this function has returned, so they need their own copy of
        // the id; offer refers to a local list.
        const std::string id = offer.id;
        tile.apply->signal_clicked().connect([this, id] { press({id}); });
        tile.drop = Gtk::make_managed<Gtk::Button>();
        tile.drop->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
        tile.drop->set_relief(Gtk::RELIEF_NONE);
        tile.drop->set_valign(Gtk::ALIGN_CENTER);
        tile.drop->set_tooltip_text("Do not make this change");
        tile.drop->signal_clicked().connect(
            [this, id] { container_.notifier(aiThoughtEditProposalProvider)->take(id); });
        // Widgets packed at the end run from the right edge inwards, so the close button is
        // outermost and "Apply" sits to its left.
        row->pack_end(*tile.drop, Gtk::PACK_SHRINK);
        row->pack_end(*tile.apply, Gtk::PACK_SHRINK);
        list->pack_start(*row, Gtk::PACK_SHRINK);
        tiles_.push_back(std::move(tile));
    }
    frame_.pack_start(*scroll, Gtk::PACK_SHRINK);
    show_all();
}

void AiPendingEditsList::press(std::vector<std::string> ids) {
    spawn(applyAll(std::move(ids)), "pending edits apply");
}

// Runs past the click that started it, so it must not rely on the widget after the await.
Task<void> AiPendingEditsList::applyAll(std::vector<std::string> ids) {
    const LifetimeToken alive = alive_.token();
    auto offers = container_.notifier(aiThoughtEditProposalProvider);
    auto editors = container_.notifier(aiMountedThoughtEditorsProvider);
    // A copy of the shared pointer keeps the applier alive for the whole run, even if the list is
    // destroyed meanwhile.
    std::shared_ptr<AiThoughtEditApplier> applier = ports_.applier;
    if (!applier)
        co_return;
    auto applying = applyPendingEdits(std::move(ids), *offers, *editors, *applier);
    const AiApplyAllOutcome outcome = co_await std::move(applying);
    // The saves are done by now either way; without the list only the messages, and with them the
    // undo, are dropped.
    if (!alive)
        co_return;
    for (const AiApplyMessage& message : applyAllMessages(outcome)) {
        if (!ports_.showMessage)
            continue;
        std::function<void()> undo;
        if (message.offersUndo) {
            // Holds copies of the applied rows and the ports, so undoing still works when the list
            // is gone; this is used only behind the token.
            undo = [this, alive, applied = outcome.applied, ports = applier->ports()] {
                // The inner coroutine takes all it needs as parameters, which are copied into its
                // frame. Captures would stay in the temporary lambda and dangle after the first
                // suspension.
                spawn(
                    [](std::vector<AiThoughtEditApplied> rows, AiThoughtEditApplierPorts p,
                       LifetimeToken token, AiPendingEditsList* self) -> Task<void> {
                        auto undoing = undoAppliedEdits(std::move(rows), p);
                        const bool skipped = co_await std::move(undoing);
                        // The token is tested before self is touched. An undo that restored every
                        // note shows no message.
                        if (skipped && token && self->ports_.showMessage)
                            self->ports_.showMessage(kUndoSkippedMessage, true, {}, 4000);
                    }(applied, ports, alive, this),
                    "pending edits undo");
            };
        }
        // A message with an undo stays up for 6000 ms instead of 4000, leaving time to press it.
        ports_.showMessage(message.text, message.isError, std::move(undo),
                           message.offersUndo ? kApplyMessageMillis : 4000);
    }
}

}  // namespace kestrova::ai
