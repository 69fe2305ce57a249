// The content cards in a real view: what each shows for its fields, and a remote-only walk over a row of
// them (arrows move, OK activates).
#include "support/ui/quick_scene.h"
#include "ui/keys/tv_focus.h"
#include "ui/keys/tv_keys.h"
#include "ui/strings/tav_strings.h"

namespace {

// A null item reads as an empty text, so the comparison that follows fails with a message instead
// of crashing the run.
QString text(QQuickItem *item) { return item ? item->property("text").toString() : QString(); }

// QQuickItem::isVisible is the effective state: an item inside a hidden parent is not visible even
// if its own flag is set. A null item counts as not shown, so false covers both a hidden item and
// one that was not found.
bool shown(QQuickItem *item) { return item && item->isVisible(); }

}  // namespace

class TestContentCards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TvKeys::install(false);
        TvFocus::instance()->setRevealDuration(0);
    }
    // QtTest calls init before each test function and each data row. The English row of metaLine
    // therefore cannot leave its language behind for the rows and tests after it, and each one
    // starts in remote mode.
    void init()
    {
        Strings::setLang(QStringLiteral("pt"));
        TvKeys::instance()->setModoControle(true);
    }

    void metaLine_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("rating");
        QTest::addColumn<QString>("shownParts");  // "" when hidden
        QTest::addColumn<QString>("shownRating");  // "" when hidden (no star either)
        // The empty strings on both sides of "2019" must leave no separator behind, so the
        // expected text is the bare year.
        QTest::newRow("empty parts skipped, decimal comma") << "pt" << QStringList{"", "2019", ""} << "8.1"
                                                            << "2019"
                                                            << "8,1";
        QTest::newRow("decimal point in English") << "en" << QStringList{"2019", "1h 05min"} << "7"
                                                  << "2019 · 1h 05min"
                                                  << "7.0";
        QTest::newRow("rating 0 shows nothing") << "pt" << QStringList{} << "0"
                                                << ""
                                                << "";
        // " 7.25 " is trimmed, the tie is rounded up to 7.3, and Portuguese writes it with a
        // comma: "7,3". With no parts, the parts text must be hidden while the star and the rating
        // stay.
        QTest::newRow("rating alone") << "pt" << QStringList{} << " 7.25 "
                                      << ""
                                      << "7,3";
        // "abc" is not a number, so it hides the star and the rating without touching the parts.
        QTest::newRow("parts alone") << "pt" << QStringList{"Drama"} << "abc"
                                     << "Drama"
                                     << "";
    }
    void metaLine()
    {
        QFETCH(QString, lang);
        QFETCH(QStringList, parts);
        QFETCH(QString, rating);
        QFETCH(QString, shownParts);
        QFETCH(QString, shownRating);
        // The language is set before the scene is built, so the line is created in the row's
        // language.
        Strings::setLang(lang);
        // The row's values are pasted into QML source: the parts as a JavaScript array, the rating
        // between single quotes. A rating holding a single quote would end the string early and
        // the scene would not load.
        QuickScene scene("Item { MetaLine { objectName: 'line'; parts: " + jsList(parts) + "; rating: '" + rating.toUtf8() +
                         "' } }");
        // Checked first because the lines below use the items found in the scene; a QML error is
        // printed here.
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        QCOMPARE(shown(scene.item("metaParts")), !shownParts.isEmpty());
        if (!shownParts.isEmpty())
            QCOMPARE(text(scene.item("metaParts")), shownParts);
        // The star belongs to the rating: both must be shown or hidden together.
        QCOMPARE(shown(scene.item("metaStar")), !shownRating.isEmpty());
        QCOMPARE(shown(scene.item("metaRating")), !shownRating.isEmpty());
        if (!shownRating.isEmpty())
            QCOMPARE(text(scene.item("metaRating")), shownRating);
        // Nothing to show takes no width; otherwise the line is as wide as what it shows.
        QCOMPARE(scene.item("line")->implicitWidth() > 0, !shownParts.isEmpty() || !shownRating.isEmpty());
    }

    // A poster without a picture shows the title's initials; its meta line keeps its room for a raw
    // rating that reads as nothing, and is gone without any rating.
    void posterCard()
    {
        // The three cards differ in what matters here: "zero" has a raw rating that shows no
        // number, "none" has no rating and an image that cannot load, and "fav" has progress and
        // the favourite mark. Width and title are the same in the first two, so their heights can
        // be compared.
        QuickScene scene(R"(Column {
            PosterCard { objectName: "zero"; width: 240; title: "Cidade de Deus"; image: ""; rating: "0" }
            PosterCard { objectName: "none"; width: 240; title: "Cidade de Deus"; image: "not a url" }
            PosterCard { objectName: "fav"; width: 240; title: "X"; progress: 0.5; favourite: true }
        })");
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        QQuickItem *zero = scene.item("zero");
        QQuickItem *none = scene.item("none");
        QCOMPARE(zero->width(), 240.0);
        QQuickItem *image = QuickScene::find(none, QLatin1String("posterImage"));
        QCOMPARE(image->property("initials").toString(), QStringLiteral("CD"));
        QVERIFY(!image->property("ready").toBool());
        QVERIFY(shown(QuickScene::find(zero, QLatin1String("posterMeta"))));
        QVERIFY(!shown(QuickScene::find(none, QLatin1String("posterMeta"))));
        // Title and width are equal, so the extra height of "zero" is the room kept for its meta
        // line.
        QVERIFY(zero->implicitHeight() > none->implicitHeight());
        QVERIFY(!shown(QuickScene::find(none, QLatin1String("posterProgress"))));
        QVERIFY(!shown(QuickScene::find(none, QLatin1String("favourite"))));
        QVERIFY(shown(QuickScene::find(scene.item("fav"), QLatin1String("posterProgress"))));
        QVERIFY(shown(QuickScene::find(scene.item("fav"), QLatin1String("favourite"))));
    }

    void wideCardProgress_data()
    {
        // The progress is text because it is pasted into the QML as source: "undefined" becomes
        // the JavaScript value, not a string. That is how a card with no progress is told apart
        // from one at 0.
        QTest::addColumn<QString>("progress");
        QTest::addColumn<bool>("bar");
        QTest::newRow("0 shows an empty bar and the shade") << "0" << true;
        QTest::newRow("none shows neither") << "undefined" << false;
    }
    void wideCardProgress()
    {
        QFETCH(QString, progress);
        QFETCH(bool, bar);
        QuickScene scene(
            "Item { WideCard { objectName: 'card'; title: 'Globo'; subtitle: ''; progress: " + progress.toUtf8() + " } }");
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        // The scene gives the card no width, so 400 is the card's own default.
        QCOMPARE(scene.item("card")->width(), 400.0);
        QCOMPARE(shown(scene.item("wideProgress")), bar);
        QCOMPARE(shown(scene.item("wideShade")), bar);
        if (bar)
            QCOMPARE(scene.item("wideProgress")->property("fraction").toDouble(), 0.0);
        QVERIFY(!shown(scene.item("wideSubtitle")));
    }

    // A selected tab under the focus in remote mode shows the white pill and no underline; it shows the
    // underline again when the focus leaves.
    void topTab()
    {
        QuickScene scene(R"(Row {
            x: 300; y: 300
            TopTab { objectName: "home"; label: "Início"; selected: true; autofocus: true }
            TopTab { objectName: "films"; label: "Filmes" }
        })");
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        // Autofocus may land only after the event loop has run, so the first check polls for up to
        // a second. The later moves come from key presses and are checked at once.
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("home"), 1000);
        QQuickItem *home = scene.item("home");
        QVERIFY(home->property("highlighted").toBool());
        QVERIFY(!shown(QuickScene::find(home, QLatin1String("underline"))));
        // Right moves only the focus. "home" stays selected, so its underline returns, while
        // "films" is focused but not selected and gets none.
        scene.key(Qt::Key_Right);
        QCOMPARE(scene.focusName(), QStringLiteral("films"));
        QVERIFY(shown(QuickScene::find(home, QLatin1String("underline"))));
        QVERIFY(!shown(QuickScene::find(scene.item("films"), QLatin1String("underline"))));
    }

    // Remote only: arrows walk a row of cards and the icon button, OK activates the focused one.
    void keyWalk()
    {
        // The handlers log into two arrays on the root item. They assign the result of concat, a
        // new array, because changing a var property's array in place sends no change signal. "w1"
        // logs its taps but has no onFocusGained, so passing over it leaves no trace in focused.
        QuickScene scene(R"(Item {
            property var taps: []
            property var focused: []
            Column {
                spacing: 40
                Row {
                    spacing: 24
                    TopTab { objectName: "tab"; label: "Início"; selected: true; onTapped: taps = taps.concat(["tab"]) }
                    IconBtn { objectName: "search"; icon: "search"; onTapped: taps = taps.concat(["search"]) }
                }
                Row {
                    spacing: 24
                    PosterCard { objectName: "p1"; width: 200; title: "Um"; autofocus: true
                                 onTapped: taps = taps.concat(["p1"]); onFocusGained: focused = focused.concat(["p1"]) }
                    PosterCard { objectName: "p2"; width: 200; title: "Dois"
                                 onTapped: taps = taps.concat(["p2"]); onFocusGained: focused = focused.concat(["p2"]) }
                    WideCard { objectName: "w1"; title: "Globo"; logoMode: true
                               onTapped: taps = taps.concat(["w1"]) }
                }
                LoadingLine { objectName: "loading" }
            }
        })");
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        QTRY_COMPARE_WITH_TIMEOUT(scene.focusName(), QStringLiteral("p1"), 1000);
        scene.key(Qt::Key_Right);
        QCOMPARE(scene.focusName(), QStringLiteral("p2"));
        scene.key(Qt::Key_Right);
        QCOMPARE(scene.focusName(), QStringLiteral("w1"));
        scene.key(Qt::Key_Return);
        scene.key(Qt::Key_Up);
        // Both items of the upper row are accepted as the target of Up, because which one is
        // nearer depends on the layout's widths.
        const QString up = scene.focusName();
        QVERIFY2(up == u"search" || up == u"tab", qPrintable(up));
        // Two Lefts reach "tab" from either start: from "search" the first gets there and the
        // second finds nothing further left; from "tab" both leave the focus where it is.
        scene.key(Qt::Key_Left);
        scene.key(Qt::Key_Left);
        QCOMPARE(scene.focusName(), QStringLiteral("tab"));
        scene.key(Qt::Key_Right);
        scene.key(Qt::Key_Return);
        // The exact list also shows that the arrows activate nothing: the only taps are the two
        // Return presses, on "w1" and then on "search".
        QCOMPARE(scene.root->property("taps").toStringList(), (QStringList{"w1", "search"}));
        // "p1" is logged through autofocus and "p2" through the first Right. Neither gains the
        // focus a second time.
        QCOMPARE(scene.root->property("focused").toStringList(), (QStringList{"p1", "p2"}));
        QCOMPARE(text(QuickScene::find(scene.item("loading"), QLatin1String("loadingText"))), QStringLiteral("Carregando…"));
    }

private:
    // Turns the parts into JavaScript source: {"2019", "1h 05min"} gives ["2019","1h 05min"], and
    // an empty list gives []. Nothing is escaped, so a part must not contain a double quote or a
    // backslash.
    static QByteArray jsList(const QStringList &parts)
    {
        QStringList quoted;
        for (const QString &p : parts)
            quoted.append(QLatin1Char('"') + p + QLatin1Char('"'));
        return ("[" + quoted.join(QLatin1Char(',')) + "]").toUtf8();
    }
};

// QTEST_MAIN creates the GUI application that a Quick scene needs. The moc file is included below
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestContentCards)
#include "test_content_cards.moc"
