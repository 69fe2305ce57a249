// The settings screen's dialogs over the kit: the confirmation (Cancel primary and focused), the PIN steps
// and the password question of the PIN reset; and the clipboard and the page stack it acts on.
#pragma once

#include "ui/screens/settings/settings_controller.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The password dialog's check: the typed text goes to C++ only through check(), and the answer is the
// refusal text, or "" when accepted.
class SettingsPasswordCheck : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings screen")
public:
    SettingsPasswordCheck(SettingsDeps::PasswordCheck check, QObject *parent) : QObject(parent), _check(std::move(check)) {}
    Q_INVOKABLE QString check(const QString &password) const;

private:
    SettingsDeps::PasswordCheck _check;
};

// Fills the members of deps that are empty with the dialogs over screen's view.
void settingsDefaultDialogs(SettingsController *screen, SettingsDeps &deps);
