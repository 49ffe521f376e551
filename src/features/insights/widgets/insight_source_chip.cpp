/*
 * Provides a button naming the insight a source belongs to, and a factory that fills it in later.
 * The factory returns a hidden chip at once, while a coroutine reads the insight and asks the
 * sensitive-notes lock. The chip gets its title and appears after both have answered in its
 * favour. A theme signal keeps its "dark" class current.
 */
#include "features/insights/widgets/insight_source_chip.h"

#include <algorithm>

#include "core/async/task.h"
#include "design/widgets/theme_runtime.h"
#include "features/insights/logic/insight_source_labels.h"
#include "features/insights/widgets/insights_styles.h"
#include "notes/providers/repository_providers.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::insights {

InsightSourceChip::InsightSourceChip(std::optional<std::string> insightTitle,
                                     std::function<void()> onTap)
    : onTap_(std::move(onTap)) {
    installInsightsStyles();
    set_name("insight-source-chip");
    set_halign(Gtk::ALIGN_START);
    get_style_context()->add_class("insight-chip");
    icon_.set_from_icon_name("mail-reply-sender-symbolic", Gtk::ICON_SIZE_MENU);
    icon_.set_pixel_size(14);
    label_.set_ellipsize(Pango::ELLIPSIZE_END);
    label_.set_single_line_mode(true);
    label_.set_xalign(0);
    row_.pack_start(icon_, false, false);
    row_.pack_start(label_, true, true);
    add(row_);
    signal_clicked().connect([this] { activate(); });
    theme_ = design::ThemeRuntime::instance().signalChanged().connect([this] { followTheme(); });
    // The signal reports changes, so the theme already in force is applied by hand once.
    followTheme();
    setInsightTitle(insightTitle);
    show_all_children();
}

InsightSourceChip::~InsightSourceChip() {
    // Tokens handed out earlier stop reporting alive, which makes a pending fill leave the chip
    // alone. The theme handler captures this, so it is disconnected as well.
    guard_.dispose();
    theme_.disconnect();
}

void InsightSourceChip::setInsightTitle(const std::optional<std::string>& title) {
    const std::string text = sourceChipText(title);
    label_.set_text(text);
    // The label may be cut off at the width cap; the tooltip carries the full text.
    set_tooltip_text("Open parent insight \u00b7 " + text);
}

void InsightSourceChip::activate() {
    if (onTap_) {
        onTap_();
    }
}

void InsightSourceChip::followTheme() {
    auto style = get_style_context();
    if (design::ThemeRuntime::instance().target().isDark()) {
        style->add_class("dark");
    } else {
        style->remove_class("dark");
    }
}

void InsightSourceChip::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Gtk::Button::get_preferred_width_vfunc(minimum, natural);
    // Capping both values keeps the minimum from exceeding the natural width, and a long title
    // ellipsizes instead of widening the chip.
    minimum = std::min(minimum, kMaxWidth);
    natural = std::min(natural, kMaxWidth);
}

InsightSourceChip* makeInsightSourceChip(ProviderContainer& container, std::int64_t insightId,
                                         std::function<void()> open) {
    auto* chip = Gtk::make_managed<InsightSourceChip>(std::nullopt, std::move(open));
    // A parent's show_all must not reveal the untitled chip. Without a repository it stays hidden
    // for good.
    chip->set_no_show_all(true);
    auto thoughts = container.read(notes::thoughtsRepositoryProvider);
    if (!thoughts) {
        return chip;
    }
    // Everything is passed as a parameter because those are copied into the coroutine's frame;
    // captures would die with the local lambda when this function returns.
    auto fill = [](InsightSourceChip* chip, LifetimeToken alive, ProviderContainer* container,
                   std::shared_ptr<notes::ThoughtsRepository> thoughts,
                   std::int64_t insightId) -> Task<void> {
        auto reading = thoughts->getThoughtById(insightId);
        const auto insight = co_await std::move(reading);
        // The chip may be destroyed during any wait, so the token is tested before the pointer is
        // used.
        if (!alive.isAlive() || !insight || insight->deleted) {
            co_return;
        }
        // An insight the sensitive-notes lock hides gets no chip: its title stays hidden.
        auto asking = container->future(sensitive::vaultHidesThoughtProvider);
        const sensitive::ThoughtPredicate hides = co_await std::move(asking);
        if (!alive.isAlive() || !hides || hides(*insight)) {
            co_return;
        }
        chip->setInsightTitle(insight->title);
        // show_all skips a widget whose no-show-all flag is set, so the flag is cleared first.
        chip->set_no_show_all(false);
        chip->show_all();
    };
    spawn(fill(chip, chip->token(), &container, std::move(thoughts), insightId),
          "reading a source's insight");
    return chip;
}

}  // namespace kestrova::insights
