/*
 * Loads the memory entries and skills and draws them as one scrolling column, which is rebuilt
 * from contents_ after each load that ends while the view lives. Deleting an entry, a removal
 * reported by the detail view and a change of access to sensitive notes all lead back to load(),
 * so the rows are not patched one by one. The work runs in detached tasks that carry a token from
 * guard_ and test it after each wait, before they touch the view.
 */
#include "features/ai/harness/ui/ai_skills_and_memory_view.h"

#include <gtkmm/button.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>

namespace kestrova::ai {
namespace {

void clear(Gtk::Box& box) {
    // get_children() returns its own list, so destroying a child does not disturb the loop.
    for (Gtk::Widget* child : box.get_children()) {
        gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    }
}

// The text is set as plain text, not markup, so callers pass it unescaped.
Gtk::Label* label(const std::string& text, bool wrap = true) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(wrap);
    return l;
}

// A rounded surface around rows.
Gtk::Box* group(Gtk::Box& parent) {
    // The frame goes into the parent, but the inner box is returned: callers add their rows there
    // and never handle the frame.
    auto* frame = Gtk::make_managed<Gtk::Frame>();
    frame->get_style_context()->add_class("kestrova-group");
    auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    rows->set_margin_start(10);
    rows->set_margin_end(4);
    rows->set_margin_top(6);
    rows->set_margin_bottom(6);
    frame->set_margin_top(8);
    frame->add(*rows);
    parent.pack_start(*frame, Gtk::PACK_SHRINK);
    return rows;
}

void sectionHeader(Gtk::Box& parent, const std::string& title,
                   const std::optional<std::string>& note) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* heading = Gtk::make_managed<Gtk::Label>();
    // Only the bold tags are markup. The title is escaped so that its own characters cannot be
    // read as tags.
    heading->set_markup("<b>" + Glib::Markup::escape_text(title) + "</b>");
    heading->set_xalign(0);
    row->pack_start(*heading, Gtk::PACK_EXPAND_WIDGET);
    if (note) {
        auto* quiet = label(*note, false);
        quiet->get_style_context()->add_class("dim-label");
        row->pack_end(*quiet, Gtk::PACK_SHRINK);
    }
    row->set_margin_top(28);
    parent.pack_start(*row, Gtk::PACK_SHRINK);
}

}  // namespace

AiSkillsAndMemoryView::AiSkillsAndMemoryView(bool asPage, AiSkillsAndMemoryViewPorts ports,
                                             std::function<void()> onClose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      ports_(std::move(ports)),
      frame_("Skills and memory", asPage, std::move(onClose)) {
    pack_start(frame_, Gtk::PACK_EXPAND_WIDGET);
    // Draws the spinner first, since contents_ is still empty and failed_ is false. The load
    // started next replaces it.
    rebuild();
    reload();
    // The watch lasts as long as the handle in sensitiveWatch_. The callback tests the token
    // before it uses the view, and guard_, being the last member, is the first to be destroyed.
    if (ports_.watchSensitive) {
        sensitiveWatch_ = ports_.watchSensitive([alive = guard_.token(), this] {
            if (alive.isAlive()) {
                reload();
            }
        });
    }
}

void AiSkillsAndMemoryView::reload() {
    spawn(load(guard_.token()), "skills and memory load");
}

// Nothing is redrawn until the load ends, so what was on screen stays there meanwhile. The token
// is passed by value and so lives in the coroutine itself, where it can still be read once the
// view is gone.
Task<void> AiSkillsAndMemoryView::load(LifetimeToken alive) {
    loading_ = true;
    std::optional<AiSkillsAndMemoryContents> loaded;
    // An exception leaves loaded empty, and that alone marks the failure below.
    try {
        auto pending1 = loadSkillsAndMemory(ports_.source);
        loaded = co_await std::move(pending1);
    } catch (const std::exception&) {
    }
    if (!alive) {
        co_return;
    }
    loading_ = false;
    failed_ = !loaded;
    // contents_ is replaced only by a successful load, so the error text and "Try again" appear
    // only while no load has succeeded yet.
    if (loaded) {
        contents_ = std::move(loaded);
    }
    rebuild();
}

void AiSkillsAndMemoryView::rebuild() {
    Gtk::Box& box = frame_.content();
    clear(box);
    // Without contents there are two cases: the last load failed, or the first one is still
    // running.
    if (!contents_) {
        if (failed_) {
            box.pack_start(*label("Could not load skills and memory."), Gtk::PACK_SHRINK);
            auto* retry = Gtk::make_managed<Gtk::Button>("Try again");
            retry->set_relief(Gtk::RELIEF_NONE);
            retry->signal_clicked().connect([this] { reload(); });
            box.pack_start(*retry, Gtk::PACK_SHRINK);
        } else {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->set_size_request(32, 32);
            spinner->start();
            box.pack_start(*spinner, Gtk::PACK_SHRINK);
        }
        box.show_all();
        return;
    }
    const auto& c = *contents_;
    box.pack_start(*label("What the AI has written down to do better next time. With cloud sync "
                          "on, it is encrypted and synced to your other devices like your notes."),
                   Gtk::PACK_SHRINK);
    addMemorySection("About you", "Who you are and how you like to be answered.",
                     AiMemoryTarget::user, c.user);
    addMemorySection("What it has learned", "How to work with your notes and folders.",
                     AiMemoryTarget::memory, c.memory);
    // An absent list hides the section altogether, while a present but empty one shows it with
    // "Nothing remembered yet."
    if (c.sensitive) {
        addMemorySection("Sensitive memory",
                         "What it learned in chats that read sensitive notes. Listed only while "
                         "sensitive notes are shown.",
                         AiMemoryTarget::sensitive, *c.sensitive);
    }
    sectionHeader(box, "Skills", std::nullopt);
    box.pack_start(*label("A skill is a written procedure the AI follows. Start a message with "
                          "/name to use one directly."),
                   Gtk::PACK_SHRINK);
    // These pointers lead into contents_ and hold only during this rebuild, as the next load
    // replaces it. The click handlers in addSkillRows() therefore take copies.
    std::vector<const AiSkill*> written;
    std::vector<const AiSkill*> builtIn;
    for (const auto& skill : c.skills) {
        (skill.builtIn ? builtIn : written).push_back(&skill);
    }
    // The group of written skills is shown even when empty, with a line saying so; the "Built in"
    // part is left out when it has no skills. Two written skills and no built-in one give a single
    // group of two rows.
    if (written.empty()) {
        group(box)->pack_start(*label("The AI has not written any skills yet."), Gtk::PACK_SHRINK);
    } else {
        addSkillRows(written);
    }
    if (!builtIn.empty()) {
        box.pack_start(*label("Built in"), Gtk::PACK_SHRINK);
        addSkillRows(builtIn);
    }
    box.show_all();
}

void AiSkillsAndMemoryView::addMemorySection(const std::string& title,
                                             const std::string& description, AiMemoryTarget target,
                                             const std::vector<std::string>& entries) {
    Gtk::Box& box = frame_.content();
    // The header leaves out the quiet text on the right when there is no note for this target.
    sectionHeader(box, title, memorySectionNote(target, entries));
    box.pack_start(*label(description), Gtk::PACK_SHRINK);
    Gtk::Box* rows = group(box);
    if (entries.empty()) {
        rows->pack_start(*label("Nothing remembered yet."), Gtk::PACK_SHRINK);
        return;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Separators go between rows only: three entries get two of them.
        if (i > 0) {
            rows->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
        }
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* text = label(entries[i]);
        text->set_selectable(true);
        row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        auto* remove = Gtk::make_managed<Gtk::Button>();
        remove->set_image_from_icon_name("user-trash-symbolic");
        remove->set_tooltip_text("Delete");
        remove->set_relief(Gtk::RELIEF_NONE);
        // The handler keeps a copy of the text, because the entry in contents_ may be gone by the
        // time of a click. The entry is named by target and text, not by its position in the list.
        remove->signal_clicked().connect(
            [this, target, entry = entries[i]] { pressDeleteMemory(target, entry); });
        row->pack_end(*remove, Gtk::PACK_SHRINK);
        rows->pack_start(*row, Gtk::PACK_SHRINK);
    }
}

void AiSkillsAndMemoryView::addSkillRows(const std::vector<const AiSkill*>& skills) {
    Gtk::Box* rows = group(frame_.content());
    for (std::size_t i = 0; i < skills.size(); ++i) {
        const AiSkill& skill = *skills[i];
        if (i > 0) {
            rows->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
        }
        // This one flag decides both the dot after the name and the side handed to openSkill, from
        // which the detail view later deletes.
        const bool sensitiveOnly = contents_->sensitiveOnly.contains(skill.name);
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_relief(Gtk::RELIEF_NONE);
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        auto* name = Gtk::make_managed<Gtk::Label>();
        name->set_markup(Glib::Markup::escape_text(skill.name) +
                         (sensitiveOnly ? " <span foreground=\"#c2410c\">●</span>" : ""));
        name->set_xalign(0);
        auto* subtitle = label((skill.changed ? "Added to · " : "") + skill.description);
        // Gtk applies the limit of two lines only to a label that both wraps, as label() sets by
        // default, and ellipsizes.
        subtitle->set_lines(2);
        subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
        subtitle->get_style_context()->add_class("dim-label");
        texts->pack_start(*name, Gtk::PACK_SHRINK);
        texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
        row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        auto* chevron = Gtk::make_managed<Gtk::Image>();
        chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
        row->pack_end(*chevron, Gtk::PACK_SHRINK);
        button->add(*row);
        // Captures the whole skill by value, so an opened detail view does not depend on
        // contents_.
        button->signal_clicked().connect([this, skill, sensitiveOnly] {
            if (ports_.openSkill) {
                ports_.openSkill(skill, skillOrigin(skill),
                                 sensitiveOnly ? SensitiveSide::sensitive : SensitiveSide::normal);
            }
        });
        rows->pack_start(*button, Gtk::PACK_SHRINK);
    }
}

void AiSkillsAndMemoryView::pressDeleteMemory(AiMemoryTarget target, const std::string& entry) {
    spawn(deleteEntry(guard_.token(), target, entry), "memory entry deletion");
}

// The entry is taken by value because the coroutine goes on after the click handler's reference
// may have ended.
Task<void> AiSkillsAndMemoryView::deleteEntry(LifetimeToken alive, AiMemoryTarget target,
                                              std::string entry) {
    AiConfirmRequest request;
    request.title = "Delete this memory?";
    request.message = "The AI stops using it from your next message. This cannot be undone.";
    request.confirmLabel = "Delete";
    request.quoted = entry;
    auto pending2 = ports_.confirm(request);
    const bool confirmed = co_await std::move(pending2);
    if (!confirmed || !alive) {
        co_return;
    }
    auto pending3 = deleteMemoryEntry(ports_.source, target, entry);
    const bool ok = co_await std::move(pending3);
    if (!alive) {
        co_return;
    }
    // Loads again even when the deletion failed, so the list shows what is really stored. The
    // message comes after the redraw, and on failure its second argument is true to style it as an
    // error.
    auto pending4 = load(alive);
    co_await std::move(pending4);
    if (!alive) {
        co_return;
    }
    if (ports_.notify) {
        ports_.notify(ok ? "Memory deleted" : "Could not delete the memory. It is still saved.",
                      !ok);
    }
}

void AiSkillsAndMemoryView::skillRemoved(const std::string& name, bool reset) {
    auto alive = guard_.token();
    // The lambda captures nothing and gets all it needs as parameters, which are copied into the
    // coroutine. Captures would live in the lambda object, which ends with this function while the
    // task may still be waiting.
    auto after = [](AiSkillsAndMemoryView* view, LifetimeToken alive,
                    std::string message) -> Task<void> {
        auto pending5 = view->load(alive);
        co_await std::move(pending5);
        // The view pointer is followed only after the token shows that the view still exists.
        if (alive && view->ports_.notify) {
            view->ports_.notify(message, false);
        }
    };
    // For a skill named "tidy" the message is "What the AI added to tidy was removed" after a
    // reset and "tidy deleted" after a deletion.
    spawn(after(this, alive,
                reset ? "What the AI added to " + name + " was removed" : name + " deleted"),
          "skills and memory reload");
}

}  // namespace kestrova::ai
