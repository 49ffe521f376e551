/*
 * Shows one skill with its origin, text and support files, and lets the user delete it or, for a
 * changed built-in one, reset it. The constructor builds all widgets once and nothing is redrawn
 * later. A press on the button runs through pressRemove() into remove(), which asks, deletes and
 * then closes the view through onClosed_ with true. The back or close button uses the same
 * callback with false, so the owner can tell whether its list is out of date.
 */
#include <gtkmm/button.h>
#include <gtkmm/expander.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>

#include "design/theme/type_scale.h"
#include "features/ai/harness/ui/ai_skills_and_memory_view.h"

namespace kestrova::ai {
namespace {

// Selectable monospace text with roomy lines, for SKILL.md and support files.
Gtk::Label* codeText(const std::string& text) {
    auto* l = Gtk::make_managed<Gtk::Label>();
    std::string markup = "<span font_family=\"";
    markup.append(design::kMonospaceFontFamily);
    markup.append("\" line_height=\"1.45\">");
    // The text is parsed as markup, so it must be escaped: a bare "<" in a skill file would be
    // read as the start of a tag and the label would not get its text.
    markup.append(Glib::Markup::escape_text(text).raw());
    markup.append("</span>");
    l->set_markup(markup);
    l->set_xalign(0);
    l->set_line_wrap(true);
    // Breaks inside a word when it has to, so a long path does not force the view wider.
    l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    l->set_selectable(true);
    l->set_margin_start(12);
    l->set_margin_end(12);
    l->set_margin_top(12);
    l->set_margin_bottom(12);
    return l;
}

}  // namespace

// The frame's title reads skill_.name, not the parameter, which has been moved from by then. This
// relies on skill_ being declared before frame_.
AiSkillDetailView::AiSkillDetailView(AiSkill skill, AiSkillOrigin origin, SensitiveSide side,
                                     bool asPage, AiSkillsAndMemoryViewPorts ports,
                                     std::function<void(bool)> onClosed)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      skill_(std::move(skill)),
      origin_(origin),
      side_(side),
      ports_(std::move(ports)),
      onClosed_(std::move(onClosed)),
      frame_(skill_.name, asPage, [this] {
          // A copy: closing may destroy this view while the callback runs.
          if (auto closed = onClosed_)
              closed(false);
      }) {
    pack_start(frame_, Gtk::PACK_EXPAND_WIDGET);
    Gtk::Box& box = frame_.content();
    box.set_spacing(12);
    auto* originLabel = Gtk::make_managed<Gtk::Label>(std::string(skillOriginLabel(origin_)));
    originLabel->set_xalign(0);
    box.pack_start(*originLabel, Gtk::PACK_SHRINK);
    if (origin_ != AiSkillOrigin::builtIn) {
        const bool reset = origin_ == AiSkillOrigin::changedBuiltIn;
        auto* button = Gtk::make_managed<Gtk::Button>(reset ? "Reset to built-in" : "Delete skill");
        button->set_image_from_icon_name(reset ? "edit-undo-symbolic" : "user-trash-symbolic");
        button->set_always_show_image(true);
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_halign(Gtk::ALIGN_START);
        button->signal_clicked().connect([this] { pressRemove(); });
        box.pack_start(*button, Gtk::PACK_SHRINK);
    }
    auto* text = Gtk::make_managed<Gtk::Frame>();
    text->get_style_context()->add_class("kestrova-group");
    text->add(*codeText(skill_.content));
    box.pack_start(*text, Gtk::PACK_SHRINK);
    for (const auto& [path, fileText] : skill_.files) {  // sorted by path
        auto* tile = Gtk::make_managed<Gtk::Expander>(path);
        tile->add(*codeText(fileText));
        box.pack_start(*tile, Gtk::PACK_SHRINK);
    }
    show_all();
}

void AiSkillDetailView::pressRemove() {
    // The token lets the detached task notice after each wait that this view is gone.
    spawn(remove(guard_.token()), "skill deletion");
}

Task<void> AiSkillDetailView::remove(LifetimeToken alive) {
    // With the origin changedBuiltIn and a skill named "tidy", the dialog asks "Reset tidy?" and
    // its button says "Reset"; with other origins it asks "Delete tidy?".
    const bool reset = origin_ == AiSkillOrigin::changedBuiltIn;
    AiConfirmRequest request;
    request.title = (reset ? "Reset " : "Delete ") + skill_.name + "?";
    request.message = reset ? "What the AI added is deleted. The built-in steps stay. This cannot "
                              "be undone."
                            : "The AI stops following this skill. This cannot be undone.";
    request.confirmLabel = reset ? "Reset" : "Delete";
    auto pending1 = ports_.confirm(request);
    const bool confirmed = co_await std::move(pending1);
    // The view may have been destroyed while the dialog was open, so no member is read before this
    // check.
    if (!confirmed || !alive) {
        co_return;
    }
    auto pending2 = deleteSkillOnSide(ports_.source, side_, skill_.name);
    const bool ok = co_await std::move(pending2);
    if (!alive) {
        co_return;
    }
    // On failure the view stays open, so the user can press the button again.
    if (!ok) {
        if (ports_.notify) {
            ports_.notify(reset ? "Could not reset the skill. What the AI added is still saved."
                                : "Could not delete the skill. It is still saved.",
                          true);
        }
        co_return;
    }
    if (auto closed = onClosed_) {
        closed(true);  // may destroy this view: nothing of it is used after
    }
}

}  // namespace kestrova::ai
