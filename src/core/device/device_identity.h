// The device's address towards the panel: a MAC-style text made once for the installation from a random
// key and kept in the preferences' store (not list-scoped) as "device_mac", beside its key "device_uuid".
#pragma once

#include <QString>

class KeyValueStore;

class DeviceIdentity
{
public:
    // The stored address when it is well formed, else the address derived again from the stored key (a new
    // random key the first time), stored.
    static QString loadMac(KeyValueStore &store);
    // Six lower-case hexadecimal bytes joined by ":", from the MD5 of key's UTF-8; the first byte marks a
    // locally administered unicast address.
    static QString macFromKey(const QString &key);
    // The address as shown to the user: upper case.
    static QString display(const QString &mac);
    // A new random (version 4) UUID without braces from the system's secure source, stored as "device_uuid".
    static QString _newUuid(KeyValueStore &store);
    // Whether text is six lower-case two-digit hexadecimal bytes joined by ":".
    static bool isMac(const QString &text);
};
