# The editor's state holder over the headless editor: loading, drafts, saves, cloud changes,
# persisted undo, title sync and the dead-key guard.
set(MODULE_DEPS db notes document features_thought_editor_services features_thought_editor_media)
