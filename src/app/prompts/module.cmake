# The consent dialog comes from the feedback screens, snackbars from the app frame and the
# loader of the first-download card from the shared shell views.
set(MODULE_DEPS app_frame app_widgets features_feedback features_home_screen)
