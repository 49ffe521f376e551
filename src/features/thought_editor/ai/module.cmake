# AI in the note editor: accepted AI edits applied to the open note, the AI formatting run and
# its review, the landed-text highlight, and (under ui/) the AI sheet, its edge glow, the
# aurora band and the review panel.
set(MODULE_DEPS document features_thought_editor_state features_ai_chat features_ai_chat_providers
    features_ai_harness design)
