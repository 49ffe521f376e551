// The content of the "Building local memory" dialog: headline and percentage, progress bar,
// progress line, state rows, the order of work by tier and the explanation. It shows what it is
// given; the owner calls update() when the status, tier counts or runtime change.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>

#include "features/ai/retrieval/models/ai_embedding_index_status.h"
#include "features/ai/retrieval/models/ai_retrieval_index_runtime.h"
#include "features/ai/retrieval/services/ai_retrieval_index_repository.h"

namespace kestrova::retrieval {

struct IndexDetailsInput {
    std::optional<AiEmbeddingIndexStatus> status;  // none: "Starting up…"
    std::optional<RemainingByTier> remaining;
    AiRetrievalIndexRuntime runtime;
    // The "Model" value from the search model's install state; none: the model state's label.
    std::optional<std::string> modelValue;
    // The "Engine" row, shown once the placement is known ("Checking…" or where it runs).
    std::optional<std::string> engineValue;
};

class EmbeddingIndexDetailsView : public Gtk::ScrolledWindow {
  public:
    EmbeddingIndexDetailsView();
    void update(const IndexDetailsInput& input);

  private:
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 8};
};

// A modal dialog titled "Building local memory" around the view, with the "Got it" button.
std::unique_ptr<Gtk::Dialog> makeEmbeddingIndexDetailsDialog(Gtk::Window* parent,
                                                             EmbeddingIndexDetailsView*& view);

}  // namespace kestrova::retrieval
