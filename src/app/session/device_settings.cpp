#include "app/session/device_settings.h"

// Each write is stored as before (an absent setting becomes explicit), and announced only when what a
// reader sees differs.

void DeviceSettings::setLang(const QString &lang)
{
    const QString before = _prefs.lang();
    _prefs.setLang(lang);
    if (_prefs.lang() != before)
        emit languageChanged();
}

void DeviceSettings::setStreamFormat(StreamFormat format)
{
    const StreamFormat before = _prefs.streamFormat();
    _prefs.setStreamFormat(format);
    if (_prefs.streamFormat() != before)
        emit streamFormatChanged();
}

void DeviceSettings::setGrouping(bool on)
{
    const bool before = _prefs.grouping();
    _prefs.setGrouping(on);
    if (_prefs.grouping() != before)
        emit groupingChanged();
}

void DeviceSettings::setCatalogOrder(const QString &kind, CatalogOrder order)
{
    const CatalogOrder before = _prefs.catalogOrder(kind);
    _prefs.setCatalogOrder(kind, order);
    if (_prefs.catalogOrder(kind) != before)
        emit orderChanged(kind);
}
