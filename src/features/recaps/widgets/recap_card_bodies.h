// The bodies of the card sheet: the day card's metric rows, the week and year cards' summary
// and tiles, and the month card's three slides, with the metric pieces they share.
#pragma once

#include <gtkmm/box.h>

#include <memory>

#include "features/recaps/models/recap_card_model.h"
#include "features/recaps/services/recap_repository.h"

namespace kestrova::recaps::ui {

struct RecapBodyInput {
    RecapCardModel card;
    std::shared_ptr<RecapRepository> repository;  // may be null: names stay placeholders
    bool revealSensitive = false;
    double windowHeight = 800;
};

Gtk::Widget* makeDayBody(const RecapBodyInput& input);
Gtk::Widget* makePeriodBody(const RecapBodyInput& input);
Gtk::Widget* makeMonthBody(const RecapBodyInput& input);

// Shared by the month slides.
Gtk::Widget* makeTileGrid(const RecapJson& totals);
Gtk::Widget* makeBadgeRow(const std::vector<std::string>& badges);
Gtk::Widget* makeDayPatternCard(const std::vector<std::string>& lines);
// The "Most time in thought / river" strips; none when both ids are blank.
Gtk::Widget* makeHighlightBlock(const RecapBodyInput& input, bool emphasised);
Gtk::Widget* makeSectionHeadline(const std::string& title, const std::string& subtitle,
                                 const std::string& icon);

// The month's totals against last month and the average month, one selectable row per metric.
Gtk::Widget* makeMonthlyComparisonChart(const RecapJson& monthlyComparison);
// "River race: …" or "Favorite river: …", named once the lookups are back.
Gtk::Widget* makeRiverRivalryCard(const RecapBodyInput& input);

}  // namespace kestrova::recaps::ui
