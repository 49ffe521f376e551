# The entry point: start-up order, the start-up and failure screens, and the composition of the
# shell. It runs the on-device model self-test before the UI starts, opens the database behind
# its safety copy, installs the error log and reporter, starts the backend client, and joins the
# router, the root state, the root prompts and the application frame.
set(MODULE_DEPS kestro_llama design db notes document features_feedback features_home_screen
  features_settings_screen_data_hub features_settings_screen_files
  features_settings_screen_notification_pages
  features_sensitive features_composer features_cloud_sync_account services_backend
  features_cloud_sync app_router app_widgets app_root app_prompts app_frame
  features_thought_editor_view features_thought_editor_providers features_search_sheets
  features_thought_editor_media features_ai_embeddings features_thought_editor_export
  features_ai_runtime features_ai_harness features_ai_chat features_ai_cloud features_recaps
  features_todos features_archive features_hover_peek features_notifications
  features_recall features_festive features_settings_screen features_constellation_graph
  features_calendar
  features_ai_chat_presentation_send features_ai_edits features_insights)
