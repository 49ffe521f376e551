# The settings' file browser: media search, sections and tile texts, the preview loader with
# capped reads, and the screen with its file actions (ui/) over the media previews.
set(MODULE_DEPS db notes document features_ai_retrieval features_thought_editor_media design)
