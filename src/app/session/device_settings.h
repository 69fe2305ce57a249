// The device's own settings over the preferences: the language, the stream format, the live grouping and
// the catalog order of movies and series. Every write goes through here and announces itself: each
// setting has its own signal, emitted by the write that changed it, once, and not at all when the value
// stayed. Screens listen to the signals of what they show.
//
// Reads go to the preferences every time, so a value written here is seen at once. GUI thread only.
#pragma once

#include "app/prefs/app_prefs.h"

#include <QObject>
#include <QString>

class DeviceSettings : public QObject
{
    Q_OBJECT

public:
    // The preferences must outlive the settings.
    explicit DeviceSettings(AppPrefs &prefs, QObject *parent = nullptr) : QObject(parent), _prefs(prefs) {}

    QString lang() const { return _prefs.lang(); }  // "en" or "pt"
    void setLang(const QString &lang);
    StreamFormat streamFormat() const { return _prefs.streamFormat(); }
    void setStreamFormat(StreamFormat format);
    bool grouping() const { return _prefs.grouping(); }
    void setGrouping(bool on);
    CatalogOrder catalogOrder(const QString &kind) const { return _prefs.catalogOrder(kind); }  // "movie", "series"
    void setCatalogOrder(const QString &kind, CatalogOrder order);

signals:
    void languageChanged();
    void streamFormatChanged();
    void groupingChanged();
    void orderChanged(const QString &kind);

private:
    AppPrefs &_prefs;
};
