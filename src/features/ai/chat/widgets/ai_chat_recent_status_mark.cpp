/*
 * Builds one stack with three pages and switches between them by name. The constructor adds the
 * pages and starts on the idle one; update() writes the label into both pages that can show it and
 * then picks the page. The chosen name is kept in form_, which text() reads to return the matching
 * label.
 */
#include "features/ai/chat/widgets/ai_chat_recent_status_mark.h"

#include <numbers>
#include <string_view>

#include "design/prism/prism_tokens.h"
#include "design/widgets/cairo_effects.h"

namespace kestrova::ai {

AiRecentChatReplyDot::AiRecentChatReplyDot() {
    set_size_request(8, 8);
    set_valign(Gtk::ALIGN_CENTER);
}

bool AiRecentChatReplyDot::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double r = 4;
    // The first and last stops share one colour, so the full turn closes without a seam.
    const design::Gradient stops{{0, 0xFF5EA5E8},    {0.22, 0xFFB69BF6}, {0.42, 0xFFFFB4C8},
                                 {0.58, 0xFFFFD28A}, {0.76, 0xFF8CF0C5}, {1, 0xFF5EA5E8}};
    cr->arc(r, r, r, 0, 2 * std::numbers::pi);
    cr->clip();
    cr->set_source(design::cairo::sweepGradient(r, r, r, stops, -std::numbers::pi / 2, 0));
    cr->paint();
    return true;
}

AiRecentChatStatusMark::AiRecentChatStatusMark() {
    get_style_context()->add_class("kv-ai-chat-status");
    set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
    set_transition_duration(180);
    set_interpolate_size(true);
    set_hhomogeneous(false);
    set_halign(Gtk::ALIGN_END);
    ring_.set_valign(Gtk::ALIGN_CENTER);
    workingText_.get_style_context()->add_class("kv-ai-chat-status-working");
    unreadText_.get_style_context()->add_class("kv-ai-chat-status-unread");
    for (Gtk::Box* box : {&working_, &unread_}) {
        box->set_halign(Gtk::ALIGN_END);
    }
    idleText_.set_halign(Gtk::ALIGN_END);
    working_.pack_start(ring_, Gtk::PACK_SHRINK);
    working_.pack_start(workingText_, Gtk::PACK_SHRINK);
    unread_.pack_start(dot_, Gtk::PACK_SHRINK);
    unread_.pack_start(unreadText_, Gtk::PACK_SHRINK);
    add(working_, "working");
    add(unread_, "unread");
    add(idleText_, "idle");
    // A stack can only switch to a child that is itself visible, so the pages are shown before one
    // is chosen.
    show_all_children();
    set_visible_child("idle");
}

void AiRecentChatStatusMark::update(const std::string& label, bool working, bool unread) {
    unreadText_.set_text(label);
    idleText_.set_text(label);
    // Working wins over unread: with both true the ring shows.
    form_ = working ? "working" : unread ? "unread" : "idle";
    // Against the end edge, so the mark grows and shrinks toward the title.
    set_visible_child(form_);
}

const Gtk::Label& AiRecentChatStatusMark::text() const {
    // Compared by content, since == on two char pointers would compare addresses.
    if (std::string_view(form_) == "working") {
        return workingText_;
    }
    return std::string_view(form_) == "unread" ? unreadText_ : idleText_;
}

}  // namespace kestrova::ai
