// Facts about the platform the program runs on, loaded once at start-up: whether the device is a TV, and
// the model, operating-system version and processor ABI that the panel and the update check are sent.
#pragma once

#include <QString>
#include <optional>

struct PlatformInfo
{
    bool isTv = false;
    bool fireTv = false;
    QString model;
    QString osVersion;  // at most 40 UTF-16 units
    QString abi;

    // This desktop: not a TV, no model or ABI, the system's name and version as osVersion. Never fails.
    static PlatformInfo load();
    // The panel's "app_type" for this platform.
    QString appType() const;
    // "ios", "firetv", "androidtv", "android" or "macos" from the four platform flags.
    static QString appTypeFor(bool android, bool fireTv, bool ios, bool tv);
    // Whether the network is reachable, when the platform can tell; this platform cannot (unknown).
    static std::optional<bool> online();
    // The platform's stable device identifier, where one exists; none on this platform.
    static std::optional<QString> androidId();

    // Trimmed and cut to at most 40 UTF-16 units.
    static QString _cut(const QString &text);
    // The system's kind and version ("linux " + its name and version), or "" when they cannot be read.
    static QString _osFallback();
};
