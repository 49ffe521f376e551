/*
 * Turns a recap card's stored JSON into the widgets of its body, in one layout for a single day
 * and another for longer periods. makeDayBody and makePeriodBody stack the sections from top to
 * bottom; the helpers for optional sections return null when they have nothing to show, and the
 * caller then leaves the section out. Widgets are created as managed, so the container they are
 * packed into owns them. Everything is filled in at once except the highlight names, which a
 * coroutine fetches from the repository and writes into labels that already exist.
 */
#include "features/recaps/widgets/recap_card_bodies.h"

#include <gtkmm/grid.h>
#include <gtkmm/image.h>

#include "core/async/lifetime_guard.h"
#include "features/recaps/models/recap_sheet_texts.h"
#include "features/recaps/models/recap_values.h"
#include "features/recaps/widgets/recap_style.h"
#include "features/recaps/widgets/recap_tap_reaction.h"

namespace kestrova::recaps::ui {

namespace {

// Text made only of whitespace gives an empty string. Past that check a last character is sure to
// exist, so the length cannot underflow: for "  ab " the first is at 2 and the last at 3, which
// gives a length of 2.
std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

Gtk::Image* icon(const std::string& name, int size, design::Argb color) {
    auto* image = Gtk::manage(new Gtk::Image());
    image->set_from_icon_name(name, Gtk::ICON_SIZE_MENU);
    // The pixel size overrides the menu size named above, which is there only because the call
    // asks for one.
    image->set_pixel_size(size);
    styleWidget(*image, "color: " + cssColor(color) + ";");
    return image;
}

Gtk::Box* column(int spacing) {
    return Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, spacing));
}

// `last` leaves out the bottom line, so the divider appears between rows and not against the
// card's own border.
Gtk::Widget* metricRow(const RecapMetricLine& line, bool last) {
    const auto& s = recapScheme();
    const auto accent = metricAccentColor(line.accent);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    auto* badge = Gtk::manage(new Gtk::Box());
    // The radius of 13 set below is half of this side, which makes the badge a circle; the two
    // numbers must change together.
    badge->set_size_request(26, 26);
    badge->set_valign(Gtk::ALIGN_CENTER);
    // Centred by packing, not by hexpand: an expanding glyph would pull the badge's share of
    // the row's free width away from the label.
    badge->pack_start(*icon(line.icon, 15, accent), Gtk::PACK_EXPAND_WIDGET);
    styleWidget(*badge, "border-radius: 13px; background-color: " + cssColor(accent, 0.16) + ";");
    row->pack_start(*badge, Gtk::PACK_SHRINK);
    auto* label = makeRecapLabel(line.label, TextWeight::semiBold, 1.0,
                                 design::withOpacity(s.onSurface, 0.84));
    row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    row->pack_end(*makeRecapLabel(line.value, TextWeight::extraBold), Gtk::PACK_SHRINK);
    styleWidget(*row, "padding: 10px 12px;" + (last ? std::string()
                                                    : "border-bottom: 1px solid " +
                                                          cssColor(s.outlineVariant, 0.20) + ";"));
    // Callers must pack the widget returned here, not the row that was passed in.
    return withTapReaction(row);
}

Gtk::Widget* storyTile(const RecapMetricLine& line) {
    const auto& s = recapScheme();
    auto* tile = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    tile->pack_start(*icon(line.icon, 16, metricAccentColor(line.accent)), Gtk::PACK_SHRINK);
    auto* label =
        makeRecapLabel(line.label, TextWeight::bold, 1.0, design::withOpacity(s.onSurface, 0.82));
    // Without wrapping, a long label is cut with an ellipsis instead of making its tile taller
    // than its neighbour. The value is packed at the end without expanding, so the label is the
    // part that gives way.
    label->set_line_wrap(false);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    tile->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    tile->pack_end(*makeRecapLabel(line.value, TextWeight::extraBold), Gtk::PACK_SHRINK);
    tile->set_hexpand(true);
    styleWidget(*tile,
                "border-radius: 14px; padding: 8px 10px; min-height: 30px;"
                "background-image: linear-gradient(135deg, " +
                    cssColor(s.surfaceContainerHighest, 0.40) + ", " +
                    cssColor(s.surfaceContainerHigh, 0.28) + "); border: 1px solid " +
                    cssColor(s.outlineVariant, 0.28) + ";");
    return withTapReaction(tile);
}

// Fills its strips once both names are in; until then (and on failure) the placeholders stay.
class HighlightBlock : public Gtk::Box {
  public:
    // Each strip is made only for an id that is not blank, so thought_ or river_ may stay null.
    // The strips are created before the load is spawned, because load writes only to labels that
    // exist by then.
    HighlightBlock(const RecapBodyInput& input, bool emphasised)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
        const std::string thoughtId =
            trimmed(recapTextAt(input.card.highlights, "top_thought_sync_id"));
        const std::string riverId =
            trimmed(recapTextAt(input.card.highlights, "top_river_sync_id"));
        if (!thoughtId.empty()) {
            thought_ = addStrip("dialog-information-symbolic", "Most time in thought",
                                "Sensitive thought", emphasised);
        }
        if (!riverId.empty()) {
            river_ = addStrip("network-wireless-symbolic", "Most time in river", "Sensitive river",
                              emphasised);
        }
        // Without a repository no load starts, and the strips keep their placeholders for good.
        if (input.repository) {
            // The coroutine gets its own copies of the ids and a share of the repository, since it
            // may still be running after `input` is gone. The token lets it find out whether this
            // block still exists.
            spawn(load(guard_.token(), input.repository,
                       recapTextAt(input.card.highlights, "top_thought_sync_id"),
                       recapTextAt(input.card.highlights, "top_river_sync_id"),
                       input.revealSensitive),
                  "recap highlight names");
        }
    }

  private:
    // Returns the label that load fills in later. The widget tree owns it, so the pointer is good
    // for as long as the block keeps its children.
    Gtk::Label* addStrip(const std::string& glyph, const std::string& label,
                         const std::string& placeholder, bool emphasised) {
        const auto& s = recapScheme();
        auto* strip = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        strip->pack_start(*icon(glyph, 18, emphasised ? s.primary : s.secondary), Gtk::PACK_SHRINK);
        auto* texts = column(2);
        texts->pack_start(
            *makeRecapLabel(label, TextWeight::bold, 1.0, design::withOpacity(s.onSurface, 0.80)),
            Gtk::PACK_SHRINK);
        auto* value = makeRecapLabel(placeholder, TextWeight::extraBold);
        // GTK applies a line limit only to a label that also ellipsizes, so this has no effect
        // without the next call.
        value->set_lines(2);
        value->set_ellipsize(Pango::ELLIPSIZE_END);
        texts->pack_start(*value, Gtk::PACK_SHRINK);
        strip->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        const std::string background =
            emphasised ? "linear-gradient(135deg, " + cssColor(s.surfaceContainerHighest, 0.45) +
                             ", " + cssColor(s.surfaceContainerHigh, 0.40) + ")"
                       : "linear-gradient(135deg, " + cssColor(s.secondary, 0.20) + ", " +
                             cssColor(s.tertiaryOrSecondary(), 0.16) + ")";
        styleWidget(*strip, "border-radius: 16px; padding: 10px 12px; background-image: " +
                                background + ";");
        pack_start(*withTapReaction(strip), Gtk::PACK_SHRINK);
        return value;
    }

    // Until the token is checked, the body may use only its parameters and locals: the block can
    // be destroyed during either wait, and `this` would then dangle.
    Task<void> load(LifetimeToken alive, std::shared_ptr<RecapRepository> repository,
                    std::string thoughtId, std::string riverId, bool reveal) {
        std::string thoughtText = "No thought highlight";
        std::string riverText = "No river highlight";
        try {
            if (!thoughtId.empty()) {
                // The names are fetched one after the other, and no label is touched until both
                // are in. If the river lookup throws, a thought name already found is dropped too,
                // so the strips change together or not at all.
                auto name = co_await repository->thoughtHighlightName(thoughtId, reveal);
                // An empty result gives the same words as the placeholder, so the strip does not
                // appear to change.
                thoughtText = name.value_or("Sensitive thought");
            }
            if (!riverId.empty()) {
                auto name = co_await repository->riverHighlightName(riverId, reveal);
                riverText = name.value_or("Sensitive river");
            }
        } catch (...) {
            co_return;  // the placeholders stay
        }
        // The last point at which the block may have gone; there is no further wait below, so one
        // check covers both labels.
        if (!alive) {
            co_return;
        }
        if (thought_) {
            thought_->set_text(thoughtText);
        }
        if (river_) {
            river_->set_text(riverText);
        }
    }

    Gtk::Label* thought_ = nullptr;
    Gtk::Label* river_ = nullptr;
    LifetimeGuard guard_;
};

// Each declaration ends with a semicolon, so callers can append more CSS directly, as
// makeDayPatternCard does with its border. `padding` is CSS text and may hold several lengths,
// such as "6px 10px".
std::string boxCss(design::Argb color, double opacity, int radius, const std::string& padding) {
    return "border-radius: " + std::to_string(radius) + "px; padding: " + padding +
           "; background-color: " + cssColor(color, opacity) + ";";
}

}  // namespace

// Returns null when there are no tiles, which makePeriodBody tests before packing.
Gtk::Widget* makeTileGrid(const RecapJson& totals) {
    const auto tiles = metricTiles(totals);
    if (tiles.empty()) {
        return nullptr;
    }
    auto* grid = Gtk::manage(new Gtk::Grid());
    grid->set_row_spacing(8);
    grid->set_column_spacing(8);
    grid->set_column_homogeneous(true);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        // Fills two columns row by row: tile 3 lands in column 1 of row 1, and tile 4 starts row
        // 2. With five tiles the last one sits alone on the left, still at half width because the
        // columns are homogeneous.
        grid->attach(*storyTile(tiles[i]), static_cast<int>(i % 2), static_cast<int>(i / 2));
    }
    return grid;
}

Gtk::Widget* makeBadgeRow(const std::vector<std::string>& badges) {
    if (badges.empty()) {
        return nullptr;
    }
    const auto& s = recapScheme();
    // At most three short pills: one row from the start, each at its own width (a flow box
    // would spread them over equal columns).
    auto* flow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    for (const auto& text : badges) {
        auto* pill = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 5));
        pill->set_halign(Gtk::ALIGN_START);
        // The icon is picked from the wording of the badge, with "opens" taking precedence over
        // "edits". A badge like "12 opens" gets the mouse icon; text that contains neither word
        // gets the dictionary icon, so rewording the badges where they are made changes the icons
        // without any error.
        const bool opens = text.find(" opens") != std::string::npos;
        const bool edits = text.find(" edits") != std::string::npos;
        pill->pack_start(*icon(opens   ? "input-mouse-symbolic"
                               : edits ? "document-edit-symbolic"
                                       : "accessories-dictionary-symbolic",
                               14, s.primary),
                         Gtk::PACK_SHRINK);
        pill->pack_start(*makeRecapLabel(text, TextWeight::bold), Gtk::PACK_SHRINK);
        // A radius far larger than the pill is scaled down to fit, which gives fully round ends at
        // any text height.
        styleWidget(*pill, boxCss(s.primary, 0.12, 999, "6px 10px"));
        flow->pack_start(*withTapReaction(pill), Gtk::PACK_SHRINK);
    }
    return flow;
}

Gtk::Widget* makeDayPatternCard(const std::vector<std::string>& lines) {
    if (lines.empty()) {
        return nullptr;
    }
    const auto& s = recapScheme();
    auto* card = column(6);
    card->pack_start(*makeRecapLabel("Day patterns", TextWeight::extraBold), Gtk::PACK_SHRINK);
    for (const auto& line : lines) {
        card->pack_start(*makeRecapLabel(line, TextWeight::bold), Gtk::PACK_SHRINK);
    }
    styleWidget(*card, boxCss(s.surface, 0.35, 14, "12px") + "border: 1px solid " +
                           cssColor(s.outlineVariant, 0.24) + ";");
    return card;
}

// Uses the same blank test on the same two keys as HighlightBlock's constructor, so a block is
// never created without at least one strip. The two tests must stay in step, or an empty block
// would still take up spacing in the body.
Gtk::Widget* makeHighlightBlock(const RecapBodyInput& input, bool emphasised) {
    if (trimmed(recapTextAt(input.card.highlights, "top_thought_sync_id")).empty() &&
        trimmed(recapTextAt(input.card.highlights, "top_river_sync_id")).empty()) {
        return nullptr;
    }
    return Gtk::manage(new HighlightBlock(input, emphasised));
}

Gtk::Widget* makeSectionHeadline(const std::string& title, const std::string& subtitle,
                                 const std::string& glyph) {
    const auto& s = recapScheme();
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->pack_start(*icon(glyph, 18, s.primary), Gtk::PACK_SHRINK);
    auto* texts = column(0);
    texts->pack_start(*makeRecapLabel(title, TextWeight::extraBold), Gtk::PACK_SHRINK);
    texts->pack_start(
        *makeRecapLabel(subtitle, TextWeight::normal, 0.85, design::withOpacity(s.onSurface, 0.72)),
        Gtk::PACK_SHRINK);
    // The text column takes the remaining width, so the icon keeps its size however long the
    // subtitle is.
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    return row;
}

// Sections go in a fixed order: metrics, badges, comparison, highlights. The first is always
// there, since a day without metric rows gets a short sentence instead, so the body is never
// empty.
Gtk::Widget* makeDayBody(const RecapBodyInput& input) {
    const auto& s = recapScheme();
    const RecapJson& totals = input.card.totals();
    auto* body = column(12);
    const auto rows = dailyMetricRows(totals);
    if (rows.empty()) {
        body->pack_start(*makeTextBox("Quiet day. Just a tiny check-in.", TextWeight::bold,
                                      boxCss(s.surfaceContainerHighest, 0.42, 14, "12px")),
                         Gtk::PACK_SHRINK);
    } else {
        auto* card = column(0);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The flag is true only for the final row: with three rows, i is 2 and i + 1 equals
            // the size.
            card->pack_start(*metricRow(rows[i], i + 1 == rows.size()), Gtk::PACK_SHRINK);
        }
        styleWidget(*card, "border-radius: 16px; background-color: " +
                               cssColor(s.surfaceContainerLow.value_or(s.surfaceContainer)) +
                               "; border: 1px solid " + cssColor(s.outlineVariant, 0.24) + ";");
        body->pack_start(*card, Gtk::PACK_SHRINK);
    }
    if (auto* badges = makeBadgeRow(metricBadges(totals, false))) {
        body->pack_start(*badges, Gtk::PACK_SHRINK);
    }
    // An empty result means there is no comparison to show, so no box is made. The period is fixed
    // to day here, whereas makePeriodBody passes the card's own type.
    if (const auto line = comparisonSentence(RecapPeriodType::day,
                                             recapObjectAt(input.card.stats, "comparison"))) {
        body->pack_start(*makeTextBox(*line, TextWeight::bold,
                                      boxCss(s.surfaceContainerHighest, 0.55, 14, "12px")),
                         Gtk::PACK_SHRINK);
    }
    if (auto* highlights = makeHighlightBlock(input, true)) {
        body->pack_start(*highlights, Gtk::PACK_SHRINK);
    }
    return body;
}

// Differs from the day body in opening with a summary strip that is always present, in showing the
// metrics as a grid of tiles rather than rows, and in adding the day patterns. With no tiles the
// grid is simply left out, as the summary already fills the top.
Gtk::Widget* makePeriodBody(const RecapBodyInput& input) {
    const auto& s = recapScheme();
    const RecapJson& totals = input.card.totals();
    auto* body = column(12);
    auto* summary = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    summary->pack_start(*icon("weather-clear-symbolic", 18, s.primary), Gtk::PACK_SHRINK);
    summary->pack_start(*makeRecapLabel(periodSummaryLine(totals), TextWeight::extraBold),
                        Gtk::PACK_EXPAND_WIDGET);
    styleWidget(*summary,
                "border-radius: 18px; padding: 12px 14px; background-image: "
                "linear-gradient(135deg, " +
                    cssColor(s.primary, 0.24) + ", " + cssColor(s.tertiaryOrSecondary(), 0.20) +
                    ");");
    body->pack_start(*summary, Gtk::PACK_SHRINK);
    if (auto* grid = makeTileGrid(totals)) {
        body->pack_start(*grid, Gtk::PACK_SHRINK);
    }
    if (auto* badges = makeBadgeRow(metricBadges(totals, true))) {
        body->pack_start(*badges, Gtk::PACK_SHRINK);
    }
    if (const auto line = comparisonSentence(input.card.periodType,
                                             recapObjectAt(input.card.stats, "comparison"))) {
        body->pack_start(*makeTextBox(*line, TextWeight::bold,
                                      boxCss(s.surfaceContainerHighest, 0.50, 16, "12px")),
                         Gtk::PACK_SHRINK);
    }
    // The lines are built and tested in one step: an empty list makes the helper return null, and
    // the card with its title is skipped.
    if (auto* patterns =
            makeDayPatternCard(dayPatternLines(recapObjectAt(input.card.stats, "day_patterns")))) {
        body->pack_start(*patterns, Gtk::PACK_SHRINK);
    }
    // Passes false for emphasis, which gives the strips the secondary tint instead of the neutral
    // surface used in the day body.
    if (auto* highlights = makeHighlightBlock(input, false)) {
        body->pack_start(*highlights, Gtk::PACK_SHRINK);
    }
    return body;
}

}  // namespace kestrova::recaps::ui
