# The festive layer draws with the design system, reads the notes and keeps the synced
# friendship row (the shared sync row form).
set(MODULE_DEPS design db services_sync_wire)
