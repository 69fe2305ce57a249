/*
 * Opens libmpv at run time and fills a table of its functions. load() does the work once and keeps
 * the outcome in one process-wide State, which loaded(), error() and api() read. The table is
 * published only after all symbols are found and the version is accepted, so callers see either a
 * full table or null pointers.
 */
#include "ui/playback/mpv_library.h"

#include <QLibrary>

namespace {
struct State
{
    bool tried = false;
    bool ok = false;
    QString error;
    QString name;
    MpvLibrary::Api api;
    QLibrary lib;
};

State &state()
{
    static State s;
    return s;
}

// F is deduced from the slot, so the cast always matches the field's declared signature. Only the
// first missing symbol is recorded, although later ones are still looked up.
template <class F>
bool resolve(QLibrary &lib, F &slot, const char *symbol, QString &error)
{
    slot = reinterpret_cast<F>(lib.resolve(symbol));
    if (!slot && error.isEmpty())
        error = QStringLiteral("missing symbol ") + QLatin1String(symbol);
    return slot != nullptr;
}
}  // namespace

QString MpvLibrary::libraryName()
{
    // A variable that is set but empty counts as unset.
    const QString env = qEnvironmentVariable("LIBMPV_LIBRARY_PATH");
    return env.isEmpty() ? QStringLiteral("libmpv.so.2") : env;
}

bool MpvLibrary::load()
{
    State &s = state();
    if (s.tried)
        return s.ok;
    // Set before the attempt, so a failure is final: later calls return false without trying
    // again, even if the environment has changed.
    s.tried = true;
    s.name = libraryName();
    s.lib.setFileName(s.name);
    if (!s.lib.load()) {
        s.error = QStringLiteral("library not found");
        return false;
    }
    // Filled locally first, so a failure below leaves the shared table all null.
    Api a;
    QString err;
// #sym turns the symbol into the string to look up, while the field fixes its type. The result of
// resolve() is not used here; err gathers the failure for one test after the list.
#define TAVLO_MPV(field, sym) resolve(s.lib, a.field, #sym, err)
    TAVLO_MPV(client_api_version, mpv_client_api_version);
    TAVLO_MPV(error_string, mpv_error_string);
    TAVLO_MPV(free, mpv_free);
    TAVLO_MPV(create, mpv_create);
    TAVLO_MPV(initialize, mpv_initialize);
    TAVLO_MPV(terminate_destroy, mpv_terminate_destroy);
    TAVLO_MPV(set_option_string, mpv_set_option_string);
    TAVLO_MPV(set_property, mpv_set_property);
    TAVLO_MPV(set_property_string, mpv_set_property_string);
    TAVLO_MPV(get_property, mpv_get_property);
    TAVLO_MPV(get_property_string, mpv_get_property_string);
    TAVLO_MPV(get_property_async, mpv_get_property_async);
    TAVLO_MPV(observe_property, mpv_observe_property);
    TAVLO_MPV(command_node, mpv_command_node);
    TAVLO_MPV(command_async, mpv_command_async);
    TAVLO_MPV(command, mpv_command);
    TAVLO_MPV(request_log_messages, mpv_request_log_messages);
    TAVLO_MPV(wait_event, mpv_wait_event);
    TAVLO_MPV(set_wakeup_callback, mpv_set_wakeup_callback);
    TAVLO_MPV(free_node_contents, mpv_free_node_contents);
    TAVLO_MPV(render_context_create, mpv_render_context_create);
    TAVLO_MPV(render_context_render, mpv_render_context_render);
    TAVLO_MPV(render_context_set_update_callback, mpv_render_context_set_update_callback);
    TAVLO_MPV(render_context_update, mpv_render_context_update);
    TAVLO_MPV(render_context_report_swap, mpv_render_context_report_swap);
    TAVLO_MPV(render_context_free, mpv_render_context_free);
#undef TAVLO_MPV
    // This test must come before the version check, which calls through one of the resolved
    // pointers.
    if (!err.isEmpty()) {
        s.error = err;
        s.lib.unload();
        return false;
    }
    // The major version must match the headers we were built with; minors only add.
    const unsigned long v = a.client_api_version();
    // The major version is in the high 16 bits and the minor in the low 16. With headers at 2.1, a
    // 2.3 library passes, 2.0 fails on the minor and 3.0 on the major.
    if ((v >> 16) != (MPV_CLIENT_API_VERSION >> 16) || (v & 0xffff) < (MPV_CLIENT_API_VERSION & 0xffff)) {
        s.error = QStringLiteral("client API %1.%2 not supported").arg(v >> 16).arg(v & 0xffff);
        s.lib.unload();
        return false;
    }
    s.api = a;
    s.ok = true;
    return true;
}

bool MpvLibrary::loaded() { return state().ok; }

QString MpvLibrary::error() { return state().error; }

// The reference stays valid until the program exits, but its pointers may be called only when
// loaded() is true.
const MpvLibrary::Api &MpvLibrary::api() { return state().api; }
