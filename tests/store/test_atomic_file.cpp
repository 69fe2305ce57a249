// The one-step file replacement: a new file, a replaced one, its mode, and a failed write that leaves the
// old file and no temporary behind.
#include "core/store/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// An unreadable file gives "<missing>" and not an empty array, so the "empty content" row can tell
// a file of zero bytes from no file at all.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Keeps the nine permission bits only, so the result compares directly with a value such as 0600.
// A failed stat gives 0, which no row of writes_data expects.
mode_t modeOf(const QString &path)
{
    struct stat st
    {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Hidden files are listed too, so a leftover temporary shows up even when its name starts with a
// dot. Folders are left out.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
}  // namespace

class TestAtomicFile : public QObject
{
    Q_OBJECT
private slots:
    void writes_data()
    {
        QTest::addColumn<QByteArray>("before");  // "" for no file
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("mode");
        QTest::newRow("new file, owner only") << QByteArray() << QByteArray("{\"a\":1}") << 0600;
        // 4096 bytes give way to 5: had the new bytes gone over the old ones in place, the tail of
        // x would still be there and the comparison would fail.
        QTest::newRow("replaces a longer file") << QByteArray(4096, 'x') << QByteArray("short") << 0600;
        QTest::newRow("empty content") << QByteArray("old") << QByteArray() << 0600;
        QTest::newRow("readable mode") << QByteArray() << QByteArray("shared") << 0644;
    }
    void writes()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, bytes);
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sub/folder/prefs.json"));
        // Without old content the folder is not made here, so those rows pass only if the write
        // creates sub/folder itself.
        if (!before.isEmpty()) {
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("sub/folder"))));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
            f.close();
            // The old file gets 0644 while the rows that have one ask for 0600, so the mode check
            // fails if the old file's mode is carried over.
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        QVERIFY(AtomicFile::write(path, bytes, mode_t(mode)));
        QCOMPARE(readAll(path), bytes);
        QCOMPARE(int(modeOf(path)), mode);
        QCOMPARE(entries(dir.filePath(QStringLiteral("sub/folder"))), QStringList{QStringLiteral("prefs.json")});
    }

    // A rename that cannot happen (the name is a folder): false, the folder untouched, no temporary left.
    void failedRenameLeavesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("taken"));
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        QVERIFY(!AtomicFile::write(path, QByteArray("new")));
        QVERIFY(QFileInfo(path + QStringLiteral("/inside")).isDir());
        // Only files are listed, so the folder "taken" does not count and an empty list means no
        // temporary stayed beside it.
        QCOMPARE(entries(dir.path()), QStringList{});
    }

    // A folder that cannot be written (not as root, which may write anywhere): false, the old file kept.
    void unwritableFolderKeepsTheOldFile()
    {
        if (::geteuid() == 0)
            QSKIP("root writes into any folder");
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/prefs.json");
        QVERIFY(AtomicFile::write(path, QByteArray("old")));
        // 0500 takes away the right to create or rename entries in the folder, while the old file
        // in it can still be read.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0500) == 0);
        // The result is kept and checked only after the folder is writable again: a failing
        // QVERIFY returns at once and would leave a locked folder that QTemporaryDir cannot empty.
        const bool wrote = AtomicFile::write(path, QByteArray("new"));
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        QVERIFY(!wrote);
        QCOMPARE(readAll(path), QByteArray("old"));
        QCOMPARE(entries(folder), QStringList{QStringLiteral("prefs.json")});
    }

    void writeAllAndSync()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f"));
        const QByteArray big(1 << 20, 'z');
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Writes through the descriptor, past QFile's own buffer; the read-back below then
        // compares the full 1,048,576 bytes.
        QVERIFY(AtomicFile::writeAll(f.handle(), big.constData(), big.size()));
        f.close();
        QCOMPARE(readAll(path), big);
        QVERIFY(AtomicFile::sync(QFile::encodeName(path), false));
        QVERIFY(AtomicFile::sync(QFile::encodeName(dir.path()), true));
        // A path that does not exist must be reported as false, not passed over.
        QVERIFY(!AtomicFile::sync(QFile::encodeName(dir.filePath(QStringLiteral("missing"))), false));
    }
};

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "test_atomic_file.moc"
