/*
 * Hands out one function-static object that forwards quit() to Qt; callers must not delete it.
 */
#include "core/device/app_exit.h"

#include <QCoreApplication>

namespace {
class ApplicationExit final : public AppExit
{
public:
    void quit() override { QCoreApplication::quit(); }
};
}  // namespace

AppExit *AppExit::application()
{
    static ApplicationExit exit;
    return &exit;
}
