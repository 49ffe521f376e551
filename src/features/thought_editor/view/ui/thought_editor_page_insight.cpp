// The insights views around a note: the chip on a source note that opens its insight, the list
// of an insight's sources under its document, and the citations [n] that open their source. The
// insights feature makes the widgets; the page only decides when each is shown.
#include "features/thought_editor/view/ui/thought_editor_page.h"

namespace kestrova::thought_editor::view {

namespace {

// Empties a slot and fills it with `widget` (managed), hiding the slot when there is none. The
// widget shows itself once it has something to show.
void fillSlot(Gtk::Box& slot, Gtk::Widget* widget) {
    for (Gtk::Widget* child : slot.get_children()) {
        slot.remove(*child);
        delete child;  // the factories hand out managed widgets, owned by the slot
    }
    if (widget == nullptr) {
        slot.hide();
        return;
    }
    slot.pack_start(*widget, true, true);
    slot.show();
}

}  // namespace

void ThoughtEditorPage::refreshInsightViews() {
    const auto& note = state_->currentThought();
    const std::optional<std::int64_t> chipFor =
        note && !note->deleted && options_.insightSourceChip ? note->insightId : std::nullopt;
    if (chipFor != chipInsight_) {
        chipInsight_ = chipFor;
        Gtk::Widget* chip = nullptr;
        if (chipFor) {
            chip = options_.insightSourceChip(*chipFor, [this, id = *chipFor, alive = alive_] {
                if (*alive) {
                    navigateToThought(id);
                }
            });
        }
        fillSlot(insightChipSlot_, chip);
    }
    const std::optional<std::int64_t> sectionFor =
        note && note->isInsight && options_.insightSourcesSection
            ? std::optional<std::int64_t>(note->id)
            : std::nullopt;
    if (sectionFor != sectionInsight_) {
        sectionInsight_ = sectionFor;
        fillSlot(insightSectionSlot_,
                 sectionFor ? options_.insightSourcesSection(*sectionFor) : nullptr);
    }
}

void ThoughtEditorPage::openCitation(int n) {
    const auto& note = state_->currentThought();
    if (!note || !note->isInsight || !options_.insightSources.citedSource) {
        showToast("No source found for [" + std::to_string(n) + "]");
        return;
    }
    auto open = [](ThoughtEditorPage* page, std::shared_ptr<bool> alive,
                   Task<std::optional<std::int64_t>> finding, std::int64_t from,
                   int n) -> Task<void> {
        std::optional<std::int64_t> source;
        try {
            source = co_await std::move(finding);
        } catch (const std::exception& e) {
            g_warning("resolving a citation failed: %s", e.what());
        }
        if (!*alive || page->state_->activeThoughtId() != from) {
            co_return;
        }
        if (!source) {
            page->showToast("No source found for [" + std::to_string(n) + "]");
            co_return;
        }
        page->navigateToThought(*source);
    };
    spawn(open(this, alive_, options_.insightSources.citedSource(note->id, n), note->id, n),
          "opening a cited source");
}

}  // namespace kestrova::thought_editor::view
