/*
 * Shows one of three stacked forms, picked from the latest inputs, and draws the unread dot by
 * hand. The constructor builds the forms once; setInputs() then replaces the inputs, may start the
 * dot's flare and calls apply(), which writes the labels and switches to the child named by
 * form(). Those names are also the keys the children are added under, so the two must change
 * together.
 */
#include "features/ai/chat/widgets/ai_chat_row_status_mark.h"

#include <cmath>

#include "design/widgets/drawn_view.h"
#include "design/widgets/theme_runtime.h"

namespace kestrova::ai {

// The unread dot: a circle of the reply colours; its flare grows it in after a delay.
class AiChatRowStatusMark::Dot : public design::DrawnView {
  public:
    Dot() {
        set_size_request(8, 8);
        set_valign(Gtk::ALIGN_CENTER);
        addController(flare_);
        flare_.setValue(1);
    }
    // One animation covers both the wait and the growth, with landAt_ as the fraction where the
    // wait ends. A delay of 640 ms gives a total of 1.4 s and a landAt_ of 0.64 / 1.4, about
    // 0.457. Under reduced motion the dot is full size at once.
    void flare(int delayMs) {
        if (design::ThemeRuntime::reducedMotion()) {
            flare_.setValue(1);
            return;
        }
        const double total = (delayMs + 760) / 1000.0;
        landAt_ = total > 0 ? (delayMs / 1000.0) / total : 0;
        flare_.setDuration(total);
        flare_.forward(0.0);
        ensureTicking();
    }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double t = flare_.value();
        const double grown = t <= landAt_ ? 0 : std::min(1.0, (t - landAt_) / (1 - landAt_ + 1e-9));
        // The sine swells the dot on its way: in an 8 px square a grown of 0.5 gives 4 * 0.5 * 1.6
        // = 3.2, and 0.75 already passes the resting radius of 4. At a grown of 1 the sine is
        // zero, so the flare ends at the resting size without a jump.
        const double scale = flare_.isAnimating() ? 1 + 0.6 * std::sin(grown * M_PI) : 1;
        const double w = get_allocated_width();
        const double h = get_allocated_height();
        const double r = std::min(w, h) / 2 * (flare_.isAnimating() ? grown : 1) * scale * 0.999;
        // The colour stops around the circle, as slices.
        static constexpr double kStops[][3] = {{0x5E, 0xA5, 0xE8}, {0xB6, 0x9B, 0xF6},
                                               {0xFF, 0xB4, 0xC8}, {0xFF, 0xD2, 0x8A},
                                               {0x8C, 0xF0, 0xC5}, {0x5E, 0xA5, 0xE8}};
        const int slices = 5;
        for (int i = 0; i < slices; ++i) {
            const double a0 = -M_PI / 2 + 2 * M_PI * i / slices;
            const double a1 = -M_PI / 2 + 2 * M_PI * (i + 1) / slices;
            cr->move_to(w / 2, h / 2);
            cr->arc(w / 2, h / 2, std::max(0.0, r), a0, a1);
            cr->close_path();
            cr->set_source_rgb(kStops[i][0] / 255, kStops[i][1] / 255, kStops[i][2] / 255);
            cr->fill();
        }
        return true;
    }

  private:
    design::AnimationController flare_{0.76};
    double landAt_ = 0;
};

AiChatRowStatusMark::AiChatRowStatusMark(AiChatRowStatusInputs inputs)
    : inputs_(std::move(inputs)), dot_(std::make_unique<Dot>()) {
    get_style_context()->add_class("kv-chat-status-mark");
    set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
    set_transition_duration(180);
    set_interpolate_size(true);
    set_homogeneous(false);
    set_halign(Gtk::ALIGN_END);

    ring_.set_valign(Gtk::ALIGN_CENTER);
    working_.pack_start(ring_, Gtk::PACK_SHRINK);
    working_.pack_start(workingLabel_, Gtk::PACK_SHRINK);
    workingLabel_.get_style_context()->add_class("kv-chat-mark-working");
    unread_.pack_start(*dot_, Gtk::PACK_SHRINK);
    unread_.pack_start(unreadLabel_, Gtk::PACK_SHRINK);
    unreadLabel_.get_style_context()->add_class("kv-chat-mark-unread");
    idleLabel_.get_style_context()->add_class("kv-chat-mark-idle");
    for (Gtk::Widget* child :
         {static_cast<Gtk::Widget*>(&working_), static_cast<Gtk::Widget*>(&unread_),
          static_cast<Gtk::Widget*>(&idleLabel_)}) {
        child->set_halign(Gtk::ALIGN_END);
    }
    add(working_, "working");
    add(unread_, "unread");
    add(idleLabel_, "idle");
    // GTK switches a stack only to a visible child, so the children are shown before apply() picks
    // one.
    show_all_children();
    // The first form shows at once: only later changes fade.
    set_transition_duration(0);
    apply();
    set_transition_duration(180);
}

// Defined here because Dot is complete only in this file, and the unique_ptr needs the full type
// to delete it.
AiChatRowStatusMark::~AiChatRowStatusMark() = default;

std::string AiChatRowStatusMark::form() const {
    return inputs_.working ? "working" : inputs_.unread ? "unread" : "idle";
}

void AiChatRowStatusMark::setInputs(AiChatRowStatusInputs inputs) {
    // Compared before inputs_ is overwritten. landing_ is never cleared, so the dot flares at most
    // once per mark, and a mark built as unread starts without a flare.
    const bool turnedUnread = inputs.unread && !inputs_.unread;
    inputs_ = std::move(inputs);
    if (turnedUnread && !landing_) {
        landing_ = true;
        dot_->flare(inputs_.landingDelayMs);
    }
    set_transition_duration(design::ThemeRuntime::reducedMotion() ? 0 : 180);
    apply();
}

void AiChatRowStatusMark::apply() {
    unreadLabel_.set_text(inputs_.label);
    idleLabel_.set_text(inputs_.label);
    set_visible_child(form());
}

}  // namespace kestrova::ai
