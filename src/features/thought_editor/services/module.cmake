# The editor's stores: drafts, the persisted undo history, the registry of saves in flight.
set(MODULE_DEPS db notes document)
