# Local notifications: the preferences row and occurrence bookkeeping, the scheduler that plans
# note notifications, tap routing and AI-reply alerts, the reminder sheet and permission prompt.
set(MODULE_DEPS db design notes services_notifications)
target_link_libraries(mc_${id} PUBLIC PkgConfig::ICU)
