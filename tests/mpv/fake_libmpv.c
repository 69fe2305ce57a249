/* A stand-in for libmpv whose failures a test chooses with FAKE_MPV_MODE: "version" reports another client
   API, "create" fails to create a handle, "initialize" creates one that fails to initialise. */
#include <stdlib.h>
#include <string.h>

/* Read from the environment at every call, so a change between two calls takes effect. An unset
   variable gives "", which strcmp can take where NULL would crash. */
static const char *mode(void)
{
    const char *m = getenv("FAKE_MPV_MODE");
    return m ? m : "";
}

/* libmpv keeps the major version in the upper 16 bits: 2 << 16 is version 2.0, and the "version"
   mode answers 1.0. */
unsigned long mpv_client_api_version(void) { return strcmp(mode(), "version") == 0 ? (1UL << 16) : (2UL << 16); }
const char *mpv_error_string(int e)
{
    (void)e;
    return "fake";
}
void mpv_free(void *p) { (void)p; }
void *mpv_create(void)
{
    /* The address of a static serves as a handle that is not null and needs no freeing. */
    static int handle;
    return strcmp(mode(), "create") == 0 ? NULL : &handle;
}
/* Fails in every mode, so no run with this library gets a working player. */
int mpv_initialize(void *h)
{
    (void)h;
    return -1;
}
void mpv_terminate_destroy(void *h) { (void)h; }
int mpv_set_option_string(void *h, const char *n, const char *v)
{
    (void)h;
    (void)n;
    (void)v;
    return 0;
}
/* Gives each remaining function a symbol that can be looked up by name. The stubs take no
   arguments, unlike the real functions. */
#define STUB(name)                                                                                                          \
    int name(void) { return -1; }
STUB(mpv_set_property)
STUB(mpv_set_property_string)
STUB(mpv_get_property)
STUB(mpv_get_property_async)
STUB(mpv_observe_property)
STUB(mpv_command_node)
STUB(mpv_command_async)
STUB(mpv_command)
STUB(mpv_request_log_messages)
STUB(mpv_set_wakeup_callback)
STUB(mpv_free_node_contents)
STUB(mpv_render_context_create)
STUB(mpv_render_context_render)
STUB(mpv_render_context_set_update_callback)
STUB(mpv_render_context_update)
STUB(mpv_render_context_report_swap)
STUB(mpv_render_context_free)
void *mpv_get_property_string(void *h, const char *n)
{
    (void)h;
    (void)n;
    return NULL;
}
void *mpv_wait_event(void *h, double t)
{
    (void)h;
    (void)t;
    return NULL;
}
