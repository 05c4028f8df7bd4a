// The shared library's own translation unit; its code comes whole from corvash_core and corvash_gui.
