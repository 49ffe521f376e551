# The editor's holders in the app-wide container.
set(MODULE_DEPS db features_home_screen features_thought_editor features_thought_editor_services
  features_thought_editor_state features_thought_editor_sync_port)
