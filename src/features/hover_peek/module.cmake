# The hover peek: the preview card of a referenced note, its data and its placement.
set(MODULE_DEPS db design notes)
