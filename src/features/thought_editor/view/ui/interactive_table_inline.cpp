// The edited cell as a target of the note's wiki-link panel: typing "[[" in a cell offers notes
// to link like it does in the note's text, and the chosen note replaces the typed query.
#include "core/text/utf.h"
#include "features/thought_editor/state/wiki_link_panel.h"
#include "features/thought_editor/view/ui/interactive_table.h"

namespace kestrova::thought_editor::view {

// The callbacks look up session_ at the moment they are called, so one target object serves one
// edited cell after another and does nothing while no cell is edited.
void InteractiveTable::buildInlineTarget() {
    inlineTarget_ = std::make_shared<WikiLinkInlineTarget>();
    inlineTarget_->read = [this]() -> std::optional<std::pair<AttributedText, std::size_t>> {
        if (!session_ || !field_.is_focus() || composing_) {
            return std::nullopt;
        }
        return std::make_pair(session_->text(), fieldCaret());
    };
    inlineTarget_->caretRect = [this](Gtk::Widget& relativeTo) -> std::optional<Gdk::Rectangle> {
        if (!session_ || !field_.get_realized()) {
            return std::nullopt;
        }
        const std::string raw = field_.get_text().raw();
        const long chars = g_utf8_strlen(raw.c_str(), -1);
        const long position = std::clamp<long>(field_.get_position(), 0, chars);
        const int index = static_cast<int>(field_.layout_index_to_text_index(
            static_cast<int>(g_utf8_offset_to_pointer(raw.c_str(), position) - raw.c_str())));
        const Pango::Rectangle caret = field_.get_layout()->index_to_pos(index);
        int offsetX = 0;
        int offsetY = 0;
        field_.get_layout_offsets(offsetX, offsetY);
        int x = 0;
        int y = 0;
        // Pango measures the caret in PANGO_SCALE units per pixel, relative to the layout.
        // Dividing and adding the layout offsets gives a place in the entry, which is then carried
        // over to the asking widget.
        if (!field_.translate_coordinates(relativeTo, offsetX + caret.get_x() / PANGO_SCALE,
                                          offsetY + caret.get_y() / PANGO_SCALE, x, y)) {
            return std::nullopt;
        }
        return Gdk::Rectangle(x, y, 1, std::max(1, caret.get_height() / PANGO_SCALE));
    };
    inlineTarget_->replaceTrigger = [this](const WikiLinkTrigger& trigger, const std::string& label,
                                           const std::string& address) {
        // A formula cell keeps its text, because a link label put in the middle would change the
        // formula.
        if (!session_ || session_->isFormula()) {
            return;
        }
        auto replacement =
            replaceWikiLinkTrigger(session_->text(), fieldCaret(), trigger, label, address);
        if (!replacement) {
            return;
        }
        session_->setText(std::move(replacement->text), replacement->caret);
        session_->syncFormulaFlag();
        // The session already holds the styled replacement, so the entry's change must not run
        // through onFieldChanged() as if it had been typed.
        suppressFieldEvents_ = true;
        field_.set_text(session_->text().toUtf8());
        // The session counts UTF-16 units and the entry counts characters: an emoji before the
        // caret is 2 in the first and 1 in the second.
        field_.set_position(static_cast<int>(g_utf8_strlen(
            text::fromUtf16(session_->text().text.substr(0, replacement->caret)).c_str(), -1)));
        suppressFieldEvents_ = false;
        pushCellEdit();
        // A refused commit ends the session inside pushCellEdit() and hides the entry, which must
        // not take the keys then.
        if (session_) {
            field_.grab_focus_without_selecting();
        }
    };
    inlineTarget_->focus = [this] {
        if (session_) {
            field_.grab_focus_without_selecting();
        }
    };
}

void InteractiveTable::notifyInlineTarget(bool editing) {
    auto host = host_.lock();
    if (!host || !host->inlineTargetChanged) {
        return;
    }
    // Null tells the listener that editing ended. It is sent for a false argument and also when no
    // session is left.
    host->inlineTargetChanged(editing && session_ ? inlineTarget_ : nullptr);
}

}  // namespace kestrova::thought_editor::view
