// Linked into every program of the sanitizer build only. Graphics and video drivers (Mesa, VA-API,
// VDPAU) are unloaded when their display closes, before the leak check runs at exit; their frames
// are then nameless and no suppression can name them. Keeping every library loaded lets the check
// show, and the suppression file name, the library that keeps the memory.
int dlclose(void *handle)
{
    (void)handle;
    return 0;
}
