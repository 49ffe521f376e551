# The chat panel's send flow (consent and sensitive gates, images, notes dropped in, settings and
# model choice, exit release) and the checked link and note-draft actions of replies.
set(MODULE_DEPS features_ai_chat notes)
