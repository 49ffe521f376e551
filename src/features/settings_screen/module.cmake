# The settings area: the settings row's repository, the device preference controllers, custom
# themes and the settings pages (shell, general, editor, search, legal, theme).
set(MODULE_DEPS db design document utils features_cloud_sync features_ai_embeddings
  features_ai_retrieval)
