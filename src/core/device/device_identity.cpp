/*
 * Gives the device a lasting identifier in the form of a MAC address. loadMac() returns the stored
 * one when it is well formed; otherwise it hashes a key, the platform id or else a stored random
 * UUID, and saves the result. The same key gives the same address, so a lost one is rebuilt
 * unchanged while its key remains.
 */
#include "core/device/device_identity.h"

#include "core/store/key_value_store.h"
#include "core/device/platform_info.h"
#include "core/text/text.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUuid>

namespace {
const QString kDeviceMac = QStringLiteral("device_mac");
const QString kDeviceUuid = QStringLiteral("device_uuid");
// A platform identifier that many devices share: useless as a key.
const QString kSharedPlatformId = QStringLiteral("9774d56d682e549c");

bool isLowerHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}
}  // namespace

bool DeviceIdentity::isMac(const QString &text)
{
    if (text.size() != 17)
        return false;
    for (qsizetype i = 0; i < 17; ++i) {
        // Colons belong at 2, 5, 8, 11 and 14. Upper-case hex is refused, so the form made by
        // display() is not one to store.
        const bool sep = i % 3 == 2;
        if (sep ? text[i] != QLatin1Char(':') : !isLowerHex(text[i]))
            return false;
    }
    return true;
}

QString DeviceIdentity::macFromKey(const QString &key)
{
    const QByteArray d = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5);
    QByteArray bytes = d.left(6);
    // Clears the multicast bit and sets the locally administered one: 0x9F becomes 0x9E.
    bytes[0] = char((quint8(bytes[0]) & 0xFC) | 0x02);
    return QString::fromLatin1(bytes.toHex(':'));
}

QString DeviceIdentity::display(const QString &mac) { return mac.toUpper(); }

QString DeviceIdentity::_newUuid(KeyValueStore &store)
{
    QByteArray raw(16, Qt::Uninitialized);
    // Four 32-bit words fill exactly the 16 bytes; the two sizes must change together.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), 4);
    raw[6] = char((quint8(raw[6]) & 0x0F) | 0x40);  // version 4
    raw[8] = char((quint8(raw[8]) & 0x3F) | 0x80);  // RFC 4122 variant
    const QString uuid = QUuid::fromRfc4122(raw).toString(QUuid::WithoutBraces);
    store.setText(kDeviceUuid, uuid);
    return uuid;
}

QString DeviceIdentity::loadMac(KeyValueStore &store)
{
    const std::optional<QString> stored = store.text(kDeviceMac);
    if (stored && isMac(*stored))
        return *stored;

    QString key;
    const QString platformId = text::trim(PlatformInfo::androidId().value_or(QString()));
    if (!platformId.isEmpty() && platformId != kSharedPlatformId) {
        // Changing the prefix or the lowering would give a different address to a device that
        // derives it again.
        key = QStringLiteral("aid-") + platformId.toLower();
    } else {
        const std::optional<QString> uuid = store.text(kDeviceUuid);
        key = uuid && !uuid->isEmpty() ? *uuid : _newUuid(store);
    }
    const QString mac = macFromKey(key);
    store.setText(kDeviceMac, mac);
    return mac;
}
