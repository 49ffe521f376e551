// The empty list's downloading-notes card: while the first download runs (signed in, sync on,
// the initial sync not done) an empty list shows the card the app gives in place of "No notes
// yet", centred in the same framed card (260 to 520 wide). Home and an empty folder alike.
#include <algorithm>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"
#include "features/home_screen/providers/sensitive_tab_guard_providers.h"
#include "features/home_screen/widgets/home_screen.h"

namespace kestrova::home {

namespace {
constexpr int kCardMinWidth = 260;
constexpr int kCardMaxWidth = 520;
}  // namespace

void HomeScreen::applyDownloadingCard() {
    const NoteListData* shown = list_.data();
    const bool empty = shown != nullptr && shown->model.entries.empty();
    const bool wanted =
        empty && host_.downloadingNotesCard && container_.read(notes::isDownloadingNotesProvider);
    if (wanted && !downloadingCard_) {
        downloadingCard_ = host_.downloadingNotesCard();
        if (downloadingCard_) {
            downloadingFrame_.set_name("home-downloading-card");
            downloadingFrame_.set_halign(Gtk::ALIGN_CENTER);
            downloadingFrame_.set_valign(Gtk::ALIGN_CENTER);
            downloadingFrame_.set_no_show_all(true);
            downloadingFrame_.set_border_width(16);
            downloadingFrame_.pack_start(*downloadingCard_, Gtk::PACK_EXPAND_WIDGET);
            downloadingCard_->show_all();
            // The frame the drawn empty state has, so the two read as one card.
            downloadingFrame_.signal_draw().connect(
                [this](const Cairo::RefPtr<Cairo::Context>& cr) {
                    const auto ink = design::ThemeRuntime::instance().drawn().inkTokens();
                    const double w = downloadingFrame_.get_allocated_width();
                    const double h = downloadingFrame_.get_allocated_height();
                    design::cairo::roundedRect(cr, 0.5, 0.5, w - 1, h - 1, 16);
                    design::cairo::setColor(cr, ink.hairline);
                    cr->set_line_width(1);
                    cr->stroke();
                    return false;
                },
                false);
            listOverlay_.add_overlay(downloadingFrame_);
        }
    }
    if (!downloadingCard_) {
        list_.setEmptyStatePainted(true);
        return;
    }
    const bool show = wanted;
    if (show) {
        const int room = list_.get_allocated_width() - 32;
        downloadingFrame_.set_size_request(std::clamp(room, kCardMinWidth, kCardMaxWidth), -1);
    }
    downloadingFrame_.set_visible(show);
    list_.setEmptyStatePainted(!show);
}

}  // namespace kestrova::home
