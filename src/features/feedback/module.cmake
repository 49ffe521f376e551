# The "Copied" chip and the width cap of the feedback screen come from the app frame.
set(MODULE_DEPS app_frame)
