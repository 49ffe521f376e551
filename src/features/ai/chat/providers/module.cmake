# The app-wide holders of what the chat's reply runs are doing, for views and background work
# that follow the runs without a session controller.
set(MODULE_DEPS)
