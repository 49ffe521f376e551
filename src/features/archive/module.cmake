# The archive: restore and permanent delete of notes, the archived list of the selected folder,
# its multi-selection and its screen.
set(MODULE_DEPS db design notes)
