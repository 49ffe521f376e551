# The document view of the note editor: the headless rules it follows (buffer text of a block,
# link opening, clipboard guard, layout questions) and, under ui/, the GtkTextView-based view,
# its buffer binding, input routing, tag table, embedded block widgets and the routed page.
set(MODULE_DEPS features_thought_editor design features_home_screen)
