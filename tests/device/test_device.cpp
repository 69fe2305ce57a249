/*
 * Checks how a device's address is derived, validated, stored and shown, and which platform facts
 * a desktop build reports. The address tests build on one another: fixed digests pin the
 * derivation from a key, format rows pin what counts as well formed, and the store tests then run
 * the whole load path over an in-memory store, where a stored address is used if well formed and
 * otherwise derived again from the stored key. The platform tests compare loaded facts with the
 * helpers for cutting text and choosing the app type, which also have their own tables.
 */
#include "core/store/key_value_store.h"
#include "core/device/device_identity.h"
#include "core/device/platform_info.h"

#include <QUuid>
#include <QtTest>

class TestDevice : public QObject
{
    Q_OBJECT

private slots:
    // Each expected address is the first six digest bytes in lower-case hex, with the low two bits
    // of the first byte forced to binary 10. These rows fix the mapping: changing the hash, the
    // text encoding or the bit handling would give existing keys another address.
    void macFromKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("mac");
        // MD5("abc") = 900150983cd24fb0...: 0x90 keeps its bits, gains the local bit.
        QTest::newRow("abc") << "abc"
                             << "92:01:50:98:3c:d2";
        // MD5("") = d41d8cd98f00b204...: 0xd4 -> 0xd6.
        QTest::newRow("empty") << ""
                               << "d6:1d:8c:d9:8f:00";
        // The key's UTF-8 bytes c3 a9 are hashed.
        QTest::newRow("non-ASCII key") << QString::fromUtf8("\xc3\xa9") << "66:dd:cd:97:cf:de";
    }

    void macFromKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, mac);
        QCOMPARE(DeviceIdentity::macFromKey(key), mac);
        QVERIFY(DeviceIdentity::isMac(mac));
    }

    // In the first octet, bit 0 marks multicast and bit 1 marks a locally administered address.
    // Masking with 0x03 must leave 0x02: 0x92 & 0x03 is 2, whereas an unadjusted 0x90 would give
    // 0.
    void everyAddressIsLocalUnicast()
    {
        for (int i = 0; i < 64; ++i) {
            const QString mac = DeviceIdentity::macFromKey(QString::number(i));
            QVERIFY2(DeviceIdentity::isMac(mac), qPrintable(mac));
            const int first = mac.left(2).toInt(nullptr, 16);
            QCOMPARE(first & 0x03, 0x02);
        }
    }

    // Only the exact stored form passes: six lower-case hex pairs joined by colons. The newline
    // row matters because a regular expression's $ also matches before a final newline.
    void isMac_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("lower") << "92:01:50:98:3c:d2" << true;
        QTest::newRow("upper") << "92:01:50:98:3C:D2" << false;
        QTest::newRow("dashes") << "92-01-50-98-3c-d2" << false;
        QTest::newRow("short") << "92:01:50:98:3c:d" << false;
        QTest::newRow("trailing newline") << "92:01:50:98:3c:d2\n" << false;
        QTest::newRow("not hex") << "92:01:50:98:3g:d2" << false;
        QTest::newRow("empty") << "" << false;
    }

    void isMac()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QCOMPARE(DeviceIdentity::isMac(text), ok);
    }

    // The upper-case form is for showing only; isMac refuses it, so it must not be written back to
    // the store.
    void display()
    {
        QCOMPARE(DeviceIdentity::display(QStringLiteral("92:01:50:98:3c:d2")), QStringLiteral("92:01:50:98:3C:D2"));
    }

    void firstRunMakesAndKeepsTheAddress()
    {
        MemoryKeyValueStore store;
        const QString mac = DeviceIdentity::loadMac(store);
        QVERIFY(DeviceIdentity::isMac(mac));
        QCOMPARE(store.text(QStringLiteral("device_mac")), mac);

        // A missing key becomes an empty string here, so the length check below fails instead of
        // an empty optional being read.
        const QString uuid = store.text(QStringLiteral("device_uuid")).value_or(QString());
        // 32 hex digits and 4 hyphens make 36; the braced form would be 38.
        QCOMPARE(uuid.size(), 36);
        QVERIFY(!uuid.contains(QLatin1Char('{')));
        const QUuid parsed(uuid);
        QVERIFY(!parsed.isNull());
        QCOMPARE(parsed.version(), QUuid::Random);
        QCOMPARE(parsed.variant(), QUuid::DCE);
        // The hash input is the stored text itself, so writing the same UUID in another format
        // would change the address.
        QCOMPARE(mac, DeviceIdentity::macFromKey(uuid));

        QCOMPARE(DeviceIdentity::loadMac(store), mac);
        // Clearing the address alone derives it again from the kept key.
        store.remove(QStringLiteral("device_mac"));
        QCOMPARE(DeviceIdentity::loadMac(store), mac);
        QCOMPARE(store.text(QStringLiteral("device_uuid")), uuid);
        // Clearing both makes a new identity.
        store.remove(QStringLiteral("device_mac"));
        store.remove(QStringLiteral("device_uuid"));
        QVERIFY(DeviceIdentity::loadMac(store) != mac);
        QVERIFY(store.text(QStringLiteral("device_uuid")) != uuid);
    }

    // The key is "abc" in each row, so a replacement is 92:01:50:98:3c:d2. The kept address
    // differs from that, which proves a well-formed stored value wins over derivation.
    void storedAddress_data()
    {
        QTest::addColumn<QString>("storedMac");
        QTest::addColumn<QString>("expected");
        QTest::newRow("well formed kept") << "02:00:00:00:00:01"
                                          << "02:00:00:00:00:01";
        QTest::newRow("upper case replaced") << "92:01:50:98:3C:D2"
                                             << "92:01:50:98:3c:d2";
        QTest::newRow("damaged replaced") << "92:01:50"
                                          << "92:01:50:98:3c:d2";
        QTest::newRow("empty replaced") << ""
                                        << "92:01:50:98:3c:d2";
    }

    void storedAddress()
    {
        QFETCH(QString, storedMac);
        QFETCH(QString, expected);
        MemoryKeyValueStore store;
        store.setText(QStringLiteral("device_uuid"), QStringLiteral("abc"));
        store.setText(QStringLiteral("device_mac"), storedMac);
        QCOMPARE(DeviceIdentity::loadMac(store), expected);
        // The repaired address must also be written back, not just returned, while the key stays
        // untouched.
        QCOMPARE(store.text(QStringLiteral("device_mac")), expected);
        QCOMPARE(store.text(QStringLiteral("device_uuid")), QStringLiteral("abc"));
    }

    void platformFacts()
    {
        const PlatformInfo info = PlatformInfo::load();
        QVERIFY(!info.isTv);
        QVERIFY(!info.fireTv);
        QCOMPARE(info.model, QString());
        QCOMPARE(info.abi, QString());
        QVERIFY(info.osVersion.size() <= 40);
        QCOMPARE(info.osVersion, PlatformInfo::_cut(PlatformInfo::_osFallback()));
        QCOMPARE(info.appType(), QStringLiteral("macos"));
        QVERIFY(!PlatformInfo::online());
        QVERIFY(!PlatformInfo::androidId());
    }

    // The limit is 40 UTF-16 units. "linux " plus 35 letters is 41, so one letter goes. In the
    // last row 39 letters plus a two-unit emoji also make 41; cutting at 40 would leave half a
    // pair, so the result is 39.
    void cut_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        const QString v35 = QString(35, QLatin1Char('v'));
        QTest::newRow("long version cut to 40")
            << QStringLiteral("linux ") + v35 << (QStringLiteral("linux ") + v35).left(40);
        QTest::newRow("trimmed first") << QStringLiteral("  linux 12\n") << "linux 12";
        QTest::newRow("empty") << ""
                               << "";
        // A pair is not split at the cut.
        QTest::newRow("surrogate pair at the edge")
            << QString(39, QLatin1Char('x')) + QString::fromUtf8("😀") << QString(39, QLatin1Char('x'));
    }

    void cut()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(PlatformInfo::_cut(in), out);
    }

    // The rows fix the precedence: iOS first, then on Android Fire TV before general TV. Without
    // either platform flag, the TV flags have no effect.
    void appTypeFor_data()
    {
        QTest::addColumn<bool>("android");
        QTest::addColumn<bool>("fireTv");
        QTest::addColumn<bool>("ios");
        QTest::addColumn<bool>("tv");
        QTest::addColumn<QString>("type");
        QTest::newRow("ios wins") << true << true << true << true << "ios";
        QTest::newRow("fire tv") << true << true << false << true << "firetv";
        QTest::newRow("android tv") << true << false << false << true << "androidtv";
        QTest::newRow("android") << true << false << false << false << "android";
        QTest::newRow("desktop") << false << false << false << false << "macos";
        QTest::newRow("desktop flags ignored") << false << true << false << true << "macos";
    }

    void appTypeFor()
    {
        QFETCH(bool, android);
        QFETCH(bool, fireTv);
        QFETCH(bool, ios);
        QFETCH(bool, tv);
        QFETCH(QString, type);
        QCOMPARE(PlatformInfo::appTypeFor(android, fireTv, ios, tv), type);
    }
};

QTEST_GUILESS_MAIN(TestDevice)
#include "test_device.moc"
