// Entry point of the application library, called by the host executable.
#include <QtGlobal>

extern "C" Q_DECL_EXPORT int tavlo_app_version()
{
    return 0x020003;
}
