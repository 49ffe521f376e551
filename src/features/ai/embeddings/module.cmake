# Search by meaning on the llama.cpp runtime: the embedding engine's tokenizer, the search-model
# service, its installer and install controller, the background indexer and its indicators.
set(MODULE_DEPS features_ai_retrieval features_ai_runtime kestro_llama features_ai_chat_providers)

# The pinned search-model file on the model hub, like the chat catalogue's: its path under the
# hub, its size in bytes (0: not published yet) and its digest from the build's digest file.
set(KESTROVA_SEARCH_MODEL_PATH "/ggml-org/embeddinggemma-300M-GGUF/resolve/main/embeddinggemma-300M-Q8_0.gguf"
  CACHE STRING "Search model file under the model hub")
set(KESTROVA_SEARCH_MODEL_SIZE "0" CACHE STRING "Size in bytes of the pinned search model file")
set(KESTROVA_SEARCH_MODEL_NAME "EmbeddingGemma 300M" CACHE STRING "Search model display name")
target_compile_definitions(mc_${id} PRIVATE
  KESTROVA_SEARCH_MODEL_PATH="${KESTROVA_SEARCH_MODEL_PATH}"
  KESTROVA_SEARCH_MODEL_SIZE=${KESTROVA_SEARCH_MODEL_SIZE}
  KESTROVA_SEARCH_MODEL_NAME="${KESTROVA_SEARCH_MODEL_NAME}")
