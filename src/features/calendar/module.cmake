# The calendar: dated notes and read-only external events in day, week and month views.
set(MODULE_DEPS db design notes utils)
