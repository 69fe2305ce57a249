// The phase switch of the root page: which page the session's phase shows, under which key, whether the
// change fades, and the closing of every pushed page once the session leaves home.
#pragma once

#include "ui/session/session_face.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class Frames;
class Navigator;

class RootSwitch : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("ui/nav/navigator.h")
    Q_PROPERTY(SessionFace::Phase phase READ phase WRITE setPhase NOTIFY keyChanged)
    Q_PROPERTY(QString key READ key NOTIFY keyChanged)
    // The navigator whose pushed pages close when home is left.
    Q_PROPERTY(Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
    // The cross-fade between two keys, ms (tests set 0).
    Q_PROPERTY(int fadeMs READ fadeMs CONSTANT)

public:
    // QML makes the switch: its frames are the canvas's, unless a test gives its own before the first phase.
    explicit RootSwitch(QObject *parent = nullptr);
    void setFrames(Frames *frames) { _frames = frames; }

    static QString keyFor(SessionFace::Phase phase);
    // A change from one key to another fades; the same key updates the page in place.
    static bool fades(const QString &from, const QString &to);
    static int fadeMsDefault;
    // How long the boot page stays at least when a retry from an issue screen brings it up, ms.
    static int retryHoldMsDefault;

    SessionFace::Phase phase() const { return _phase; }
    void setPhase(SessionFace::Phase phase);
    QString key() const { return _key; }
    Navigator *navigator() const { return _nav; }
    void setNavigator(Navigator *nav);
    int fadeMs() const { return fadeMsDefault; }

signals:
    void keyChanged();
    void navigatorChanged();
    // A new key to show; fade tells whether the old page cross-fades out.
    void switched(const QString &key, bool fade);

private:
    void _show(const QString &key);

    SessionFace::Phase _phase = SessionFace::Phase::Boot;
    QString _pending;
    QTimer _hold;
    bool _shown = false;
    QString _key;
    QPointer<Navigator> _nav;
    Frames *_frames;
};
