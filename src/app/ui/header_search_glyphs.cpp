#include "app/ui/header_search_glyphs.h"

#include <gtkmm/dialog.h>

#include "features/ai/embeddings/providers/embedding_providers.h"
#include "features/ai/embeddings/widgets/search_indicators.h"
#include "features/ai/retrieval/providers/retrieval_providers.h"
#include "features/ai/retrieval/widgets/embedding_index_details_view.h"

namespace kestrova::app {

namespace {

void showIndexDetails(ProviderContainer& container, Gtk::Widget& from) {
    retrieval::EmbeddingIndexDetailsView* view = nullptr;
    auto* parent = dynamic_cast<Gtk::Window*>(from.get_toplevel());
    auto dialog = retrieval::makeEmbeddingIndexDetailsDialog(parent, view);
    const auto status = container.read(retrieval::aiEmbeddingIndexStatusProvider);
    const auto* value = status.valueOrNull();
    retrieval::IndexDetailsInput input;
    if (value) {
        input.status = *value;
    }
    input.runtime = container.read(embeddings::aiRetrievalIndexRuntimeProvider);
    input.modelValue =
        embeddings::modelRowValue(container.read(embeddings::searchModelInstallProvider));
    const auto placement = container.read(embeddings::searchModelPlacementProvider);
    input.engineValue = placement ? embeddings::placementText(*placement) : "Checking…";
    view->update(input);
    dialog->run();
}

}  // namespace

HeaderStatusGlyph headerSearchGlyphs(ProviderContainer& container,
                                     std::function<void()> openSearchSettings) {
    return [&container, openSearchSettings](HeaderItemKind kind,
                                            bool compact) -> std::unique_ptr<Gtk::Widget> {
        if (kind == HeaderItemKind::searchModelDownload) {
            return embeddings::makeSearchStatusGlyph(
                container, embeddings::SearchGlyphKind::searchModelDownload, compact,
                {.openSearchSettings = openSearchSettings, .openIndexDetails = {}},
                embeddings::probeSearchRuntime);
        }
        if (kind == HeaderItemKind::indexingActivity) {
            auto mark = embeddings::makeSearchStatusGlyph(
                container, embeddings::SearchGlyphKind::indexingActivity, compact, {},
                embeddings::probeSearchRuntime);
            Gtk::Widget* raw = mark.get();
            if (auto* button = dynamic_cast<Gtk::Button*>(raw)) {
                button->signal_clicked().connect(
                    [&container, raw] { showIndexDetails(container, *raw); });
            }
            return mark;
        }
        return nullptr;
    };
}

}  // namespace kestrova::app
