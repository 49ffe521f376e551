# The document view of the note editor: the headless rules it follows (buffer text of a block,
# link opening, clipboard guard, layout questions) and, under ui/, the GtkTextView-based view,
# its buffer binding, input routing, tag table, embedded block widgets and the routed page.
set(MODULE_DEPS utils document features_thought_editor_logic_style features_thought_editor_code features_thought_editor_code_requests design notes features_thought_editor_state
    features_thought_editor_ai)
