// What the view shows below its text: the host's footer column, then empty room that takes a
// click as one at the document's end. Both lie inside the scrolled text, so the view is the
// scrolled window's only content and GtkTextView lays out only the lines that show.
#include <gtkmm/box.h>

#include "features/thought_editor/view/ui/document_view.h"

namespace kestrova::thought_editor::view {

// As wide as the text: a text view gives its children their own requested size.
class DocumentView::FooterColumn : public Gtk::Box {
  public:
    FooterColumn() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {}
    bool setWidth(int width) {
        if (width == width_) {
            return false;
        }
        width_ = width;
        queue_resize();
        return true;
    }
    int heightShown() const {
        if (!get_visible()) {
            return 0;
        }
        int minimum = 0;
        int natural = 0;
        get_preferred_height_for_width(width_, minimum, natural);
        return natural;
    }

  protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = natural = width_;
    }

  private:
    int width_ = 1;
};

Gtk::Box& DocumentView::footer() {
    if (footer_ == nullptr) {
        footer_ = Gtk::manage(new FooterColumn());
        footer_->show();
        add_child_in_window(*footer_, Gtk::TEXT_WINDOW_TEXT, get_left_margin(), textBottom());
        // Its content comes and goes (the host fills it later): GTK asks the view's size again.
        footer_->signal_size_allocate().connect([this](Gtk::Allocation&) { placeFooter(); });
    }
    return *footer_;
}

Gtk::Box& DocumentView::header() {
    if (header_ == nullptr) {
        header_ = Gtk::manage(new FooterColumn());
        header_->show();
        add_child_in_window(*header_, Gtk::TEXT_WINDOW_TEXT, get_left_margin(), 0);
        header_->signal_size_allocate().connect([this](Gtk::Allocation&) { placeHeader(); });
        placeHeader();
    }
    return *header_;
}

void DocumentView::placeHeader() {
    if (placeHeader_.connected()) {
        return;
    }
    // As the footer: outside an allocation. The text's top margin changes only when the
    // header's height does (the title wraps onto another line, the window's width changes).
    placeHeader_ = Glib::signal_idle().connect(
        [this] {
            if (header_ == nullptr) {
                return false;
            }
            header_->setWidth(std::max(1, contentWidth()));
            const int shown = header_->heightShown();
            const int margin = kTextTopMargin + shown;
            if (get_top_margin() != margin) {
                set_top_margin(margin);
                // The whole text moves. GTK keeps the text of a view taller than its window in an
                // offscreen picture and redraws there only the lines it finds changed: the lines
                // drawn at the old margin stayed in the picture, a second copy of the text.
                queue_draw();
            }
            // In buffer coordinates, which start below the top margin.
            const int y = -shown;
            if (headerY_ != y) {
                headerY_ = y;
                move_child(*header_, get_left_margin(), y);
            }
            return false;
        },
        Glib::PRIORITY_HIGH_IDLE);
}

void DocumentView::setRoomBelowText(int emptyHeight) {
    roomBelowText_ = std::max(0, emptyHeight);
    placeFooter();
}

int DocumentView::textBottom() {
    int y = 0;
    int height = 0;
    get_line_yrange(get_buffer()->end(), y, height);
    return y + height;
}

DocumentView::BelowText DocumentView::belowTextAt(int bufferY) {
    const int below = bufferY - textBottom() - kTextBottomMargin;
    if (below < 0) {
        return BelowText::No;
    }
    const int footer = footer_ != nullptr && footerY_ >= 0 ? footer_->heightShown() : 0;
    return below < footer ? BelowText::Footer : BelowText::Room;
}

void DocumentView::placeFooter() {
    if (placeFooter_.connected()) {
        return;
    }
    // Not inside an allocation, where GTK drops the resize a move or a new margin asks for.
    placeFooter_ = Glib::signal_idle().connect(
        [this] {
            const int shown = footer_ != nullptr ? footer_->heightShown() : 0;
            if (footer_ != nullptr) {
                footer_->setWidth(std::max(1, contentWidth()));
                const int top = textBottom() + kTextBottomMargin;
                if (shown > 0 && (footerX_ != get_left_margin() || footerY_ != top)) {
                    footerX_ = get_left_margin();
                    footerY_ = top;
                    move_child(*footer_, footerX_, footerY_);
                }
            }
            const int margin = kTextBottomMargin + shown + roomBelowText_;
            if (get_bottom_margin() != margin) {
                set_bottom_margin(margin);
            }
            return false;
        },
        Glib::PRIORITY_HIGH_IDLE);
}

}  // namespace kestrova::thought_editor::view
