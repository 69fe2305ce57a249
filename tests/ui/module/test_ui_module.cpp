// Every QML file of the module compiles against the module's own types: a typo in a view that no other
// test instantiates still fails here.
#include "ui/ui_module.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>
#include <memory>

namespace {

struct ModuleType
{
    QString name;
    QString where;  // the QML file, or "C++"
};

// The module's named types: its QML files (from the qmldir) and the C++ types it exports (from its
// type description).
QList<ModuleType> moduleTypes()
{
    QList<ModuleType> out;
    QFile qmldir(QStringLiteral(":/qt/qml/Tavlo/qmldir"));
    if (!qmldir.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &raw : qmldir.readAll().split('\n')) {
        const QList<QByteArray> words = raw.simplified().split(' ');
        if (!words.last().endsWith(".qml"))
            continue;
        const QByteArray &name = words.first() == "singleton" ? words.value(1) : words.first();
        out.append({QString::fromUtf8(name), QString::fromUtf8(words.last())});
    }
    QFile types(QStringLiteral(TAVLO_QMLTYPES));
    if (!types.open(QIODevice::ReadOnly))
        return out;
    static const QRegularExpression exported(QStringLiteral("\"Tavlo/([A-Za-z_0-9]+) [0-9.]+\""));
    QSet<QString> seen;  // one C++ type exports its name once per version
    const QString text = QString::fromUtf8(types.readAll());
    for (auto it = exported.globalMatch(text); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!seen.contains(name)) {
            seen.insert(name);
            out.append({name, QStringLiteral("C++")});
        }
    }
    return out;
}

}  // namespace

class TestUiModule : public QObject
{
    Q_OBJECT

private slots:
    // One engine for all the rows of a kind: an engine per row, with its imports loaded again each time,
    // made the test slow enough on a busy machine to reach its bound.
    void initTestCase()
    {
        _bare = std::make_unique<QQmlEngine>();
        _module = std::make_unique<QQmlEngine>();
        tavlo::ui::prepareEngine(_module.get());
    }

    void cleanupTestCase()
    {
        _module.reset();
        _bare.reset();
    }

    // The module is one namespace: a second file or C++ type of a name would silently win over the other.
    void oneTypePerName()
    {
        const QList<ModuleType> types = moduleTypes();
        QVERIFY(types.size() > 50);
        QVERIFY(std::any_of(types.begin(), types.end(), [](const ModuleType &t) { return t.where == u"C++"; }));
        QHash<QString, QString> first;
        for (const ModuleType &t : types) {
            QVERIFY2(!first.contains(t.name), qPrintable(t.name + QStringLiteral(" is both ") + first.value(t.name) +
                                                         QStringLiteral(" and ") + t.where));
            first.insert(t.name, t.where);
        }
    }

    // Colours come from the palette C: a literal in a view outside the kit is a colour nobody can find.
    void coloursFromThePalette()
    {
        static const QRegularExpression literal(
            QStringLiteral("\"#[0-9a-fA-F]{3,8}\"|\"(white|black|red|green|blue|gray|grey)\"|Qt\\.rgba\\(\\s*[0-9]"));
        int files = 0;
        for (const ModuleType &t : moduleTypes()) {
            if (t.where == u"C++" || t.where.startsWith(u"kit/"))
                continue;
            QFile f(QStringLiteral(":/qt/qml/Tavlo/") + t.where);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(t.where));
            ++files;
            const QString text = QString::fromUtf8(f.readAll());
            const auto m = literal.match(text);
            QVERIFY2(!m.hasMatch(), qPrintable(t.where + QStringLiteral(": ") + m.captured(0)));
        }
        QVERIFY(files > 40);
    }

    // A module type named like a QtQuick or Controls type changes what that name means in every file that
    // imports both; a screen's own files carry the screen's name, so a generic name cannot creep in there.
    void noTypeShadowsQtQuick_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("where");
        for (const ModuleType &t : moduleTypes())
            if (t.name.front().isUpper())  // value types are lower case and never name an object
                QTest::newRow(qPrintable(t.name)) << t.name << t.where;
    }

    void noTypeShadowsQtQuick()
    {
        QFETCH(QString, name);
        QFETCH(QString, where);
        QQmlComponent probe(_bare.get());  // without the module: only QtQuick and Controls answer to the name
        probe.setData(("import QtQuick\nimport QtQuick.Controls\n" + name + " {}\n").toUtf8(), QUrl());
        QVERIFY2(probe.isError() && probe.errorString().contains(u"is not a type"),
                 qPrintable(name + QStringLiteral(" (") + where + QStringLiteral(") is a QtQuick or Controls type")));

        static const QRegularExpression screenFile(QStringLiteral("^screens/([a-z]+)/([A-Za-z0-9]+)\\.qml$"));
        const auto m = screenFile.match(where);
        if (m.hasMatch()) {
            static const QHash<QString, QString> prefixes{{QStringLiteral("vodlist"), QStringLiteral("Vod")}};
            QString folder = m.captured(1);
            const QString prefix = prefixes.value(folder, folder.left(1).toUpper() + folder.mid(1));
            // A folder of several pages names each page after the folder: MovieDetailsScreen in details/.
            const bool page = name.endsWith(prefix + QStringLiteral("Screen"));
            QVERIFY2(name.startsWith(prefix) || page,
                     qPrintable(where + QStringLiteral(" does not carry its screen's prefix ") + prefix));
        }
    }

    void everyFileCompiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("singleton");  // the type name when the file is a singleton
        QFile qmldir(QStringLiteral(":/qt/qml/Tavlo/qmldir"));
        QVERIFY(qmldir.open(QIODevice::ReadOnly));
        int files = 0;
        for (const QByteArray &raw : qmldir.readAll().split('\n')) {
            const QList<QByteArray> words = raw.simplified().split(' ');
            const QByteArray &last = words.last();
            if (!last.endsWith(".qml"))
                continue;
            const bool single = words.first() == "singleton" && words.size() > 1;
            QTest::newRow(last.constData())
                << QString::fromUtf8(last) << (single ? QString::fromUtf8(words.at(1)) : QString());
            ++files;
        }
        QVERIFY(files > 0);
    }

    void everyFileCompiles()
    {
        QFETCH(QString, path);
        QFETCH(QString, singleton);
        if (!singleton.isEmpty()) {
            // A singleton cannot be a component of its own: it compiles when something uses it.
            QQmlComponent user(_module.get());
            user.setData(("import QtQml\nimport Tavlo\nQtObject { property var probe: " + singleton + " }").toUtf8(),
                         QUrl());
            std::unique_ptr<QObject> made(user.create());
            QVERIFY2(made, qPrintable(user.errorString()));
            QVERIFY(made->property("probe").value<QObject *>());
            return;
        }
        QQmlComponent component(_module.get(), QUrl(QStringLiteral("qrc:/qt/qml/Tavlo/") + path));
        QVERIFY2(!component.isError(), qPrintable(component.errorString()));
    }

    void importsByName()
    {
        QQmlEngine engine;
        tavlo::ui::prepareEngine(&engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tavlo\nItem { property bool tv: TavEnv.tvDevice; "
                          "property bool remote: TvKeys.modoControle }",
                          QUrl());
        std::unique_ptr<QObject> item(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        QCOMPARE(item->property("tv").toBool(), false);
    }

    // The keyboard's dictionaries are never used (fields turn word prediction off): one missing for the
    // keyboard's language warns nothing, and other categories keep their warnings.
    void keyboardDictionaryQuiet()
    {
        tavlo::ui::prepareEngine(nullptr);
        QLoggingCategory dictionary("qt.virtualkeyboard.hunspell");
        QVERIFY(!dictionary.isWarningEnabled());
        QLoggingCategory keyboard("qt.virtualkeyboard");
        QVERIFY(keyboard.isWarningEnabled());
    }

private:
    std::unique_ptr<QQmlEngine> _bare, _module;
};

QTEST_MAIN(TestUiModule)
#include "test_ui_module.moc"
