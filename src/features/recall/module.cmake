# The daily recall: its preferences, the recommendation engine that picks one earlier note a day,
# the history of picks, and the service that plans the notification through the scheduler.
set(MODULE_DEPS db notes features_notifications)
