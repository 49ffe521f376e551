/*
 * Builds a clickable summary of one recap card and opens the full sheet when it is clicked. The
 * constructor lays out the whole content once from the card and the texts derived from it, and the
 * button does not refresh itself afterwards. A click starts a coroutine that first has an unviewed
 * card marked as viewed and then shows the sheet. Since the button may be destroyed during that
 * wait, the coroutine works on copies and checks a lifetime token before it touches the widget
 * again.
 */
#include "features/recaps/ui/recap_history_card_preview.h"

#include <gtkmm/box.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/image.h>

#include "features/recaps/models/recap_sheet_texts.h"
#include "features/recaps/widgets/recap_card_sheet.h"
#include "features/recaps/widgets/recap_style.h"

namespace kestrova::recaps::ui {

RecapHistoryCardPreview::RecapHistoryCardPreview(ProviderContainer& container, RecapCardModel card,
                                                 std::shared_ptr<RecapRepository> repository,
                                                 bool revealSensitive)
    : container_(container),
      card_(std::move(card)),
      repository_(std::move(repository)),
      revealSensitive_(revealSensitive) {
    const auto& s = recapScheme();
    // Reads card_ and not the parameter card, which has already been moved from at this point.
    const auto texts = recapPreviewTexts(card_);
    set_relief(Gtk::RELIEF_NONE);
    styleWidget(*this, "border-radius: 14px; padding: 12px; border: 1px solid " +
                           cssColor(s.outlineVariant, 0.45) +
                           "; background-image: linear-gradient(135deg, " +
                           cssColor(s.primary, 0.12) + ", " +
                           cssColor(s.tertiaryOrSecondary(), 0.08) + ");");
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    std::string kind(recapPeriodLabel(card_.periodType));
    for (auto& c : kind) {
        // The cast to unsigned char is needed because std::toupper is undefined for negative char
        // values, which bytes outside ASCII can be.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    auto* pill = makeRecapLabel(kind, TextWeight::extraBold, 0.8);
    pill->set_line_wrap(false);
    styleWidget(*pill,
                "font-weight: 800; font-size: 80%; letter-spacing: 0.8px; padding: 2px "
                "10px; border-radius: 999px; background-color: " +
                    cssColor(periodAccentColor(card_.periodType), 0.22) + ";");
    top->pack_start(*pill, Gtk::PACK_SHRINK);
    auto* day = makeRecapLabel(card_.periodStartDay, TextWeight::bold);
    day->set_line_wrap(false);
    day->set_ellipsize(Pango::ELLIPSIZE_END);
    top->pack_start(*day, Gtk::PACK_EXPAND_WIDGET);
    if (card_.quality == "partial") {
        auto* partial = makeRecapLabel("Partial", TextWeight::bold, 0.8);
        styleWidget(*partial,
                    "font-size: 11px; padding: 2px 8px; border-radius: 999px; "
                    "color: #5b3b00; background-color: rgba(255,193,7,0.85);");
        top->pack_start(*partial, Gtk::PACK_SHRINK);
    }
    auto* chevron = Gtk::manage(new Gtk::Image());
    chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_MENU);
    // Packed from the end, so the arrow stays at the far edge whether or not the partial badge is
    // there.
    top->pack_end(*chevron, Gtk::PACK_SHRINK);
    column->pack_start(*top, Gtk::PACK_SHRINK);

    const auto faded = design::withOpacity(s.onSurface, 0.68);
    // The empty line takes precedence over the chips, and when neither has content the row is left
    // out altogether.
    if (!texts.emptyLine.empty()) {
        column->pack_start(*makeRecapLabel(texts.emptyLine, TextWeight::normal, 1.0, faded),
                           Gtk::PACK_SHRINK);
    } else if (!texts.chips.empty()) {
        auto* chips = Gtk::manage(new Gtk::FlowBox());
        chips->set_selection_mode(Gtk::SELECTION_NONE);
        chips->set_column_spacing(10);
        chips->set_row_spacing(6);
        chips->set_max_children_per_line(3);
        for (const auto& chip : texts.chips) {
            auto* label = makeRecapLabel(chip, TextWeight::bold, 0.9);
            styleWidget(*label,
                        "font-weight: 700; font-size: 90%; padding: 3px 10px; "
                        "border-radius: 999px; background-color: " +
                            cssColor(s.primary, 0.14) + "; border: 1px solid " +
                            cssColor(s.primary, 0.35) + ";");
            chips->add(*label);
        }
        column->pack_start(*chips, Gtk::PACK_SHRINK);
    }
    if (!texts.mentions.empty()) {
        std::string line = "Includes ";
        for (std::size_t i = 0; i < texts.mentions.size(); ++i) {
            // The separator goes before each name but the first, so two names A and B read
            // "Includes A • B".
            line += (i ? " • " : "") + texts.mentions[i];
        }
        column->pack_start(*makeRecapLabel(line, TextWeight::bold, 0.9, faded), Gtk::PACK_SHRINK);
    }
    column->pack_start(*makeRecapLabel(texts.footer, TextWeight::bold, 0.9, faded),
                       Gtk::PACK_SHRINK);
    add(*column);
    // The handler returns once the task is spawned, and the text names that task. Each click
    // spawns a new one.
    signal_clicked().connect([this] { spawn(open(), "recap history preview"); });
}

Task<void> RecapHistoryCardPreview::open() {
    // Token, container, card and flag are taken before the first co_await, because the members are
    // gone if the button is destroyed while the coroutine is suspended.
    const auto alive = guard_.token();
    ProviderContainer& container = container_;
    RecapCardModel card = card_;
    const bool reveal = revealSensitive_;
    // A card that already has a viewed time, or a preview without a repository, goes straight to
    // the sheet. The result of the call is not looked at, so only an exception keeps the sheet
    // from opening. The member card_ keeps its old viewed time, so another click on this button
    // asks for the mark again.
    if (!card.viewedAt && repository_) {
        try {
            co_await repository_->markViewed(card.syncId);
        } catch (...) {
            co_return;  // not marked: nothing opens and nothing is shown
        }
    }
    // The sheet takes this button as its first argument, so it must not be reached once the button
    // is gone.
    if (!alive) {
        co_return;
    }
    RecapCardSheetOptions options;
    options.revealSensitive = reveal;
    co_await showRecapCardSheet(*this, container, std::move(card), options);
}

}  // namespace kestrova::recaps::ui
