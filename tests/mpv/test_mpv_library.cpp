#include "ui/playback/mpv_library.h"

#include <QtTest>

class TestMpvLibrary : public QObject
{
    Q_OBJECT
private slots:
    void loadsThePlatformLibrary()
    {
        QVERIFY2(MpvLibrary::load(), qPrintable(MpvLibrary::error()));
        QVERIFY(MpvLibrary::error().isEmpty());
        QCOMPARE(MpvLibrary::libraryName(), QStringLiteral("libmpv.so.2"));
        // A handle can be made and destroyed through the resolved table.
        const auto &api = MpvLibrary::api();
        mpv_handle *h = api.create();
        QVERIFY(h);
        api.set_option_string(h, "vo", "null");
        api.set_option_string(h, "ao", "null");
        QCOMPARE(api.initialize(h), 0);
        api.terminate_destroy(h);
        // A second load answers the first outcome.
        QVERIFY(MpvLibrary::load());
    }
};

QTEST_GUILESS_MAIN(TestMpvLibrary)
#include "test_mpv_library.moc"
