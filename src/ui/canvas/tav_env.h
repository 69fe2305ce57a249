// Process-wide facts of the UI that views read: the TV flag, the count of open video screens and the
// design canvas's scale. (First form: the canvas work fills in the behaviour.)
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

class TavEnv : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The TV flag: false on this platform; start-up copies the platform's flag once, tests may set it.
    Q_PROPERTY(bool tvDevice READ tvDevice WRITE setTvDevice NOTIFY tvDeviceChanged)
    // Open video screens (the live screen and the player add themselves while they exist).
    Q_PROPERTY(int videoScreens READ videoScreens NOTIFY videoScreensChanged)
    // The canvas scale s and the pixel ratio the views see (window pixel ratio × s), for decoding images at
    // the size they are drawn.
    Q_PROPERTY(qreal scale READ scale NOTIFY scaleChanged)
    Q_PROPERTY(qreal pixelRatio READ pixelRatio NOTIFY scaleChanged)

public:
    static TavEnv *instance();
    static TavEnv *create(QQmlEngine *, QJSEngine *);

    bool tvDevice() const { return _tvDevice; }
    void setTvDevice(bool on);

    int videoScreens() const { return _videoScreens; }
    Q_INVOKABLE void addVideoScreen();
    Q_INVOKABLE void removeVideoScreen();

    qreal scale() const { return _scale; }
    qreal pixelRatio() const { return _pixelRatio; }
    void setScale(qreal scale, qreal windowPixelRatio);

signals:
    void tvDeviceChanged();
    void videoScreensChanged();
    void scaleChanged();

private:
    explicit TavEnv(QObject *parent = nullptr);
    bool _tvDevice = false;
    int _videoScreens = 0;
    qreal _scale = 1.0;
    qreal _pixelRatio = 1.0;
};
