/*
 * Both operations throw std::runtime_error with the stored reason; the unreachable co_return makes
 * each body a coroutine, so the throw happens inside it.
 */
#include "features/ai/runtime/litert/litert_runtime.h"

#include <stdexcept>

namespace kestrova::ai {

Task<void> UnavailableLiteRtRuntime::activate(LocalChatModel) {
    throw std::runtime_error(reason_);
    co_return;
}

Task<std::shared_ptr<LiteRtModel>> UnavailableLiteRtRuntime::loadActiveModel(LiteRtLoadOptions) {
    throw std::runtime_error(reason_);
    co_return nullptr;
}

}  // namespace kestrova::ai
