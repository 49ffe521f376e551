# The privacy cover draws with the design system's ink tokens.
set(MODULE_DEPS db design notes)
