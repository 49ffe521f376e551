/*
 * Shows the chosen chat model as a button with its rating, cost and credits, and opens a popover
 * that lists the models to choose from. setInputs compares the new inputs with the stored ones
 * and, on a difference, stores them and calls rebuild, which renews the row and then the menu. A
 * theme change takes the same path, because colours are written into the widgets when they are
 * made. A click on an entry runs through choose to the caller's callback; the bar does not change
 * its own selection but waits for the next setInputs. The raw pointers to labels and entries are
 * valid only until the next rebuild.
 */
#include "features/ai/chat/widgets/ai_chat_composer_model_bar.h"

#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>

#include <algorithm>
#include <cmath>

#include "design/widgets/theme_runtime.h"
#include "features/ai/chat/services/ai_chat_model_bar_texts.h"
#include "features/ai/chat/widgets/ai_chat_composer_style.h"
#include "features/ai/cloud/widgets/cloud_account_widgets.h"
#include "features/ai/harness/widgets/ai_sensitive_action_dialog.h"

namespace kestrova::ai {

namespace cs = composer_style;

namespace {

// Two lobes and a stem, drawn small enough to sit beside a figure.
Gtk::DrawingArea* brainGlyph(design::Argb colour) {
    auto* glyph = Gtk::make_managed<Gtk::DrawingArea>();
    glyph->set_size_request(12, 12);
    glyph->set_valign(Gtk::ALIGN_CENTER);
    // The colour is fixed at creation, so a new theme needs a new glyph, which the bar's rebuild
    // makes. Each shape is filled on its own: a fill clears the path, and without that Cairo would
    // join one arc to the next by a line.
    glyph->signal_draw().connect([colour](const Cairo::RefPtr<Cairo::Context>& cr) {
        cs::setSource(cr, colour);
        cr->arc(4.2, 5.5, 3.6, 0, 2 * M_PI);
        cr->fill();
        cr->arc(7.8, 5.5, 3.6, 0, 2 * M_PI);
        cr->fill();
        cr->rectangle(5.2, 8, 1.6, 3.5);
        cr->fill();
        return true;
    });
    return glyph;
}

// A field that the bar or its menu shows has to be compared here. If one is left out, setInputs
// takes its change for no change and the old value stays on screen.
bool sameChoice(const AiModelChoice& a, const AiModelChoice& b) {
    return a.id == b.id && a.label == b.label && a.name == b.name && a.sizeLabel == b.sizeLabel &&
           a.usable == b.usable && a.kind == b.kind && a.creditMultiplier == b.creditMultiplier &&
           a.icon == b.icon && a.rating == b.rating && a.disclosure == b.disclosure &&
           a.supportsImages == b.supportsImages;
}

// The four-iterator form of std::equal also gives false for lists of different length, and the
// order counts: the same choices in another order cause a rebuild.
bool sameInputs(const AiChatModelBarInputs& a, const AiChatModelBarInputs& b) {
    return a.selectedId == b.selectedId && a.runsOnDevice == b.runsOnDevice &&
           a.serverLabel == b.serverLabel && a.serverMessage == b.serverMessage &&
           a.verification == b.verification && a.creditsUsed == b.creditsUsed &&
           std::equal(a.choices.begin(), a.choices.end(), b.choices.begin(), b.choices.end(),
                      sameChoice);
}

}  // namespace

AiIntelligenceBadge::AiIntelligenceBadge(const AiModelRating& rating)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 3) {
    const auto tier = rating.harnessTier();
    const design::Argb colour = cs::tierColour(tier);
    // Without a tier the badge is the figure alone, in the colour that tierColour gives for no
    // tier.
    if (tier)
        pack_start(*brainGlyph(colour), Gtk::PACK_SHRINK);
    figure_.set_markup("<span weight='600' font_features='tnum' foreground='" + cs::hex(colour) +
                       "'>" + cs::escape(intelligenceBadgeText(rating)) + "</span>");
    pack_start(figure_, Gtk::PACK_SHRINK);
    set_tooltip_text(intelligenceBadgeTooltip(rating));
    if (auto accessible = get_accessible())
        accessible->set_name(intelligenceBadgeTooltip(rating));
}

// Serves both the bar and the menu rows. The label is managed, so the container it is packed into
// owns it.
Gtk::Label* makeCreditMultiplierLabel(int multiplier) {
    auto* l = Gtk::make_managed<Gtk::Label>();
    l->set_markup("<span weight='600' foreground='" + cs::hex(cs::muted()) + "'>" +
                  cs::escape(creditMultiplierText(multiplier)) + "</span>");
    l->set_tooltip_text(creditMultiplierTooltip(multiplier));
    if (auto accessible = l->get_accessible())
        accessible->set_name(creditMultiplierTooltip(multiplier));
    return l;
}

AiChatModelBar::AiChatModelBar(std::function<void(const std::string&)> onSelected)
    : onSelected_(std::move(onSelected)) {
    set_relief(Gtk::RELIEF_NONE);
    set_tooltip_text(kModelBarTooltip);
    set_halign(Gtk::ALIGN_START);
    title_.set_ellipsize(Pango::ELLIPSIZE_END);
    title_.set_max_width_chars(28);
    // The title, row and menu box are members that last as long as the bar; the widgets after the
    // title are made anew by each rebuild.
    row_.pack_start(title_, Gtk::PACK_SHRINK);
    add(row_);
    menuBox_.set_size_request(260, -1);
    menuBox_.set_margin_top(4);
    menuBox_.set_margin_bottom(4);
    menu_.add(menuBox_);
    menu_.set_relative_to(*this);
    set_popover(menu_);
    rebuild();
    // The badges' tier colours are the theme's.
    themeChanged_ = design::ThemeRuntime::instance().signalChanged().connect([this] { rebuild(); });
}

void AiChatModelBar::setInputs(AiChatModelBarInputs inputs) {
    // The composer refreshes on every change of its conversation (each streamed piece too): the
    // bar and its open menu are rebuilt only when something they show changed.
    if (built_ && sameInputs(inputs, inputs_))
        return;
    // Stored before the rebuild, which reads only inputs_.
    inputs_ = std::move(inputs);
    built_ = true;
    rebuild();
}

std::optional<std::string> AiChatModelBar::creditsText() const {
    // A null pointer means the label is not shown now, which is different from a label with empty
    // text.
    if (!credits_)
        return std::nullopt;
    return credits_->get_text();
}

std::optional<std::string> AiChatModelBar::multiplierText() const {
    if (!multiplier_)
        return std::nullopt;
    return multiplier_->get_text();
}

std::vector<std::pair<std::string, bool>> AiChatModelBar::menuEntries() const {
    std::vector<std::pair<std::string, bool>> out;
    // The flag is the button's own sensitivity, set from the choice's usable value, and the order
    // is that of the menu.
    for (const auto& [id, button] : entries_)
        out.emplace_back(id, button->get_sensitive());
    return out;
}

// Null for an id the menu does not list. The pointer must not be kept across a rebuild, which
// destroys the button.
Gtk::Button* AiChatModelBar::entryButton(const std::string& id) const {
    for (const auto& [entryId, button] : entries_) {
        if (entryId == id)
            return button;
    }
    return nullptr;
}

void AiChatModelBar::choose(const std::string& id) {
    // A copy: the entry that holds `id` may be rebuilt by what the choice sets off.
    const std::string chosen = id;
    for (const auto& [entryId, button] : entries_) {
        // An entry that is not usable is passed over: the menu stays open and nothing is reported.
        if (entryId == chosen && button->get_sensitive()) {
            // The menu closes before the callback, which may lead to setInputs and so replace the
            // menu's contents.
            menu_.popdown();
            if (onSelected_)
                onSelected_(chosen);
            // Leaves the loop at once, because a rebuild during the callback clears entries_ and
            // makes its iterators invalid.
            return;
        }
    }
}

void AiChatModelBar::rebuild() {
    // Managed children die when the row lets them go.
    for (Gtk::Widget* w : extras_)
        row_.remove(*w);
    extras_.clear();
    // These pointed at widgets that were just removed, and the text getters test them for null.
    badge_ = nullptr;
    multiplier_ = nullptr;
    credits_ = nullptr;
    // A set server keeps the bar: its menu says why the server lists nothing.
    const bool empty = inputs_.choices.empty() && !inputs_.serverLabel;
    set_visible(!empty);
    // Keeps a show_all() on a parent from bringing the empty bar back.
    set_no_show_all(empty);
    if (empty)
        return;
    // Shown here too: a bar first shown without choices kept its row out of show_all().
    row_.show();
    title_.show();
    // Can be null when no choice matches. The title is still set then, but the rating, the
    // multiplier and the verification badge are left out.
    const AiModelChoice* selected = selectedModelChoice(inputs_.choices, inputs_.selectedId);
    title_.set_markup("<span weight='600'>" +
                      cs::escape(modelBarTitle(selected, inputs_.runsOnDevice)) + "</span>");
    // Records each widget so the next rebuild can remove it, and shows it, since a widget added to
    // a visible row starts hidden. The order of the calls is the order from left to right.
    const auto keep = [this](Gtk::Widget* w) {
        extras_.push_back(w);
        row_.pack_start(*w, Gtk::PACK_SHRINK);
        w->show_all();
    };
    if (selected) {
        auto* badge = Gtk::make_managed<AiIntelligenceBadge>(selected->rating);
        badge_ = badge;
        keep(badge);
        if (selected->creditMultiplier) {
            auto* m = makeCreditMultiplierLabel(*selected->creditMultiplier);
            multiplier_ = m;
            keep(m);
        }
    }
    if (const auto credits = creditsUsedText(inputs_.creditsUsed)) {
        auto* c = Gtk::make_managed<Gtk::Label>(*credits);
        c->get_style_context()->add_class("dim-label");
        c->set_tooltip_text(kCreditsUsedTooltip);
        credits_ = c;
        keep(c);
    }
    // Verification is shown just for a selected model that does not run on this device.
    if (inputs_.verification && selected && !inputs_.runsOnDevice) {
        keep(Gtk::make_managed<CloudVerificationBadge>(*inputs_.verification, cs::dark(),
                                                       cs::muted()));
    }
    // The arrow is renewed with the other extras so that it stays last; a permanent one would end
    // up to the left of widgets packed later.
    keep(Gtk::make_managed<Gtk::Image>("pan-down-symbolic", Gtk::ICON_SIZE_MENU));
    rebuildMenu();
}

std::optional<std::string> AiChatModelBar::serverLabelText() const {
    if (!serverLabel_)
        return std::nullopt;
    return serverLabel_->get_text();
}

std::optional<std::string> AiChatModelBar::serverMessageText() const {
    if (!serverMessage_)
        return std::nullopt;
    return serverMessage_->get_text();
}

// Needs a set serverLabel, which showServer checks. The lines go to the current end of the menu,
// so the moment of the call decides their place.
void AiChatModelBar::addServerLine() {
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    header->set_margin_start(10);
    header->set_margin_end(4);
    header->set_margin_top(6);
    auto* label = cs::markupLabel("<span size='small' weight='600'>" +
                                  cs::escape(*inputs_.serverLabel) + "</span>");
    // Shortened in the middle so that both the start and the end of a long label stay readable.
    label->set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
    label->set_max_width_chars(30);
    label->set_halign(Gtk::ALIGN_START);
    serverLabel_ = label;
    header->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    auto* refresh = Gtk::make_managed<Gtk::Button>();
    refresh->set_image_from_icon_name("view-refresh-symbolic", Gtk::ICON_SIZE_MENU);
    refresh->set_relief(Gtk::RELIEF_NONE);
    refresh->set_tooltip_text("Refresh");
    if (auto accessible = refresh->get_accessible())
        accessible->set_name("Refresh");
    // Without a refresh function the button is shown but greyed. This is decided when the menu is
    // built, while the click reads the function anew.
    refresh->set_sensitive(static_cast<bool>(refreshServer_));
    refresh->signal_clicked().connect([this] {
        if (refreshServer_)
            refreshServer_();
    });
    serverRefresh_ = refresh;
    header->pack_start(*refresh, Gtk::PACK_SHRINK);
    menuBox_.pack_start(*header, Gtk::PACK_SHRINK);
    if (inputs_.serverMessage) {
        auto* message = Gtk::make_managed<Gtk::Label>(*inputs_.serverMessage);
        message->set_line_wrap(true);
        message->set_max_width_chars(34);
        message->set_xalign(0);
        message->set_margin_start(10);
        message->set_margin_end(10);
        message->set_margin_bottom(6);
        message->get_style_context()->add_class("dim-label");
        serverMessage_ = message;
        menuBox_.pack_start(*message, Gtk::PACK_SHRINK);
    }
}

void AiChatModelBar::rebuildMenu() {
    // get_children() returns its own list, so removing children during the loop is harmless to it.
    for (auto* child : menuBox_.get_children())
        menuBox_.remove(*child);
    entries_.clear();
    serverLabel_ = nullptr;
    serverMessage_ = nullptr;
    serverRefresh_ = nullptr;
    bool serverShown = false;
    // Adds the server's line at most once, before the first entry that is not on this device.
    // Entries of kinds device, server, cloud give: device, server line, server, cloud.
    const auto showServer = [&] {
        if (serverShown || !inputs_.serverLabel)
            return;
        serverShown = true;
        addServerLine();
    };
    for (const AiModelChoice& choice : modelMenuEntries(inputs_.choices)) {
        if (choice.kind != AiModelChoiceKind::onDevice)
            showServer();
        const bool isSelected = choice.id == inputs_.selectedId;
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_size_request(-1, 48);
        button->set_sensitive(choice.usable);
        button->set_tooltip_text(disclosureText(choice.disclosure));
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* words = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        words->set_valign(Gtk::ALIGN_CENTER);
        auto* name = cs::markupLabel("<span weight='" + std::string(isSelected ? "600" : "400") +
                                     "'>" + cs::escape(choice.name) + "</span>");
        name->set_ellipsize(Pango::ELLIPSIZE_END);
        name->set_max_width_chars(30);
        // Where the chat goes: a lock for this device, a server, a cloud.
        auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        heading->pack_start(*name, Gtk::PACK_SHRINK);
        auto* markers = Gtk::make_managed<AiDisclosureMarkers>(choice.disclosure);
        markers->set_name("ai-model-disclosure");
        markers->set_valign(Gtk::ALIGN_CENTER);
        heading->pack_start(*markers, Gtk::PACK_SHRINK);
        words->pack_start(*heading, Gtk::PACK_SHRINK);
        // Cloud entries get no line about their input; another kind with supportsImages false
        // reads "Text only".
        if (choice.kind != AiModelChoiceKind::cloud) {
            auto* input = cs::markupLabel(
                "<small>" + std::string(choice.supportsImages ? "Text and images" : "Text only") +
                "</small>");
            input->get_style_context()->add_class("dim-label");
            words->pack_start(*input, Gtk::PACK_SHRINK);
        }
        line->pack_start(*words, Gtk::PACK_EXPAND_WIDGET);
        if (choice.creditMultiplier)
            line->pack_start(*makeCreditMultiplierLabel(*choice.creditMultiplier),
                             Gtk::PACK_SHRINK);
        line->pack_start(*Gtk::make_managed<AiIntelligenceBadge>(choice.rating), Gtk::PACK_SHRINK);
        if (isSelected) {
            auto* check =
                Gtk::make_managed<Gtk::Image>("object-select-symbolic", Gtk::ICON_SIZE_MENU);
            check->set_size_request(18, -1);
            line->pack_start(*check, Gtk::PACK_SHRINK);
        } else {
            // An empty slot as wide as the check mark keeps the ratings of all rows in one column.
            auto* slot = Gtk::make_managed<Gtk::Box>();
            slot->set_size_request(18, -1);
            line->pack_start(*slot, Gtk::PACK_SHRINK);
        }
        button->add(*line);
        // The click handler needs its own copy, as the loop's reference is gone by then.
        const std::string id = choice.id;
        button->signal_clicked().connect([this, id] { choose(id); });
        menuBox_.pack_start(*button, Gtk::PACK_SHRINK);
        entries_.emplace_back(id, button);
    }
    // Covers a menu with nothing but on-device entries, or none at all: the server's line and
    // message then come at the end.
    showServer();
    // Shows the new rows inside the popover without opening it.
    menuBox_.show_all();
}

}  // namespace kestrova::ai
