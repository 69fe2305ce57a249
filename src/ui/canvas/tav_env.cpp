#include "ui/canvas/tav_env.h"

#include <QJSEngine>
#include <QQmlEngine>

TavEnv::TavEnv(QObject *parent) : QObject(parent) {}

TavEnv *TavEnv::instance()
{
    static TavEnv *env = new TavEnv;
    return env;
}

TavEnv *TavEnv::create(QQmlEngine *, QJSEngine *)
{
    TavEnv *env = instance();
    QJSEngine::setObjectOwnership(env, QJSEngine::CppOwnership);
    return env;
}

void TavEnv::setTvDevice(bool on)
{
    if (_tvDevice == on)
        return;
    _tvDevice = on;
    emit tvDeviceChanged();
}

void TavEnv::addVideoScreen()
{
    ++_videoScreens;
    emit videoScreensChanged();
}

void TavEnv::removeVideoScreen()
{
    if (_videoScreens == 0)
        return;
    --_videoScreens;
    emit videoScreensChanged();
}

void TavEnv::setScale(qreal scale, qreal windowPixelRatio)
{
    const qreal ratio = scale * windowPixelRatio;
    if (qFuzzyCompare(_scale, scale) && qFuzzyCompare(_pixelRatio, ratio))
        return;
    _scale = scale;
    _pixelRatio = ratio;
    emit scaleChanged();
}
