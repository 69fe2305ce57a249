#include "ui/ui_module.h"

#include <QQmlEngine>

void qml_register_types_Tavlo(); // generated with the module

namespace tavlo::ui {

void prepareEngine(QQmlEngine *engine)
{
    // Referencing the generated registration keeps it (and the module's static registration) in a static link.
    static const bool registered = [] {
        qml_register_types_Tavlo();
        return true;
    }();
    (void)registered;
    if (engine && !engine->importPathList().contains(QStringLiteral("qrc:/qt/qml")))
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
}

} // namespace tavlo::ui
