# AI edits to notes: applying an accepted offer to the stored note (with its undo), and the
# pending edits list the composer shows above its field.
set(MODULE_DEPS features_ai_chat features_ai_chat_providers notes document
    features_thought_editor_services)
