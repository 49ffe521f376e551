# The task board: the board model over the notes data layer, and its screen.
set(MODULE_DEPS db design notes)
