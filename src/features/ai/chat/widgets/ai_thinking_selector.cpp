/*
 * A pill button that shows the current thinking level and opens a popover where another can be
 * picked. Two levels are kept apart: level_ is the one given from outside and drives the pill's
 * text, while menuValue_ is the one marked in the panel. A pick moves menuValue_ and is reported
 * through onChanged_; the pill itself changes once setInputs brings the new level back. The panel
 * is built afresh at each opening, from the options held at that moment.
 */
#include "features/ai/chat/widgets/ai_thinking_selector.h"

#include "features/ai/chat/logic/ai_thinking_selector_text.h"

namespace kestrova::ai {

AiThinkingSelector::AiThinkingSelector(AiThinkingOptions options, AiThinkingLevel level,
                                       bool enabled, std::function<void(AiThinkingLevel)> onChanged,
                                       AiThinkingSliderFactory slider)
    : options_(std::move(options)),
      level_(level),
      menuValue_(level),
      enabled_(enabled),
      onChanged_(std::move(onChanged)),
      slider_(std::move(slider)) {
    set_relief(Gtk::RELIEF_NONE);
    get_style_context()->add_class("kv-chat-thinking-pill");
    icon_.set_from_icon_name("applications-science-symbolic", Gtk::ICON_SIZE_MENU);
    icon_.set_pixel_size(14);
    label_.get_style_context()->add_class("kv-chat-pill-label");
    figure_.get_style_context()->add_class("kv-chat-pill-figure");
    figure_.get_style_context()->add_class("numeric");
    expand_.set_from_icon_name("pan-down-symbolic", Gtk::ICON_SIZE_MENU);
    expand_.set_pixel_size(12);
    row_.pack_start(icon_, Gtk::PACK_SHRINK);
    row_.pack_start(label_, Gtk::PACK_SHRINK);
    row_.pack_start(figure_, Gtk::PACK_SHRINK);
    row_.pack_start(expand_, Gtk::PACK_SHRINK);
    add(row_);
    show_all_children();
    panel_.set_size_request(272, -1);
    panel_.set_margin_start(8);
    panel_.set_margin_end(8);
    panel_.set_margin_top(8);
    panel_.set_margin_bottom(8);
    // Attached after construction, as the app's other popovers are: one built with the button as
    // its argument was released twice when the app's window went (a freed object touched at quit).
    popover_.set_relative_to(*this);
    popover_.add(panel_);
    signal_clicked().connect([this] { tapped(); });
    // Also covers a popover closed by a click outside or Escape; otherwise the next tap would
    // count as a closing one.
    popover_.signal_closed().connect([this] { menuOpen_ = false; });
    refresh();
}

void AiThinkingSelector::setInputs(AiThinkingOptions options, AiThinkingLevel level, bool enabled) {
    // Compared before level_ is overwritten. Inputs repeating the old level leave a fresh pick
    // marked: with level_ at A and B just picked, another setInputs with A keeps B marked, while
    // one with C marks C.
    const bool levelChanged = level != level_;
    options_ = std::move(options);
    level_ = level;
    enabled_ = enabled;
    if (levelChanged) {
        menuValue_ = level;
    }
    refresh();
    markChosen();
}

// The mark moves before the callback runs, so a callback that leads straight back into setInputs
// finds menuValue_ up to date. Picking the level already marked is still reported.
void AiThinkingSelector::select(AiThinkingLevel level) {
    if (level != menuValue_) {
        menuValue_ = level;
        markChosen();
    }
    if (onChanged_) {
        onChanged_(level);
    }
}

void AiThinkingSelector::tapped() {
    if (!enabled_) {
        return;
    }
    if (menuOpen_) {
        menuOpen_ = false;
        popover_.popdown();
        return;
    }
    // An earlier pick that never came back as an input level is dropped here, so the panel opens
    // on the level the pill shows.
    menuValue_ = level_;
    buildPanel();
    menuOpen_ = true;
    popover_.popup();
}

void AiThinkingSelector::refresh() {
    const AiThinkingSelectorText text = thinkingSelectorText(options_, level_);
    // The label is set as markup, so the text is escaped: a plain "&" or "<" in it would otherwise
    // break the parsing.
    label_.set_markup("<b>" + Glib::Markup::escape_text(text.label) + "</b>");
    figure_.set_text(text.figure);
    set_tooltip_text(text.tooltip);
    get_accessible()->set_name(text.accessibleName);
    set_sensitive(enabled_);
    const auto style = get_style_context();
    if (enabled_) {
        style->remove_class("kv-chat-pill-disabled");
    } else {
        style->add_class("kv-chat-pill-disabled");
    }
}

void AiThinkingSelector::markChosen() {
    // In place: a level button may be the one whose click runs this.
    for (std::size_t i = 0; i < levelButtons_.size() && i < options_.options.size(); ++i) {
        levelButtons_[i]->set_relief(options_.options[i].level == menuValue_ ? Gtk::RELIEF_NORMAL
                                                                             : Gtk::RELIEF_NONE);
        levelButtons_[i]->set_sensitive(enabled_);
    }
}

// sliderWidget_ and levelButtons_ own what the panel shows, so the children are taken out of
// panel_ before their owners let go of them. A missing slider factory, or one that returns null,
// leads to the level buttons.
void AiThinkingSelector::buildPanel() {
    for (Gtk::Widget* child : panel_.get_children()) {
        panel_.remove(*child);
    }
    sliderWidget_.reset();
    levelButtons_.clear();
    const auto choose = [this](AiThinkingLevel level) { select(level); };
    if (slider_) {
        sliderWidget_ = slider_(options_, menuValue_, enabled_, choose);
    }
    if (sliderWidget_) {
        panel_.pack_start(*sliderWidget_, Gtk::PACK_SHRINK);
    } else {
        for (const AiThinkingOption& option : options_.options) {
            const AiThinkingSelectorText text = thinkingSelectorText(options_, option.level);
            auto button = std::make_unique<Gtk::Button>(text.label + "  " + text.figure);
            button->set_relief(option.level == menuValue_ ? Gtk::RELIEF_NORMAL : Gtk::RELIEF_NONE);
            button->set_sensitive(enabled_);
            // Copied for the click handler, as option refers into options_, which setInputs can
            // replace while the button lives.
            const AiThinkingLevel level = option.level;
            button->signal_clicked().connect([choose, level] { choose(level); });
            panel_.pack_start(*button, Gtk::PACK_SHRINK);
            levelButtons_.push_back(std::move(button));
        }
    }
    panel_.show_all();
}

}  // namespace kestrova::ai
