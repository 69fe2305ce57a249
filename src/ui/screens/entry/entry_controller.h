// The sign-in screen's rules: the three inputs, the submission (once at a time, the session's answer shown
// as its translated text, the focus sent to the field the message is about), the code field's error
// look, the mode tabs, Back, the step texts with their filled-in values emphasised, and the layout.
#pragma once

#include "app/session/outcome.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>

class AppSession;

// What the sign-in screen's controller works with. Every member may be left empty.
struct EntryDeps
{
    AppSession *session = nullptr;  // the session face's session when null
    // The session call of a submission: partner (code, user, password as typed) or device identity; the
    // session's own login calls when empty.
    std::function<QCoro::Task<Outcome>(bool partner, QString code, QString user, QString password)> call;
};

class EntryController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString code MEMBER _code NOTIFY inputsChanged)
    Q_PROPERTY(QString user MEMBER _user NOTIFY inputsChanged)
    Q_PROPERTY(QString password MEMBER _password NOTIFY inputsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString errorKey READ errorKey NOTIFY stateChanged)
    // The translated message of the last submission ("" when none).
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool codeError READ codeError NOTIFY stateChanged)

public:
    explicit EntryController(QObject *parent = nullptr);

    // Tests; kept for the controller's life.
    void setDeps(EntryDeps deps);

    bool busy() const { return _busy; }
    QString errorKey() const { return _errorKey; }
    QString errorText() const;
    bool codeError() const { return _codeError; }

    // Submits in the session's entry mode; ignored while a submission runs.
    Q_INVOKABLE void submit();
    // A mode tab: "partner" or "mac". The message goes; the code field keeps its look.
    Q_INVOKABLE void chooseMode(const QString &mode);
    // Back: to the phase that sent the user here; false when there is none (the page asks to quit).
    Q_INVOKABLE bool back();

    // Where the focus goes after a submission answered key: "code", "user", "password" or "submit".
    static QString focusTarget(const QString &key, const QString &code, const QString &user);
    // The text as parts, each {text, strong}: the placeholders "{name}" become strong parts holding their
    // values (the placeholder itself when values has no such name).
    Q_INVOKABLE static QVariantList rich(const QString &text, const QVariantMap &values);
    // The same parts as styled text, every part escaped, the strong ones bold and white.
    Q_INVOKABLE static QString richMarkup(const QString &text, const QVariantMap &values);
    // An address laid out in running text: whole (a word joiner between its characters) when it fits on
    // a line, else breakable only after its separators past the scheme ("https://" stays with the host).
    Q_INVOKABLE static QString addressText(const QString &address, bool fitsOnALine);
    // {wide, panelWidth, formWidth, padding} for a canvas W x H.
    Q_INVOKABLE static QVariantMap layout(qreal width, qreal height);

signals:
    void inputsChanged();
    void stateChanged();
    void errorTextChanged();
    // The view moves the focus: "code", "user", "password" or "submit".
    void focusRequested(const QString &target);

private:
    QCoro::Task<void> _submit();
    AppSession *_session() const;

    EntryDeps _deps;
    QPointer<AppSession> _sessionRef;
    QString _code, _user, _password;
    bool _busy = false;
    QString _errorKey;
    bool _codeError = false;
};
