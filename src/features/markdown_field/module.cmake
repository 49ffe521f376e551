# The markdown text field of the composers (the home's capture box, the chat composer) and its
# styling rules: markup dimmed or hidden, link chips. Below the home screen and the AI chat, which
# both place it.
set(MODULE_DEPS design document utils)
