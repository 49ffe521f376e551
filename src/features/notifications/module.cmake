# Local notifications: the preferences row and occurrence bookkeeping, the scheduler that plans
# note notifications, tap routing and AI-reply alerts, the reminder sheet and permission prompt.
set(MODULE_DEPS db notes services_notifications)
