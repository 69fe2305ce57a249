// The text fields and the on-screen keyboard in a window: submitting with next and done, Return taken
// once, the search keeping its focus, Up and Down leaving a field, the highlight rules, the reveals, and
// typing a word with the arrows and OK alone.
#include "support/ui/nav_scene.h"
#include "ui/canvas/tav_canvas.h"
#include "ui/canvas/tav_env.h"
#include "support/keyboard_probe.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace {

const QByteArray kForm = R"(
    id: form
    objectName: "form"
    property var submits: []
    property var changes: []
    property int afterTaps: 0
    Flickable {
        id: flick
        objectName: "flick"
        width: 900; height: 1080
        contentHeight: column.height
        Column {
            id: column
            width: 800
            Focusable { objectName: "top"; width: 200; height: 80; autofocus: true }
            V2Field { objectName: "user"; width: 800; label: "User"; iconName: "user"
                      onSubmitted: (t) => form.submits = form.submits.concat(["user:" + t]) }
            V2Field { objectName: "pass"; width: 800; label: "Password"; obscure: true; inputAction: "done"
                      onSubmitted: (t) => form.submits = form.submits.concat(["pass:" + t]) }
            Focusable { objectName: "after"; width: 200; height: 80; onTapped: form.afterTaps++ }
            Item { width: 1; height: 1400 }
            V2Field { objectName: "low"; width: 800; label: "Code"; error: true }
            Item { width: 1; height: 1400 }
        }
    }
    // A dialog tall enough that, centred, its field would lie under the on-screen keyboard.
    Component {
        id: codeBody
        Column {
            Item { width: 1; height: 520 }
            V2Field { objectName: "dialogCode"; width: 600; label: "Code"; autofocus: true }
            Item { width: 1; height: 20 }
        }
    }
    function askCode() { Nav.showV2Dialog(form, codeBody, 760, { dismissible: true }) }
    V2Search {
        objectName: "search"; x: 1000; y: 100; width: 600; hint: "Search"
        onChanged: (t) => form.changes = form.changes.concat([t])
        onSubmitted: (t) => form.submits = form.submits.concat(["search:" + t])
    }
)";

QQuickItem *inputOf(NavScene &scene, const char *field)
{
    return scene.item(field)->property("input").value<QQuickItem *>();
}

QStringList submits(NavScene &scene) { return scene.first()->property("submits").toStringList(); }

// Typing on a physical keyboard.
void typeText(QWindow *window, const char *text)
{
    for (const char *c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

bool panelShown() { return QGuiApplication::inputMethod()->isVisible(); }

}  // namespace

class TestFields : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        NavScene::instant();
        TvKeys::install(false);
    }
    void init() { TvKeys::instance()->setModoControle(true); }
    void cleanup() { QGuiApplication::inputMethod()->hide(); }

    // Next moves on to the following control, done gives the focus up; Return is taken once, so the
    // control that gets the focus is not activated by it.
    void submitting()
    {
        NavScene scene(kForm);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        scene.key(Qt::Key_Down);
        QCOMPARE(scene.focusName(), QStringLiteral("fieldInput"));
        QVERIFY(inputOf(scene, "user")->hasActiveFocus());
        typeText(&scene.window, "ana");
        scene.key(Qt::Key_Return);
        QCOMPARE(submits(scene), QStringList{"user:ana"});
        QVERIFY(inputOf(scene, "pass")->hasActiveFocus());
        typeText(&scene.window, "pw");
        QCOMPARE(scene.item("pass")->property("text").toString(), QStringLiteral("pw"));
        QCOMPARE(inputOf(scene, "pass")->property("displayText").toString(), QStringLiteral("••"));
        scene.key(Qt::Key_Return);
        QCOMPARE(submits(scene), (QStringList{"user:ana", "pass:pw"}));
        QVERIFY(!inputOf(scene, "pass")->hasActiveFocus());
        QCOMPARE(scene.first()->property("afterTaps").toInt(), 0);
        // Next from the last field of a chain goes on to the button; Return there is its own press.
        inputOf(scene, "user")->forceActiveFocus();
        typeText(&scene.window, "n");
        scene.key(Qt::Key_Return);
        QVERIFY(inputOf(scene, "pass")->hasActiveFocus());
        QCOMPARE(scene.first()->property("afterTaps").toInt(), 0);
    }

    // A remote's OK arrives as Return: in a field not typed into since it took the focus it brings the
    // keyboard up and submits nothing; once a physical keyboard typed there, Return submits.
    void okBringsTheKeyboardUp_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("search") << "search";
        QTest::newRow("field") << "user";
    }
    void okBringsTheKeyboardUp()
    {
        QFETCH(QString, field);
        NavScene scene(kForm);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        QQuickItem *input = inputOf(scene, qPrintable(field));
        input->forceActiveFocus();
        scene.key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(panelShown(), 2000);
        QVERIFY(input->hasActiveFocus());
        QCOMPARE(submits(scene), QStringList());
        scene.key(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!panelShown(), 2000);
        typeText(&scene.window, "k");
        scene.key(Qt::Key_Return);
        QCOMPARE(submits(scene), QStringList{field + ":k"});
        QVERIFY(!panelShown());
        // Typing counts for this visit of the field only.
        scene.item("top")->forceActiveFocus();
        input->forceActiveFocus();
        scene.key(Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_VERIFY_WITH_TIMEOUT(panelShown(), 2000);
        QCOMPARE(submits(scene).size(), 1);
    }

    // The keyboard that went away with the field's focus does not come back by itself when the focus
    // passes through a field again, only when OK asks for it.
    void focusAloneNeverBringsTheKeyboardBack()
    {
        NavScene scene(kForm);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        QQuickItem *input = inputOf(scene, "search");
        input->forceActiveFocus();
        scene.key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(panelShown(), 2000);
        scene.item("top")->forceActiveFocus();
        QTRY_VERIFY_WITH_TIMEOUT(!panelShown(), 2000);
        for (const char *field : {"user", "search"}) {
            inputOf(scene, field)->forceActiveFocus();
            bool framed = false;
            TavEnv::instance()->afterFrame(scene.first(), [&framed] { framed = true; });
            QTRY_VERIFY_WITH_TIMEOUT(framed, 2000);
            QVERIFY2(!panelShown(), field);
        }
        scene.key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(panelShown(), 2000);
    }

    // Up and Down leave a field for the control above or below; Left and Right stay in it.
    void arrowsLeaveFields()
    {
        NavScene scene(kForm);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        inputOf(scene, "pass")->forceActiveFocus();
        scene.key(Qt::Key_Left);
        QVERIFY(inputOf(scene, "pass")->hasActiveFocus());
        scene.key(Qt::Key_Up);
        QVERIFY(inputOf(scene, "user")->hasActiveFocus());
        scene.key(Qt::Key_Down);
        scene.key(Qt::Key_Down);
        QCOMPARE(scene.focusName(), QStringLiteral("after"));
    }

    // The search runs changed on every edit and submitted on Return, and keeps the focus.
    void searchKeepsItsFocus()
    {
        NavScene scene(kForm);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        QQuickItem *input = inputOf(scene, "search");
        scene.click(input);
        QVERIFY(input->hasActiveFocus());
        typeText(&scene.window, "ab");
        QCOMPARE(scene.first()->property("changes").toStringList(), (QStringList{"a", "ab"}));
        QVERIFY(!scene.item("searchHint")->isVisible());
        scene.key(Qt::Key_Return);
        QCOMPARE(submits(scene), QStringList{"search:ab"});
        QVERIFY(input->hasActiveFocus());
        QCOMPARE(scene.first()->property("afterTaps").toInt(), 0);
    }

    // The highlight rules: the search's white border only in remote-control mode; a field in error and
    // focused glows white with a pink border and label.
    void highlights()
    {
        NavScene scene(kForm);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        TvKeys::instance()->setModoControle(false);
        QQuickItem *search = scene.item("search");
        scene.click(inputOf(scene, "search"));
        QVERIFY(search->property("focused").toBool());
        QVERIFY(!search->property("highlighted").toBool());
        QCOMPARE(scene.item("searchBox")->property("border").value<QObject *>()->property("color").value<QColor>().alpha(),
                 0);
        scene.key(Qt::Key_Right);
        QVERIFY(search->property("highlighted").toBool());
        QCOMPARE(scene.item("searchBox")->property("border").value<QObject *>()->property("color").value<QColor>(),
                 QColor(Qt::white));

        QQuickItem *low = scene.item("low");
        inputOf(scene, "low")->forceActiveFocus();
        QQuickItem *box = scene.find(low, QLatin1String("fieldBox"));
        QQuickItem *glow = scene.find(low, QLatin1String("fieldGlow"));
        QQuickItem *label = scene.find(low, QLatin1String("fieldLabel"));
        QCOMPARE(glow->property("color").value<QColor>(), QColor(Qt::white));
        QCOMPARE(box->property("border").value<QObject *>()->property("color").value<QColor>(), QColor(0xff, 0x8a, 0x92));
        QCOMPARE(label->property("color").value<QColor>(), QColor(0xff, 0x8a, 0x92));
        QCOMPARE(label->property("text").toString(), QStringLiteral("CODE"));
    }

    // Focusing a field low on the form puts it at 40 % of the visible height.
    void revealOnFocus()
    {
        NavScene scene(kForm);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        QQuickItem *flick = scene.item("flick");
        QQuickItem *low = scene.item("low");
        inputOf(scene, "low")->forceActiveFocus();
        const qreal top = low->mapToItem(flick, QPointF(0, 0)).y();
        QVERIFY(qAbs(top - 0.4 * (1080 - low->height())) < 0.5);
    }

    // A dialog's field that the keyboard comes up for rises above it with its card, and the card goes
    // back to the centre once the keyboard is away.
    void dialogFieldAboveTheKeyboard()
    {
        NavScene scene(kForm);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        scene.call("askCode");
        QTRY_VERIFY_WITH_TIMEOUT(scene.item("dialogCode") && inputOf(scene, "dialogCode")->hasActiveFocus(), 2000);
        QQuickItem *field = scene.item("dialogCode");
        QQuickItem *card = field->parentItem();
        while (card && card->objectName() != QLatin1String("card"))
            card = card->parentItem();
        QVERIFY(card);
        auto *canvas = qobject_cast<TavCanvas *>(scene.root->property("canvas").value<QObject *>());
        const qreal centred = (canvas->height() - card->height()) / 2;
        QVERIFY(qAbs(card->y() - centred) <= 1);

        scene.key(Qt::Key_Select);
        QTRY_VERIFY_WITH_TIMEOUT(keyboardprobe::readyOn(&scene.window, QStringLiteral("q")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(canvas->keyboardInset() > 100, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(
            field->mapToItem(canvas, QPointF(0, field->height())).y() <= canvas->height() - canvas->keyboardInset(), 2000);
        QVERIFY(card->y() < centred);

        scene.key(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!panelShown(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(card->y() - centred) <= 1, 2000);
        QCOMPARE(scene.nav()->depth(), 2);
    }

    // With a remote only: OK in a field brings the keyboard up; the arrows walk its keys and OK presses
    // them; the field under it is pushed back into view; Back puts it away without leaving the page; a
    // physical keyboard types without bringing it up.
    void typingOnTheKeyboard()
    {
        NavScene scene(kForm);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        QQuickItem *low = scene.item("low");
        QQuickItem *input = inputOf(scene, "low");
        input->forceActiveFocus();
        typeText(&scene.window, "x");
        QVERIFY(!panelShown());
        scene.key(Qt::Key_Backspace);
        QCOMPARE(low->property("text").toString(), QString());

        scene.key(Qt::Key_Select);
        QTRY_VERIFY_WITH_TIMEOUT(keyboardprobe::readyOn(&scene.window, QStringLiteral("q")), 10000);
        auto *canvas = qobject_cast<TavCanvas *>(scene.root->property("canvas").value<QObject *>());
        QTRY_VERIFY_WITH_TIMEOUT(canvas->keyboardInset() > 100, 2000);
        // The field is above the keyboard again.
        QTRY_VERIFY_WITH_TIMEOUT(
            low->mapToItem(canvas, QPointF(0, low->height())).y() <= canvas->height() - canvas->keyboardInset(), 2000);

        // From the first key (q): down to a, OK; down to shift, right to z x c v b, OK.
        for (int k : {Qt::Key_Down, Qt::Key_Select, Qt::Key_Down, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right,
                      Qt::Key_Right, Qt::Key_Return})
            scene.key(k);
        QTRY_COMPARE_WITH_TIMEOUT(low->property("text").toString(), QStringLiteral("ab"), 2000);
        QVERIFY(input->hasActiveFocus());
        QVERIFY(scene.item("keyHighlight")->isVisible());

        scene.key(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!panelShown(), 2000);
        QCOMPARE(scene.nav()->depth(), 1);
        QVERIFY(input->hasActiveFocus());
        // Once it is away the arrows leave the field again.
        scene.key(Qt::Key_Up);
        QVERIFY(!input->hasActiveFocus());
    }

    // The search reached and used with the keys alone: the arrows into it, OK for the keyboard, a letter
    // and the keyboard's Enter submit it, the focus stays, Back puts the keyboard away.
    void searchWithTheKeysAlone()
    {
        NavScene scene(kForm);
        QVERIFY2(scene.ready(), qPrintable(scene.error));
        QCOMPARE(scene.focusName(), QStringLiteral("top"));
        scene.key(Qt::Key_Right);
        QQuickItem *input = inputOf(scene, "search");
        QVERIFY(input->hasActiveFocus());
        QVERIFY(scene.item("search")->property("highlighted").toBool());
        scene.key(Qt::Key_Select);
        // The walk starts once the layout has arrived and the highlight stands on its first key.
        QTRY_VERIFY_WITH_TIMEOUT(keyboardprobe::readyOn(&scene.window, QStringLiteral("q")), 10000);
        QVERIFY(scene.item("keyHighlight")->isVisible());
        // q, down to a, OK; down past shift to the symbols key, right along the bottom row to Enter, OK.
        for (int k : {Qt::Key_Down, Qt::Key_Select, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right,
                      Qt::Key_Right, Qt::Key_Select})
            scene.key(k);
        QTRY_COMPARE_WITH_TIMEOUT(submits(scene), QStringList{"search:a"}, 2000);
        QCOMPARE(scene.first()->property("changes").toStringList(), QStringList{"a"});
        QVERIFY(input->hasActiveFocus());
        scene.key(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!panelShown(), 2000);
        QVERIFY(input->hasActiveFocus());
        QCOMPARE(scene.nav()->depth(), 1);
        // What the keyboard typed is no physical typing: OK brings it up again, and submits nothing.
        scene.key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(panelShown(), 2000);
        QCOMPARE(submits(scene), QStringList{"search:a"});
    }
};

QTEST_MAIN(TestFields)
#include "test_fields.moc"
