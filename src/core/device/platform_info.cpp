/*
 * Fills in the facts for a desktop: load takes a version text from Qt, trims and clips it, and
 * leaves the other fields at their defaults. Questions this platform cannot answer return an empty
 * optional, which callers must keep apart from "no".
 */
#include "core/device/platform_info.h"

#include "core/text/text.h"

#include <QSysInfo>

namespace {
constexpr qsizetype kOsVersionMax = 40;
}

QString PlatformInfo::_cut(const QString &t) { return text::clip(text::trim(t), kOsVersionMax); }

QString PlatformInfo::_osFallback()
{
    QString version = text::trim(QSysInfo::prettyProductName());
    // Without a usable product name, type and version are joined instead; a result still starting
    // with "unknown" counts as unreadable.
    if (version.isEmpty() || version == QLatin1String("unknown"))
        version = text::trim(QSysInfo::productType() + QLatin1Char(' ') + QSysInfo::productVersion());
    if (version.isEmpty() || version.startsWith(QLatin1String("unknown")))
        return QString();
    return QStringLiteral("linux ") + version;
}

PlatformInfo PlatformInfo::load()
{
    PlatformInfo info;
    info.osVersion = _cut(_osFallback());
    return info;
}

QString PlatformInfo::appType() const
{
    // Neither Android nor iOS here.
    return appTypeFor(false, fireTv, false, isTv);
}

QString PlatformInfo::appTypeFor(bool android, bool fireTv, bool ios, bool tv)
{
    if (ios)
        return QStringLiteral("ios");
    if (android) {
        // Tested before tv, so a device with both flags set is "firetv".
        if (fireTv)
            return QStringLiteral("firetv");
        if (tv)
            return QStringLiteral("androidtv");
        return QStringLiteral("android");
    }
    return QStringLiteral("macos");
}

std::optional<bool> PlatformInfo::online() { return std::nullopt; }

std::optional<QString> PlatformInfo::androidId() { return std::nullopt; }
