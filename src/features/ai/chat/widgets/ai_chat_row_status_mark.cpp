#include "features/ai/chat/widgets/ai_chat_row_status_mark.h"

#include <numbers>

#include "design/prism/prism_tokens.h"
#include "design/widgets/cairo_effects.h"

namespace kestrova::ai {

AiChatReplyDot::AiChatReplyDot() {
    set_size_request(8, 8);
    set_valign(Gtk::ALIGN_CENTER);
}

bool AiChatReplyDot::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double r = 4;
    const design::Gradient stops{{0, 0xFF5EA5E8},    {0.22, 0xFFB69BF6}, {0.42, 0xFFFFB4C8},
                                 {0.58, 0xFFFFD28A}, {0.76, 0xFF8CF0C5}, {1, 0xFF5EA5E8}};
    cr->arc(r, r, r, 0, 2 * std::numbers::pi);
    cr->clip();
    cr->set_source(design::cairo::sweepGradient(r, r, r, stops, -std::numbers::pi / 2, 0));
    cr->paint();
    return true;
}

AiChatRowStatusMark::AiChatRowStatusMark() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
    get_style_context()->add_class("kv-ai-chat-status");
    ring_.set_valign(Gtk::ALIGN_CENTER);
    pack_start(ring_, Gtk::PACK_SHRINK);
    pack_start(dot_, Gtk::PACK_SHRINK);
    pack_start(label_, Gtk::PACK_SHRINK);
    set_halign(Gtk::ALIGN_END);
    ring_.set_no_show_all(true);
    dot_.set_no_show_all(true);
}

void AiChatRowStatusMark::update(const std::string& label, bool working, bool unread) {
    auto style = label_.get_style_context();
    style->remove_class("kv-ai-chat-status-working");
    style->remove_class("kv-ai-chat-status-unread");
    if (working) {
        form_ = "working";
        label_.set_text("Working");
        style->add_class("kv-ai-chat-status-working");
        ring_.show();
        dot_.hide();
        set_spacing(6);
    } else if (unread) {
        form_ = "unread";
        label_.set_text(label);
        style->add_class("kv-ai-chat-status-unread");
        ring_.hide();
        dot_.show();
        set_spacing(7);
    } else {
        form_ = "idle";
        label_.set_text(label);
        ring_.hide();
        dot_.hide();
        set_spacing(0);
    }
}

}  // namespace kestrova::ai
