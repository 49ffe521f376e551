// The app's side of AI formatting over its container: the default chat settings' model resolved
// for a one-shot action (cloud when available, else the on-device model that stands in), the
// format step's request on that model's runtime, the sensitivity question over the database
// and the failure texts.
#pragma once

#include <stdexcept>

#include "core/state/provider_container.h"
#include "db/app_database.h"
#include "features/thought_editor/ai/ai_markdown_format_run.h"

namespace kestrova::thought_editor {

// The model cannot run here (not downloaded, no runtime): its reason is the run's message, never
// a draft to format with.
class AiFormatModelUnavailableError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The format step's request on the runtime that answers for the model.
AiFormatRequest aiFormatRequestFor(ProviderContainer& container,
                                   const ai::AiActionModelReady& model);

// Everything but the dialog, the toast and the focus (the page's own). Both must outlive every
// editor (the app's container holds them).
AiMarkdownFormatPorts appAiFormatPorts(ProviderContainer& container, db::AppDatabase& database,
                                       std::int64_t thoughtId);

}  // namespace kestrova::thought_editor
