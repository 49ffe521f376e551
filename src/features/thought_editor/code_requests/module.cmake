#The code block's edit requests over the document model: kept apart from the code module so that
#the model's own module may use the language table without a cycle.
set(MODULE_DEPS document features_thought_editor_code)
