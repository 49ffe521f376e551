# The sync import's way into the editor: its editor port over the draft store, the undo history
# and the editing tracker.
set(MODULE_DEPS db features_cloud_sync features_thought_editor_services)
