// Every QML file of the module compiles against the module's own types: a typo in a view that no other
// test instantiates still fails here.
#include "ui/ui_module.h"

#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

class TestUiModule : public QObject
{
    Q_OBJECT

private slots:
    void everyFileCompiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("singleton"); // the type name when the file is a singleton
        QFile qmldir(QStringLiteral(":/qt/qml/Tavlo/qmldir"));
        QVERIFY(qmldir.open(QIODevice::ReadOnly));
        int files = 0;
        for (const QByteArray &raw : qmldir.readAll().split('\n')) {
            const QList<QByteArray> words = raw.simplified().split(' ');
            const QByteArray &last = words.last();
            if (!last.endsWith(".qml"))
                continue;
            const bool single = words.first() == "singleton" && words.size() > 1;
            QTest::newRow(last.constData()) << QString::fromUtf8(last)
                                            << (single ? QString::fromUtf8(words.at(1)) : QString());
            ++files;
        }
        QVERIFY(files > 0);
    }

    void everyFileCompiles()
    {
        QFETCH(QString, path);
        QFETCH(QString, singleton);
        QQmlEngine engine;
        tavlo::ui::prepareEngine(&engine);
        if (!singleton.isEmpty()) {
            // A singleton cannot be a component of its own: it compiles when something uses it.
            QQmlComponent user(&engine);
            user.setData(("import QtQml\nimport Tavlo\nQtObject { property var probe: " + singleton + " }").toUtf8(), QUrl());
            std::unique_ptr<QObject> made(user.create());
            QVERIFY2(made, qPrintable(user.errorString()));
            QVERIFY(made->property("probe").value<QObject *>());
            return;
        }
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Tavlo/") + path));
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
};

QTEST_MAIN(TestUiModule)
#include "test_ui_module.moc"
