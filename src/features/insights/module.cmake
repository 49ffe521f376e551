# Insights on screen: the sources of an insight (the list under its document, the ingest screen,
# the chip on a source note) and the twin editor, over the notes layer's insights repository.
# The embedded editors come from the app through a factory, so only the editor's controller
# handle is used here.
set(MODULE_DEPS db design notes features_markdown_field features_thought_editor_state)
