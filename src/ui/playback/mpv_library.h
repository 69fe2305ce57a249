// libmpv, opened by name at run time: LIBMPV_LIBRARY_PATH when set, else the platform's library name.
// The program runs without it (nothing plays); a failure is reported once, as a fixed text.
#pragma once

#include <QString>
#include <mpv/client.h>
#include <mpv/render.h>

class MpvLibrary
{
public:
    // The entry points the player uses; null until load() succeeded.
    struct Api
    {
        decltype(&::mpv_client_api_version) client_api_version = nullptr;
        decltype(&::mpv_error_string) error_string = nullptr;
        decltype(&::mpv_free) free = nullptr;
        decltype(&::mpv_create) create = nullptr;
        decltype(&::mpv_initialize) initialize = nullptr;
        decltype(&::mpv_terminate_destroy) terminate_destroy = nullptr;
        decltype(&::mpv_set_option_string) set_option_string = nullptr;
        decltype(&::mpv_set_property) set_property = nullptr;
        decltype(&::mpv_set_property_string) set_property_string = nullptr;
        decltype(&::mpv_get_property) get_property = nullptr;
        decltype(&::mpv_get_property_string) get_property_string = nullptr;
        decltype(&::mpv_get_property_async) get_property_async = nullptr;
        decltype(&::mpv_observe_property) observe_property = nullptr;
        decltype(&::mpv_command_node) command_node = nullptr;
        decltype(&::mpv_command_async) command_async = nullptr;
        decltype(&::mpv_command) command = nullptr;
        decltype(&::mpv_request_log_messages) request_log_messages = nullptr;
        decltype(&::mpv_wait_event) wait_event = nullptr;
        decltype(&::mpv_set_wakeup_callback) set_wakeup_callback = nullptr;
        decltype(&::mpv_free_node_contents) free_node_contents = nullptr;
        decltype(&::mpv_render_context_create) render_context_create = nullptr;
        decltype(&::mpv_render_context_render) render_context_render = nullptr;
        decltype(&::mpv_render_context_set_update_callback) render_context_set_update_callback = nullptr;
        decltype(&::mpv_render_context_update) render_context_update = nullptr;
        decltype(&::mpv_render_context_report_swap) render_context_report_swap = nullptr;
        decltype(&::mpv_render_context_free) render_context_free = nullptr;
    };

    // Opens the library once per process; later calls answer the first outcome.
    static bool load();
    static bool loaded();
    // Empty after a successful load; else "library not found", "missing symbol <name>" or
    // "client API <major>.<minor> not supported".
    static QString error();
    static const Api &api();
    // The file name that was tried (the environment's path, or the platform's name).
    static QString libraryName();
};
