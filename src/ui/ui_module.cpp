#include "ui/ui_module.h"

#include <QLoggingCategory>
#include <QQmlEngine>
#include <cstring>

void qml_register_types_Tavlo();  // generated with the module

namespace tavlo::ui {

namespace {

QLoggingCategory::CategoryFilter g_previousFilter = nullptr;

// Every text field turns word prediction off, so the on-screen keyboard never consults a dictionary: one
// missing for the keyboard's language is no news.
void keyboardLogFilter(QLoggingCategory *category)
{
    if (g_previousFilter)
        g_previousFilter(category);
    if (std::strcmp(category->categoryName(), "qt.virtualkeyboard.hunspell") == 0)
        category->setEnabled(QtWarningMsg, false);
}

}  // namespace

void prepareEngine(QQmlEngine *engine)
{
    // Referencing the generated registration keeps it (and the module's static registration) in a static link.
    static const bool registered = [] {
        qml_register_types_Tavlo();
        g_previousFilter = QLoggingCategory::installFilter(keyboardLogFilter);
        return true;
    }();
    (void)registered;
    if (engine && !engine->importPathList().contains(QStringLiteral("qrc:/qt/qml")))
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
}

}  // namespace tavlo::ui
