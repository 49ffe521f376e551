# AI in the note editor without widgets: accepted AI edits applied to the open note, the AI
# formatting run, the landed-text highlight, and the rules of the AI sheet and its edge glow
# (their widgets are the editor view's).
set(MODULE_DEPS document features_thought_editor_state features_ai_chat features_ai_chat_providers
    features_ai_harness design)
