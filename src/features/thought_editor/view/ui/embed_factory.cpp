/*
 * Builds the GTK widgets that stand in the text for a note's non-text blocks, its task check boxes
 * and its inline formulas. Block widgets are chosen by kind, after the host has had the chance to
 * supply its own for media, and a plain card is the usual fallback. Cards and check boxes keep
 * just the block's id and report presses through the callbacks. When a block changes, an update in
 * place is tried first, and a false answer means a new widget has to be made.
 */
#include "features/thought_editor/view/ui/embed_factory.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <variant>

#include "design/tex/tex_parse.h"
#include "design/widgets/tex_formula_view.h"
#include "document/block_queries.h"
#include "document/markdown_extensions.h"
#include "features/thought_editor/view/ui/embed_widgets.h"
#include "features/thought_editor/view/ui/interactive_table.h"
#include "features/thought_editor/view/ui/task_state_checkbox.h"

namespace kestrova::thought_editor::view {

namespace {

// An icon and a caption in a clickable card; a click selects the block.
Gtk::Widget* card(const EmbedCallbacks& callbacks, const std::string& nodeId, const char* icon,
                  const std::string& caption) {
    auto* events = Gtk::manage(new Gtk::EventBox());
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    box->set_border_width(8);
    box->pack_start(*Gtk::manage(new Gtk::Image(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR)), false, false);
    // Anchored children get their minimum width, so a long caption is shortened here rather
    // than ellipsized to nothing.
    auto chars = Glib::ustring(caption);
    // Counted in characters, not bytes, so a multi-byte character is not split. Both ends are
    // kept, which leaves a file name's extension readable: 60 characters become 22, the ellipsis
    // and 22 more, 45 in all.
    if (chars.size() > 48) {
        chars = chars.substr(0, 22) + "…" + chars.substr(chars.size() - 22);
    }
    auto* label = Gtk::manage(new Gtk::Label(chars));
    box->pack_start(*label, false, false);
    events->add(*box);
    events->get_style_context()->add_class("kv-card");
    events->get_style_context()->add_class("kv-embed");
    // Connected ahead of the default handler, and returning true ends the event here, so the press
    // does not travel on to the widgets around the card. The id is captured by value because the
    // block may be gone by the time of a click.
    events->signal_button_press_event().connect(
        [select = callbacks.selectBlock, nodeId](GdkEventButton*) {
            if (select) {
                select(nodeId);
            }
            return true;
        },
        false);
    return events;
}

std::string orDefault(const std::string& text, const char* fallback) {
    return text.empty() ? std::string(fallback) : text;
}

}  // namespace

// Widgets that keep the block get a shared copy of it, so they do not depend on the caller's
// reference staying alive. A kind without a case below gives null, which the caller has to expect.
Gtk::Widget* EmbedFactory::createBlockWidget(const Block& block) {
    const auto& cb = callbacks_;
    const bool media = block.kind == BlockKind::Image || block.kind == BlockKind::ImageRow ||
                       block.kind == BlockKind::Audio || block.kind == BlockKind::File;
    if (media && cb.createMediaWidget) {
        // A null answer from the host is no error: the block then gets its card from the switch.
        // Video is not part of the media test and goes straight to its card.
        if (auto* widget = cb.createMediaWidget(std::make_shared<Block>(block))) {
            return widget;
        }
    }
    switch (block.kind) {
        case BlockKind::Table:
            // An interactive table needs a live host. Once the weak pointer has expired, the case
            // falls through to the drawn grid, where FullWidthEmbed tells a table from a rule by
            // the block's kind.
            if (!callbacks_.tableHost.expired()) {
                return Gtk::manage(
                    new InteractiveTable(std::make_shared<Block>(block), callbacks_.tableHost));
            }
            [[fallthrough]];
        case BlockKind::HorizontalRule:
            return Gtk::manage(
                new FullWidthEmbed(std::make_shared<Block>(block), callbacks_.contentWidth));
        case BlockKind::Image:
            return card(cb, block.id, "image-x-generic-symbolic",
                        orDefault(block.altText, "Image"));
        case BlockKind::ImageRow: {
            auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
            // Both cards carry the row's id, so a click on either selects the whole row.
            row->pack_start(*card(cb, block.id, "image-x-generic-symbolic", "Image"), true, true);
            row->pack_start(*card(cb, block.id, "image-x-generic-symbolic", "Image"), true, true);
            return row;
        }
        case BlockKind::Audio: {
            auto* audio =
                card(cb, block.id, "audio-x-generic-symbolic", orDefault(block.altText, "Audio"));
            // Depends on card() returning an event box with the horizontal box as its direct
            // child; changing that nesting there means changing these casts too.
            auto* box = dynamic_cast<Gtk::Box*>(dynamic_cast<Gtk::EventBox*>(audio)->get_child());
            auto* transcribe = Gtk::manage(new Gtk::Button());
            transcribe->set_image_from_icon_name("document-edit-symbolic", Gtk::ICON_SIZE_BUTTON);
            transcribe->set_relief(Gtk::RELIEF_NONE);
            transcribe->set_tooltip_text("Transcribe");
            transcribe->signal_clicked().connect(
                [transcribeAudio = cb.transcribeAudio, id = block.id] {
                    if (transcribeAudio) {
                        transcribeAudio(id);
                    }
                });
            box->pack_start(*transcribe, false, false);
            return audio;
        }
        case BlockKind::File:
            return card(cb, block.id, "text-x-generic-symbolic",
                        fileNodeDisplayName(block).value_or("File"));
        case BlockKind::Video:
            return card(cb, block.id, "video-x-generic-symbolic",
                        orDefault(block.altText, "Video"));
        case BlockKind::Opaque:
            return card(cb, block.id, "dialog-question-symbolic", "Content from a newer version");
        default:
            return nullptr;
    }
}

Gtk::Widget* EmbedFactory::createTaskPrefix(const Block& task) {
    const std::string id = task.id;
    // Made with empty actions first, because the handlers need the box's own pointer to read its
    // state.
    auto* box = Gtk::manage(new TaskStateCheckbox(taskCheckState(task), {}, {}));
    // The box asks for the opposite of the state it shows when pressed.
    box->setActions(
        [this, id, box] {
            // The state is read at press time, so updateTaskPrefix() need not replace the
            // handlers: a done box asks for false, one in another state for true. The handlers
            // also hold this factory's pointer, so the factory has to outlive the box.
            if (callbacks_.setTaskCompleted) {
                callbacks_.setTaskCompleted(id, box->state() != TaskCheckState::done);
            }
        },
        [this, id, box] {
            if (callbacks_.setTaskCancelled) {
                callbacks_.setTaskCancelled(id, box->state() != TaskCheckState::cancelled);
            }
        });
    return box;
}

void EmbedFactory::updateTaskPrefix(Gtk::Widget& prefix, const Block& task) {
    if (auto* box = dynamic_cast<TaskStateCheckbox*>(&prefix)) {
        box->setState(taskCheckState(task));
    }
}

Gtk::Widget* EmbedFactory::createPlaceholder(const Block& block, std::size_t offset) {
    auto it = block.text.placeholders.find(offset);
    const auto* math =
        it != block.text.placeholders.end() ? std::get_if<MathPlaceholder>(&it->second) : nullptr;
    // No placeholder at this offset, or one that is not math, gives a visible question mark rather
    // than null.
    if (math == nullptr) {
        auto* label = Gtk::manage(new Gtk::Label("?"));
        label->get_style_context()->add_class("kv-math-chip");
        return label;
    }
    // Typeset at the text's size, display math in TeX's display style and a little larger; a
    // source the layout cannot read shows as its markdown form.
    const double size = callbacks_.textSizeOf ? callbacks_.textSizeOf(block) : 16;
    // With a text size of 16, an inline formula is set at 16 and a display formula at 18.4.
    design::TexStyle style;
    style.display = math->isDisplay;
    style.fontSize = math->isDisplay ? size * 1.15 : size;
    Gtk::Widget* formula = nullptr;
    if (design::parseTex(math->tex)) {
        formula = Gtk::manage(new design::TexFormulaView(math->tex, style));
    } else {
        formula = Gtk::manage(new Gtk::Label(mathMarkdown(*math)));
    }
    formula->get_style_context()->add_class("kv-math-formula");
    formula->set_margin_start(1);
    formula->set_margin_end(1);
    if (math->isDisplay) {
        formula->set_margin_top(6);
        formula->set_margin_bottom(6);
    }
    // The indent is read once, now, but the width at each measurement, so a changed indent needs a
    // new widget and a resized view does not. A width of 600 with an indent of 40 leaves 560; an
    // unknown width of 0 gives 0, which FormulaScroller takes as no limit.
    const int indent = callbacks_.lineIndentOf ? callbacks_.lineIndentOf(block) : 0;
    auto lineWidth = [width = callbacks_.contentWidth, indent] {
        return width ? std::max(0, width() - indent) : 0;
    };
    auto* scroller = Gtk::manage(new FormulaScroller(*formula, std::move(lineWidth)));
    scroller->show_all();
    return scroller;
}

// The host is asked first. After that just an interactive table can take a newer block, and only
// while the block is still a table; cards and drawn grids answer false.
bool EmbedFactory::updateBlockWidget(Gtk::Widget& widget, const BlockPtr& block) {
    if (callbacks_.updateMediaWidget && callbacks_.updateMediaWidget(widget, block)) {
        return true;
    }
    if (auto* table = dynamic_cast<InteractiveTable*>(&widget);
        table && block->kind == BlockKind::Table) {
        table->setBlock(block);
        return true;
    }
    return false;
}

// The width argument is unused: the queued resize makes GTK measure the widget again, and the
// embed then reads the current width from its callback.
void EmbedFactory::resizeFullWidth(Gtk::Widget& widget, int) {
    widget.queue_resize();
}

}  // namespace kestrova::thought_editor::view
