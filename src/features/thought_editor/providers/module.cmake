# The editor's holders in the app-wide container.
set(MODULE_DEPS db notes document features_thought_editor_services features_thought_editor_state features_thought_editor_sync_port
    features_festive)
