# The star map: seeded layout, light signals, focus mode, camera store and the drawn map with its
# chrome, page, backdrop and launcher icon.
set(MODULE_DEPS db design notes)
