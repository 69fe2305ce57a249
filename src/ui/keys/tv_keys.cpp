#include "ui/keys/tv_keys.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <limits>

TvKeys::TvKeys(QObject *parent) : QObject(parent) {}

TvKeys *TvKeys::instance()
{
    static TvKeys *keys = new TvKeys;
    return keys;
}

TvKeys *TvKeys::create(QQmlEngine *, QJSEngine *)
{
    TvKeys *keys = instance();
    QJSEngine::setObjectOwnership(keys, QJSEngine::CppOwnership);
    return keys;
}

void TvKeys::setModoControle(bool on)
{
    if (_modoControle == on)
        return;
    _modoControle = on;
    emit modoControleChanged();
}

qint64 TvKeys::sinceLastKey() const
{
    return _lastKey.isValid() ? _lastKey.elapsed() : std::numeric_limits<qint64>::max() / 2;
}
