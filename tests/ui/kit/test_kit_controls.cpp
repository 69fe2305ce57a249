// The kit's controls in a real view: states that screens rely on, and the icon drawings.
#include "ui/keys/tv_keys.h"
#include "ui/kit/kit_palette.h"
#include "ui/kit/tav_icons.h"
#include "ui/ui_module.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>
#include <memory>

using namespace tavlo::ui;

namespace {

// Searches the whole subtree and passes a null root through, so lookups can be nested, as in
// child(child(root, "busy"), "spinner"), and a failed step ends as null.
QQuickItem *child(QObject *root, const char *objectName)
{
    return root ? root->findChild<QQuickItem *>(QString::fromLatin1(objectName)) : nullptr;
}

// Counts pixels of the image close to a colour (the drawing is antialiased).
int pixelsNear(const QImage &img, QColor c, int tolerance = 24)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            // Each channel must be close by itself: with a tolerance of 24, a channel of 200
            // matches 176 to 224. Fainter pixels are skipped, since at the soft edge of a shape
            // the colour says little.
            if (p.alpha() > 200 && qAbs(p.red() - c.red()) <= tolerance && qAbs(p.green() - c.green()) <= tolerance &&
                qAbs(p.blue() - c.blue()) <= tolerance)
                ++n;
        }
    return n;
}

// Counts each pixel with an alpha above 0, so half-transparent edge pixels count as well as solid
// ones.
int opaquePixels(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    return n;
}

}  // namespace

// Each test hands a piece of QML to show(), finds the controls by objectName and checks their
// properties, their size or the grabbed pixels. The view made by show() holds the scene, so item
// pointers are good only until cleanup() or the next show(). Highlighting also depends on the
// TvKeys mode, a singleton's state, which cleanup() switches off again. The icon tests mostly call
// the icons functions directly and need no view.
class TestKitControls : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQuickView> _view;

    // The body is placed inside a root Item, so a "property" line in it becomes a property of the
    // returned root. Failures come back as null and not through QVERIFY, which returns without a
    // value and cannot be used here; callers check the result with QVERIFY(root).
    QQuickItem *show(const QByteArray &body)
    {
        _view = std::make_unique<QQuickView>();
        // Done before the component is compiled, because the text imports Tavlo.
        tavlo::ui::prepareEngine(_view->engine());
        // The wrapping Item has no size of its own; it takes the 1000 by 600 of the view.
        _view->setResizeMode(QQuickView::SizeRootObjectToView);
        _view->resize(1000, 600);
        QQmlComponent c(_view->engine());
        c.setData("import QtQuick\nimport Tavlo\nItem {\n" + body + "\n}", QUrl(QStringLiteral("qrc:/kit_test.qml")));
        if (c.isError()) {
            // Printed here because the caller only sees null and could not tell a QML error from a
            // window that did not appear.
            qWarning().noquote() << c.errorString();
            return nullptr;
        }
        auto *root = qobject_cast<QQuickItem *>(c.create());
        if (!root)
            return nullptr;
        // The root already exists, so the view gets the item without a source URL or component.
        // The component is a local and ends with this function.
        _view->setContent(QUrl(), nullptr, root);
        _view->show();
        // Clicks and grabWindow need a window that is really on screen, so the wait comes before
        // the root is handed out.
        if (!QTest::qWaitForWindowExposed(_view.get(), 5000))
            return nullptr;
        return root;
    }

    // Aims at the item's centre in scene coordinates, so it also works for nested items. The item
    // must not be null.
    static void click(QQuickView *view, QQuickItem *item)
    {
        const QPointF c = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(view, Qt::LeftButton, {}, c.toPoint());
    }

private slots:
    // Runs after each test, failed ones included. Without it a mode switched on by one test would
    // highlight focused controls in the next.
    void cleanup()
    {
        _view.reset();
        TvKeys::instance()->setModoControle(false);
    }

    // Two reasons not to run: "busy" has an action but is occupied, "none" has no action at all.
    // The buttons are 100 apart, so that each click meets just one of them.
    void busyButtonRunsNothing()
    {
        QQuickItem *root = show("property int fired: 0\n"
                                "V2Button { objectName: \"busy\"; label: \"Save\"; icon: \"check\"; primary: true; busy: "
                                "true; action: () => fired++ }\n"
                                "V2Button { objectName: \"idle\"; y: 100; label: \"Save\"; action: () => fired++ }\n"
                                "V2Button { objectName: \"none\"; y: 200; label: \"Nothing\" }\n");
        QVERIFY(root);
        QQuickItem *busy = child(root, "busy");
        QVERIFY(busy);
        click(_view.get(), busy);
        click(_view.get(), child(root, "none"));
        QCOMPARE(root->property("fired").toInt(), 0);
        QVERIFY(busy->hasActiveFocus() || child(root, "none")->hasActiveFocus());  // a tap still focuses
        QVERIFY(!busy->property("actionable").toBool());
        QVERIFY(!child(root, "none")->property("actionable").toBool());

        // The spinner stands where the icon would; the fill stays the accent while not highlighted.
        QVERIFY(child(busy, "spinner")->isVisible());
        QVERIFY(!child(busy, "icon")->isVisible());
        QCOMPARE(child(busy, "box")->property("color").value<QColor>(), C::accent);

        // The counter-check: the same kind of click does run the action of an idle button, so the
        // 0 above does not come from clicks that miss.
        click(_view.get(), child(root, "idle"));
        QCOMPARE(root->property("fired").toInt(), 1);
    }

    // An empty value must measure exactly like no value. A real one adds more than 10, so the
    // equality cannot come from a width that ignores the value.
    void emptyValueLeavesNoGap()
    {
        QQuickItem *root = show("V2Button { objectName: \"plain\"; label: \"Audio\" }\n"
                                "V2Button { objectName: \"empty\"; y: 100; label: \"Audio\"; value: \"\" }\n"
                                "V2Button { objectName: \"valued\"; y: 200; label: \"Audio\"; value: \"EN\" }\n");
        QVERIFY(root);
        const qreal plain = child(root, "plain")->implicitWidth();
        QCOMPARE(child(root, "empty")->implicitWidth(), plain);
        QVERIFY(child(root, "valued")->implicitWidth() > plain + 10);
    }

    // The row is both selected and highlighted at the end. The first colour check runs before the
    // focus arrives, to show that the selected fill was there to be replaced.
    void highlightWinsOverSelected()
    {
        QQuickItem *root = show("V2Item { objectName: \"row\"; width: 400; label: \"News\"; selected: true }\n");
        QVERIFY(root);
        QQuickItem *row = child(root, "row");
        QCOMPARE(child(row, "box")->property("color").value<QColor>(), C::selectedFill);
        // Focus alone is not enough: a row is highlighted when it has the focus while the mode is
        // on.
        TvKeys::instance()->setModoControle(true);
        row->forceActiveFocus();
        QVERIFY(row->property("highlighted").toBool());
        // The highlighted property is checked at once, but the fill is polled for up to two
        // seconds, as it may take time to reach white.
        QTRY_COMPARE_WITH_TIMEOUT(child(row, "box")->property("color").value<QColor>(), C::white, 2000);
        QCOMPARE(child(row, "label")->property("color").value<QColor>(), QColor(C::Bg));
    }

    // In a row of fixed width the label gives way and the count stays whole. An inline item has no
    // given width and grows with its label instead.
    void longRowLabelIsCutCountStays()
    {
        QQuickItem *root = show("V2Item { objectName: \"row\"; width: 400; label: \"A very long category name that cannot "
                                "fit in the row at all\"; trailing: \"1234\" }\n"
                                "V2Item { objectName: \"chip\"; y: 100; inline: true; label: \"A very long category name "
                                "that still shows whole\" }\n");
        QVERIFY(root);
        QQuickItem *row = child(root, "row");
        QQuickItem *label = child(row, "label");
        QQuickItem *trailing = child(row, "trailing");
        QVERIFY(label->property("truncated").toBool());
        // The count ends 22 before the right edge, at 378 of 400, however long the label is.
        QCOMPARE(trailing->x() + trailing->width(), 400.0 - 22);
        QVERIFY(label->x() + label->width() <= trailing->x());
        QQuickItem *chip = child(root, "chip");
        QVERIFY(!child(chip, "label")->property("truncated").toBool());
        // 44 is twice that margin of 22, so the chip leaves room on both sides of the whole label.
        QVERIFY(chip->implicitWidth() > child(chip, "label")->implicitWidth() + 44);
    }

    // The bar is 200 wide, so 0.25 fills 50, and values outside 0 to 1 stop at 0 or 200. NaN has
    // its own row because each comparison with it is false, so a plain range check lets it
    // through.
    void barClamps_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("fill");
        QTest::newRow("below 0") << -0.2 << 0.0;
        QTest::newRow("quarter") << 0.25 << 50.0;
        QTest::newRow("above 1") << 1.7 << 200.0;
        QTest::newRow("NaN") << qQNaN() << 0.0;
    }
    void barClamps()
    {
        QFETCH(double, value);
        QFETCH(double, fill);
        QQuickItem *root = show("V2Bar { objectName: \"bar\"; width: 200; height: 8 }");
        QVERIFY(root);
        QQuickItem *bar = child(root, "bar");
        // Set from C++ after creation, so the fill has to follow a change and not just an initial
        // value.
        bar->setProperty("value", value);
        QCOMPARE(child(bar, "fill")->width(), fill);
    }

    // The two kinds differ in height as well, 32 against 34. Outline has a fully transparent fill
    // and relies on its border of 2.
    void badgeKinds()
    {
        QQuickItem *root = show("V2Badge { objectName: \"outline\"; label: \"HD\"; kind: BadgeKind.Outline }\n"
                                "V2Badge { objectName: \"live\"; y: 50; label: \"LIVE\"; kind: BadgeKind.Live }\n");
        QVERIFY(root);
        QQuickItem *outline = child(root, "outline");
        QCOMPARE(outline->height(), 32.0);
        QCOMPARE(outline->property("color").value<QColor>().alpha(), 0);
        // border is a grouped property: its width is read from the object that it holds.
        QCOMPARE(outline->property("border").value<QObject *>()->property("width").toReal(), 2.0);
        QQuickItem *live = child(root, "live");
        QCOMPARE(live->height(), 34.0);
        QCOMPARE(live->property("color").value<QColor>(), C::live);
    }

    void everyIconDraws_data()
    {
        QTest::addColumn<QString>("name");
        // The rows come from the icon tables, so a new icon is tested without a change here.
        const QStringList all = icons::primaryNames() + icons::secondaryNames();
        for (const QString &n : all)
            QTest::newRow(qPrintable(n)) << n;
    }
    // More than 40 of the 2304 pixels must be touched, which tells a drawing from an empty image
    // while leaving room for very light icons.
    void everyIconDraws()
    {
        QFETCH(QString, name);
        const QImage img = icons::render(name, QColor(0xFF2E7BFF), 48);
        QCOMPARE(img.size(), QSize(48, 48));
        QVERIFY2(opaquePixels(img) > 40, qPrintable(name));
        const QByteArray doc = icons::document(name, Qt::white);
        QVERIFY(doc.contains("viewBox=\"0 0 24 24\""));
        // The stroke is given in viewBox units: at 48 pixels for 24 units, 2.2 becomes 4.4 pixels.
        QVERIFY(doc.contains("stroke-width=\"2.2\""));
    }

    // everyIconDraws takes its rows from these tables and would not notice a name that dropped
    // out. The fixed counts do, so they have to change whenever an icon is added or removed.
    void iconTables()
    {
        QCOMPARE(icons::primaryNames().size(), 32);
        QCOMPARE(icons::secondaryNames().size(), 8);
        for (const char *n : {"recent", "sort", "back30", "fwd30"})
            QVERIFY(icons::primaryNames().contains(QLatin1String(n)));
    }

    // The star and the filled heart keep their colours whatever the icon colour; the others take it.
    void fixedIconColours_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("star") << "star" << C::star;
        QTest::newRow("heart-fill") << "heart-fill" << C::heart;
        QTest::newRow("play takes the colour") << "play" << C::white;
    }
    // Each row asks for white. An icon with its own colour must ignore that; "play" must follow
    // it.
    void fixedIconColours()
    {
        QFETCH(QString, name);
        QFETCH(QColor, expected);
        const QImage img = icons::render(name, Qt::white, 48);
        QVERIFY2(pixelsNear(img, expected) > 200, qPrintable(name));
        // The "play" row is left out, since white is what it should contain. The narrow tolerance
        // of 8 counts only pixels with each channel at 247 or more, so light edge pixels do not
        // count as white.
        if (expected != C::white)
            QCOMPARE(pixelsNear(img, Qt::white, 8), 0);
    }

    // An unknown name gives a null image and an empty fragment, yet its TavIcon still takes up its
    // 40, so the neighbours do not shift.
    void unknownIconKeepsItsPlace()
    {
        QVERIFY(icons::render(QStringLiteral("no-such-icon"), Qt::white, 40).isNull());
        QVERIFY(icons::fragment(QStringLiteral("no-such-icon")).isEmpty());
        QQuickItem *root = show("Row { objectName: \"row\"; TavIcon { name: \"no-such-icon\"; size: 40 } TavIcon { name: "
                                "\"star\"; size: 40 } }");
        QVERIFY(root);
        QQuickItem *row = child(root, "row");
        // Two places of 40. Without the empty one the row would be 40 wide and the star would
        // slide to the left.
        QCOMPARE(row->width(), 80.0);
        const QImage shot = _view->grabWindow();
        QVERIFY(!shot.isNull());
        // The grabbed image is measured in device pixels. With a ratio of 2, each 40 wide place is
        // 80 pixels, and the star's begins at x 80.
        const qreal dpr = shot.devicePixelRatio();
        const QImage unknown = shot.copy(QRect(0, 0, qRound(40 * dpr), qRound(40 * dpr)));
        const QImage star = shot.copy(QRect(qRound(40 * dpr), 0, qRound(40 * dpr), qRound(40 * dpr)));
        QCOMPARE(pixelsNear(unknown, C::star), 0);
        QVERIFY(pixelsNear(star, C::star) > 100);
    }

    // A busy button focused as it is made turns its spinner from white to dark: the arc must be drawn in
    // the new colour, not left white on the white face.
    void busyHighlightedButtonShowsItsSpinner()
    {
        // Switched on before the scene is made, so the button can be highlighted from the start
        // and the spinner's colour changes early.
        TvKeys::instance()->setModoControle(true);
        QQuickItem *root = show(
            "FocusScope { focus: true\n"
            " V2Button { objectName: \"busy\"; label: \"Watch\"; busy: true; primary: true; autofocus: true } }");
        QVERIFY(root);
        QQuickItem *spinner = child(child(root, "busy"), "spinner");
        QVERIFY(spinner && spinner->isVisible());
        // The focus may arrive only after the window has become active, so this is polled. The
        // pixels are looked at afterwards.
        QTRY_VERIFY(child(root, "busy")->property("highlighted").toBool());
        const QRectF r = spinner->mapRectToScene(QRectF(0, 0, spinner->width(), spinner->height()));
        // Each try grabs the window anew, so the check passes as soon as more than 20 dark pixels
        // appear. The tolerance is wider than usual because antialiasing blends the arc with the
        // white behind it.
        QTRY_VERIFY(pixelsNear(_view->grabWindow().copy(r.toRect()), QColor::fromRgba(C::Bg), 40) > 20);
    }

    // Three sources of an icon's colour: the ambientColor of an enclosing item, white when there
    // is none, and a colour given on the icon itself.
    void ambientColourReachesIcons()
    {
        QQuickItem *root = show(
            "Item { property color ambientColor: \"#ff0000\"; TavIcon { objectName: \"inner\"; name: \"check\" } }\n"
            "TavIcon { objectName: \"bare\"; name: \"check\" }\n"
            "TavIcon { objectName: \"given\"; name: \"check\"; color: \"#00ff00\" }\n");
        QVERIFY(root);
        QCOMPARE(child(root, "inner")->property("iconColor").value<QColor>(), QColor(Qt::red));
        QCOMPARE(child(root, "bare")->property("iconColor").value<QColor>(), QColor(Qt::white));
        QCOMPARE(child(root, "given")->property("iconColor").value<QColor>(), QColor(Qt::green));
    }

    // The QML faces of the palette, the text styles and the formats.
    void qmlFaces()
    {
        // The expected values follow from the arguments: a spacing of 0.05 is a share of the size,
        // so 20 gives 1.0. The clock takes milliseconds, 3723 seconds being 1 h, 2 min and 3 s;
        // 5400 seconds are 90 minutes.
        QQuickItem *root = show("property color page: C.b(1)\n"
                                "property color clear: C.w(0)\n"
                                "property real spacing: C.t(20, { spacing: 0.05 }).letterSpacing\n"
                                "property int weight: C.t(26).weight\n"
                                "property string clock: DateText.clock(3723000)\n"
                                "property string duration: DateText.duration(5400000)\n");
        QVERIFY(root);
        QCOMPARE(root->property("page").value<QColor>(), QColor(C::Bg));
        QCOMPARE(root->property("clear").value<QColor>().alpha(), 0);
        QCOMPARE(root->property("spacing").toReal(), 1.0);
        QCOMPARE(root->property("weight").toInt(), 600);
        QCOMPARE(root->property("clock").toString(), QStringLiteral("1:02:03"));
        QCOMPARE(root->property("duration").toString(), QStringLiteral("1h 30min"));
    }

    // Outside texts are shown as they are: markup stays text and loads nothing.
    void kitTextIsPlain()
    {
        // The triple escapes leave \" in the QML source, so that the text itself contains plain
        // quotes around the image path.
        QQuickItem *root = show(
            "TavText { objectName: \"text\"; text: \"<b>Name</b><img src=\\\"file:///etc/passwd\\\">\" }\n");
        QVERIFY(root);
        QQuickItem *text = child(root, "text");
        QCOMPARE(text->property("textFormat").toInt(), 0);  // Text.PlainText
        // The tags are shown as characters and all fit on one line.
        QCOMPARE(text->property("lineCount").toInt(), 1);
    }
};

QTEST_MAIN(TestKitControls)
#include "test_kit_controls.moc"
