// The entry of the application library: the host executable loads the library at run time and calls
// tavlo_app_main with its window and platform services; the result is the program's exit code.
#include "startup.h"

#include <QtGlobal>
#include <type_traits>

extern "C" Q_DECL_EXPORT int tavlo_app_main(HostServices *host)
{
    if (!host)
        return appEntryRefused;
    return runApplication(*host);
}

static_assert(std::is_same_v<decltype(&tavlo_app_main), AppEntry>, "the entry has the type the host calls");
