// The account panel of the settings screen: how the device is signed in (partner, device address, device
// key, version), copying the address and key, and signing out of a partner account or removing the
// current list, each confirmed first, with its busy flag and the message of the last failure, which stays
// while the user visits other panels.
#pragma once

#include "ui/screens/settings/settings_rows.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class SettingsController;

class AccountPanelController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the settings screen")
    Q_PROPERTY(QString partnerName READ partnerName NOTIFY factsChanged)  // "" when no partner line shows
    Q_PROPERTY(QString macText READ macText NOTIFY factsChanged)
    Q_PROPERTY(QString keyText READ keyText NOTIFY factsChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    // Which of the two buttons the panel offers (at most one).
    Q_PROPERTY(bool offersLogout READ offersLogout NOTIFY factsChanged)
    Q_PROPERTY(bool offersRemoval READ offersRemoval NOTIFY factsChanged)
    Q_PROPERTY(bool signingOut READ signingOut NOTIFY flagsChanged)
    Q_PROPERTY(bool removing READ removing NOTIFY flagsChanged)
    Q_PROPERTY(QString message READ message NOTIFY flagsChanged)

public:
    explicit AccountPanelController(SettingsController *screen);

    QString partnerName() const;
    QString macText() const { return accountFactValue(_macDisplay()); }
    QString keyText() const { return accountFactValue(_deviceKey()); }
    QString versionText() const;
    AccountButton button() const;
    bool offersLogout() const { return button() == AccountButton::logout; }
    bool offersRemoval() const { return button() == AccountButton::removeList; }
    bool signingOut() const { return _signingOut; }
    bool removing() const { return _removing; }
    QString message() const { return _message; }
    // The account or the open list changed: the facts may differ.
    void refresh() { emit factsChanged(); }

    // The layout's breakpoints: the device facts side by side, the head kept while the rest scrolls.
    Q_INVOKABLE bool factsSideBySide(qreal contentWidth) const { return accountFactsSideBySide(contentWidth); }
    Q_INVOKABLE bool headFixed(qreal contentHeight) const { return accountHeadFixed(contentHeight); }

    Q_INVOKABLE void copy();
    Q_INVOKABLE void logout();
    Q_INVOKABLE void removeList();

    QCoro::Task<void> _logout();
    QCoro::Task<void> _removeList();

signals:
    void factsChanged();
    void flagsChanged();

private:
    QString _macDisplay() const;
    QString _deviceKey() const;
    bool _open() const;

    SettingsController *_screen;
    bool _signingOut = false;
    bool _removing = false;
    QString _message;
};
