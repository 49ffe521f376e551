# Finding things: the note search with its jumps, the search sheet's controller, quick open, the
# command registry with its ranking and recency, the palette list, and (widgets/) the sheets.
set(MODULE_DEPS features_ai_retrieval features_hover_peek db notes)
