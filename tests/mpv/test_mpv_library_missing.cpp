/*
 * Checks that a library that cannot be found gives a failed load, a fixed error text and an empty
 * function table.
 */
#include "ui/playback/mpv_library.h"

#include <QtTest>

class TestMpvLibraryMissing : public QObject
{
    Q_OBJECT
private slots:
    void missingLibraryIsAFixedFailure()
    {
        QVERIFY(!MpvLibrary::load());
        QVERIFY(!MpvLibrary::loaded());
        QCOMPARE(MpvLibrary::error(), QStringLiteral("library not found"));
        QVERIFY(!MpvLibrary::api().create);
    }
};

QTEST_GUILESS_MAIN(TestMpvLibraryMissing)
#include "test_mpv_library_missing.moc"
