# The "Copied" chip (through the design layer's port) and the width cap come from design.
set(MODULE_DEPS design)
