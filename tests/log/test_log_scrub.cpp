// The event log's text operations: scrubbing, clipping and the place of a stack.
#include "core/log/app_log.h"

#include <QtTest>

namespace {
// The rows below write these same twelve digits plain, dashed, dotted and encoded, so a single
// source value has to match all of those forms.
const QString kMac = QStringLiteral("0a:1b:2c:3d:4e:5f");
}

// Table-driven checks with exact expected texts. The tests that scrub each build their own AppLog,
// so no scrub source or stored event passes from one to the next.
class TestLogScrub : public QObject
{
    Q_OBJECT

private slots:
    void clean_data();
    void clean();
    void cleanFollowsSource();
    void cleanHugeInput();
    void clip_data();
    void clip();
    void forms();
    void whereFrom_data();
    void whereFrom();
};

// The first three columns are what the scrub source will answer, the last two the text before and
// after. A row that leaves all three source values empty runs with no source at all, so only the
// fixed patterns can change its text.
void TestLogScrub::clean_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    const QString none;
    // The device address in every written form, and the fixed pattern for other addresses.
    QTest::newRow("mac plain digits") << kMac << none << none << "id 0A1B2C3D4E5F end"
                                      << "id <mac> end";
    QTest::newRow("mac dashes") << kMac << none << none << "0a-1b-2c-3d-4e-5f"
                                << "<mac>";
    QTest::newRow("mac dots") << kMac << none << none << "0a.1b.2c.3d.4e.5f"
                              << "<mac>";
    QTest::newRow("mac encoded colon") << kMac << none << none << "0a%3a1b%3a2c%3a3d%3a4e%3a5f"
                                       << "<mac>";
    // "%253A" decodes to "%3A" and that to ":", so a separator that was encoded twice still has to
    // count as one.
    QTest::newRow("mac encoded twice") << kMac << none << none << "0a%253A1b%253A2c%253A3d%253A4e%253A5f"
                                       << "<mac>";
    // No word boundary is asked for: the address is cut out of the longer hex run, and the "ff"
    // and "ee" around it stay.
    QTest::newRow("mac inside hex run") << kMac << none << none << "ff0a1b2c3d4e5fee"
                                        << "ff<mac>ee";
    QTest::newRow("other address") << kMac << none << none << "peer 12:34:56:78:9a:bc"
                                   << "peer <mac>";
    QTest::newRow("other address encoded") << none << none << none << "12%3A34%3A56%3A78%3A9a%3Abc"
                                           << "<mac>";
    // The second separator is a dash and the others are colons. An address needs the same
    // separator throughout, so this text is left alone.
    QTest::newRow("mixed separators kept") << kMac << none << none << "12:34-56:78:9a:bc"
                                           << "12:34-56:78:9a:bc";
    // Twelve hex digits without separators could be any number. They are replaced just when the
    // source names them as the device address, as in the first row.
    QTest::newRow("no source, own address") << none << none << none << "0A1B2C3D4E5F"
                                            << "0A1B2C3D4E5F";

    // Credentials in their raw, decoded and encoded forms, in any case, inside longer words.
    QTest::newRow("short user kept") << none << none << "ab"
                                     << "ab cd ab"
                                     << "ab cd ab";
    // The blank may arrive raw, as "%20" or as "+". Each written form becomes one star, and the
    // text between them is kept.
    QTest::newRow("user with blank") << none << none << "joe smith"
                                     << "u=joe smith|joe%20smith|joe+smith"
                                     << "u=*|*|*";
    // "s3cret%21" is the password with its "!" encoded. It goes as a whole, so no "%21" is left
    // behind the star.
    QTest::newRow("password any case, inside words") << none << "S3cret!" << none << "xxs3CRET!yy s3cret%21"
                                                     << "xx*yy *";
    // Here the source value is itself encoded: "p%40ss" decodes to "p@ss", and both spellings must
    // be hidden.
    QTest::newRow("encoded password decoded") << none << "p%40ss" << none << "p@ss p%40ss"
                                              << "* *";
    QTest::newRow("no source, user kept") << none << none << none << "joe smith"
                                          << "joe smith";

    // URLs, JSON members, map pairs and query pairs.
    QTest::newRow("request url") << none << "pw123"
                                 << "joe"
                                 << "GET http://tv.example:8080/player_api.php?username=joe&password=pw123 failed"
                                 << "GET <url> failed";
    QTest::newRow("url stops at quote") << none << none << none << "open 'https://a.b/c?x=1' now"
                                        << "open '<url>' now";
    // A scheme cannot begin with a digit, so the match starts at "x" and the 9 stays. The plus
    // sign is a legal scheme character and does not split it.
    QTest::newRow("url scheme starts at a letter") << none << none << none << "9x+y://host/p"
                                                   << "9<url>";
    QTest::newRow("no url without tail") << none << none << none << "a:// b"
                                         << "a:// b";
    // The value holds an escaped quote, a comma and a brace. The match must step over \" and end
    // at the real closing quote, then take the comma and blank after it, so that the remaining
    // object is still well formed.
    QTest::newRow("json members") << none << none << none << R"({"username": "joe", "password" : "p\"w,}", "x": 1})"
                                  << R"({"x": 1})";
    QTest::newRow("json bare value") << none << none << none << R"({"PASSWORD":1234,"x":2})"
                                     << R"({"x":2})";
    // A body that was cut off has no closing quote. The value then runs to the end of the text and
    // goes with its key.
    QTest::newRow("json unterminated") << none << none << none << R"(body {"password":"abc)"
                                       << "body {";
    QTest::newRow("map pairs") << none << none << none << "{username: joe, password: pw, x: 1}"
                               << "{x: 1}";
    QTest::newRow("login query") << none << none << none << "login username=joe&password=secret"
                                 << "login";
    // The "?" and ";" in front of the pairs go with them, and the second value ends at the blank,
    // which leaves "a b".
    QTest::newRow("query in text") << none << none << none << "a?username=x;password=y b"
                                   << "a b";

    // What a later pass removes or squashes must not join the pieces of a secret back together.
    const QString pw = QStringLiteral("acc3pt_pw9");
    // Taking out "password":"zz" leaves acc3pt and _pw9 side by side, which is the password
    // itself. Credentials therefore have to be looked for again after members are removed.
    QTest::newRow("password around a removed member") << none << pw << none << R"(acc3pt"password":"zz"_pw9)"
                                                      << "*";
    QTest::newRow("password around a removed pair") << none << "acc3pt._pw9" << none << "acc3pt.password:zz,_pw9 ok"
                                                    << "* ok";
    // Three removals, each of which builds the next key: without "password":"a" the text around it
    // reads "password":"b", and without that "password":"c". When the last one goes, acc3pt_pw9
    // stands there and must become the star.
    QTest::newRow("password around two nested members")
        << none << pw << none << R"(acc3pt"pass"pass"password":"a"word":"b"word":"c"_pw9)"
        << "*";
    QTest::newRow("user around a removed member") << none << none << "joesmith"
                                                  << R"(x joe"username":"1"smith)"
                                                  << "x *";
    // With a tab and a line break inside, the name does not match at first. It appears once the
    // run is squashed to one blank, so squashing must be followed by another look for credentials.
    QTest::newRow("user joined by squashed space") << none << none << "joe smith"
                                                   << "joe \t\n smith"
                                                   << "*";
    QTest::newRow("device address around a removed member") << kMac << none << none << R"(0a1b2c"password":"x"3d4e5f)"
                                                            << "<mac>";
    QTest::newRow("url around a removed member") << none << none << none << R"(http:"password":"x"//tv.example/a?b=1)"
                                                 << "<url>";
    // Built to outlast every pass: nothing of it is kept.
    QString deep = QStringLiteral(R"("password":"z")");
    // Each turn puts the member inside a split key, "pass ... word":"z", which closes up only
    // after the inner one is removed. Ten turns around the first member make eleven layers, to be
    // peeled off one by one.
    for (int i = 0; i < 10; ++i)
        deep = QStringLiteral(R"("pass)") + deep + QStringLiteral(R"(word":"z")");
    // The whole text is replaced, not just the layers still standing, because the outer pieces
    // "acc3pt" and "_pw9" would give the password away.
    QTest::newRow("nested past the passes")
        << none << pw << none << QStringLiteral("acc3pt") + deep + QStringLiteral("_pw9") << "<scrubbed>";

    // Credentials are matched by code point: a NUL before a digit, accents and pairs in any case.
    const QString nul = QStringLiteral("pw") + QChar(u'\0') + QStringLiteral("12x");
    // In a PCRE pattern, \0 followed by 12 reads as the octal escape \012, a line feed. A NUL
    // written that way would keep the password from matching itself.
    QTest::newRow("NUL before a digit") << none << nul << none << QStringLiteral("login ") + nul + QStringLiteral(" end")
                                        << "login * end";
    QTest::newRow("accents in another case")
        << none << QString::fromUtf16(u"Cora\u00e7\u00e3o") << none << QString::fromUtf16(u"CORA\u00c7\u00c3O!") << "*!";
    // The dot, star, brackets and dollar of the password must be taken literally. As pattern
    // syntax they would not find the password in the middle of this text.
    QTest::newRow("pattern characters and a pair") << none << QString::fromUtf16(u"a.b*(\U0001F600)$") << none
                                                   << QString::fromUtf16(u"x a.b*(\U0001F600)$ aXb") << "x * aXb";

    // White space, ECMAScript's set: tabs, line breaks, NBSP, U+2028.
    QTest::newRow("space runs") << none << none << none << QString::fromUtf16(u"  a \t\n b\u00a0\u00a0c\u2028d\ufeff ")
                                << "a b c d";
    // Half a surrogate pair is not valid text and becomes U+FFFD. It must not stop the later
    // patterns: the password pair behind it is still removed, along with the blank.
    QTest::newRow("lone surrogate") << none << none << none << QString::fromUtf16(u"a\xd800 password=x")
                                    << QString::fromUtf16(u"a\ufffd");
}

void TestLogScrub::clean()
{
    QFETCH(QString, mac);
    QFETCH(QString, password);
    QFETCH(QString, user);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    AppLog log;
    // Without any value the source stays unset, which is a different case from a source that
    // answers three empty strings.
    if (!mac.isEmpty() || !password.isEmpty() || !user.isEmpty())
        log.setScrubSource([=] { return ScrubValues{mac, password, user}; });
    QCOMPARE(log.clean(input), expected);
}

// The source is asked afresh for each text, so a changed login takes effect at once, without a new
// setScrubSource call.
void TestLogScrub::cleanFollowsSource()
{
    AppLog log;
    QCOMPARE(log.clean("alice bob"), QStringLiteral("alice bob"));  // no source yet
    ScrubValues v{{}, {}, QStringLiteral("alice")};
    int asked = 0;
    // Captured by reference, so that the later change of v.user reaches the log and the calls can
    // be counted.
    log.setScrubSource([&] {
        ++asked;
        return v;
    });
    QCOMPARE(log.clean("alice bob"), QStringLiteral("* bob"));
    QCOMPARE(log.clean("ALICE"), QStringLiteral("*"));
    v.user = QStringLiteral("bob");
    QCOMPARE(log.clean("alice bob"), QStringLiteral("alice *"));
    // Three clean() calls were made with a source set, and each asked once: the answer is neither
    // kept between calls nor fetched again for every pass.
    QCOMPARE(asked, 3);
}

void TestLogScrub::cleanHugeInput()
{
    // A multi-megabyte failure text: bounded before the patterns run, and still scrubbed.
    AppLog log;
    log.setScrubSource([] { return ScrubValues{kMac, QStringLiteral("hunter2"), QStringLiteral("joe")}; });
    const QString head = QStringLiteral("joe failed 0a1b2c3d4e5f http://h/x?password=hunter2 {\"password\": \"hunter2\"} ");
    // The 1,048,576 letters run straight into "://", so an unbounded text would offer the URL
    // pattern a scheme a million letters long. The password at the far end must not come through
    // either.
    QString huge = head + QString(1 << 20, u'a') + QStringLiteral("://tail password=hunter2");
    log.add(QStringLiteral("load_error"), huge);
    QCOMPARE(log.events().size(), 1);
    const QString msg = log.events().first().msg;
    // The letters reach far beyond the limit, so the stored message is exactly msgLimit long: the
    // head is scrubbed and the rest clipped.
    QCOMPARE(msg.size(), AppLog::msgLimit);
    QVERIFY(msg.startsWith(QStringLiteral("* failed <mac> <url> {} aaa")));
    QVERIFY(!msg.contains(QLatin1String("hunter2")));

    // The worst case of the URL pass, a long run of scheme letters, stays linear.
    QCOMPARE(log.clean(QString(16000, u'a') + QStringLiteral("://x")), QStringLiteral("<url>"));

    // White space that shrinks to nothing does not bring the far end of the text in.
    const QString spaced = QString(3 << 20, u' ') + QStringLiteral("joe");
    // The bound counts the raw input, before white space is squashed. "joe" lies behind 3,145,728
    // blanks, so it is cut off and the result is empty; had it been read, a name or a star would
    // show here.
    QCOMPARE(log.clean(spaced), QString());
}

void TestLogScrub::clip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("expected");

    QTest::newRow("short kept") << QString(300, u'x') << 300 << 300;
    QTest::newRow("400 to 300") << QString(400, u'x') << 300 << 300;
    // The emoji takes the positions 299 and 300, so a cut at 300 would keep its first half alone.
    // The clip steps back to 299.
    QString pair = QString(299, u'x') + QString::fromUtf16(u"\U0001F600") + QString(50, u'y');
    QTest::newRow("surrogate at 299") << pair << 300 << 299;
    QTest::newRow("surrogate pair kept whole")
        << QString(298, u'x') + QString::fromUtf16(u"\U0001F600") + "zz" << 300 << 300;
    QTest::newRow("place 160") << QString(200, u'p') << 160 << 160;
}

void TestLogScrub::clip()
{
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(int, expected);
    const QString out = AppLog::_clip(text, n);
    QCOMPARE(out.size(), expected);
    // The result must be a plain prefix of the text: the clip adds no ellipsis or other mark.
    QVERIFY(text.startsWith(out));
    // back() may not be called on an empty string, hence the guard.
    if (!out.isEmpty())
        QVERIFY(!out.back().isHighSurrogate());
}

// Tests the builders behind clean() directly: an address counts with exactly six bytes, and a
// credential list without a usable entry gives no pattern at all.
void TestLogScrub::forms()
{
    QVERIFY(AppLog::_macForms(kMac).has_value());
    QVERIFY(AppLog::_macForms(QStringLiteral("0A-1B-2C-3D-4E-5F")).has_value());
    QVERIFY(!AppLog::_macForms(QStringLiteral("0a:1b:2c")).has_value());
    QVERIFY(!AppLog::_macForms(QStringLiteral("0a:1b:2c:3d:4e:5f:60")).has_value());
    QVERIFY(!AppLog::_macForms(QString()).has_value());

    // "ab" is too short and "" is empty. An empty alternative in a pattern would match at every
    // position, so the answer has to be no value.
    QVERIFY(!AppLog::_credForms({QStringLiteral("ab"), QStringLiteral("")}).has_value());
    const QStringList forms = AppLog::_credFormTexts({QStringLiteral("joe smith"), QStringLiteral("ab")});
    QCOMPARE(forms, (QStringList{QStringLiteral("joe%20smith"), QStringLiteral("joe smith"), QStringLiteral("joe+smith")}));
    // Longest first, so a longer encoded form wins over the raw text inside it.
    const QStringList enc = AppLog::_credFormTexts({QStringLiteral("a+b c")});
    // Equal lengths are allowed, a longer form after a shorter one is not. The loop would also
    // pass on an empty list; the two contains() checks below rule that out.
    for (int i = 1; i < enc.size(); ++i)
        QVERIFY(enc[i - 1].size() >= enc[i].size());
    QVERIFY(enc.contains(QStringLiteral("a b c")));  // the query decoding turns "+" into a blank
    QVERIFY(enc.contains(QStringLiteral("a%2Bb%20c")));
}

// An expected place reads as path, line and then function. The column number is dropped, and text
// without a readable frame gives an empty string.
void TestLogScrub::whereFrom_data()
{
    QTest::addColumn<QString>("stack");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no stack") << QString() << QString();
    QTest::newRow("nothing readable") << "just words\nand more" << QString();
    QTest::newRow("numbered frame, file url with lib") << "#0   build (file:///home/dev/app/lib/ui/home.qml:12:5)"
                                                       << "lib/ui/home.qml:12 build";
    // The resource prefix of the module is replaced by "lib/", so this frame reads like one that
    // came from a file URL.
    QTest::newRow("script frame in the module") << "onClicked@qrc:/qt/qml/Tavlo/ui/Home.qml:42"
                                                << "lib/ui/Home.qml:42 onClicked";
    QTest::newRow("script expression") << "expression for ok@file:///opt/app/lib/ui/Foo.qml:8"
                                       << "lib/ui/Foo.qml:8 expression for ok";
    QTest::newRow("bare location") << "qrc:/ui/Row.qml:7:3"
                                   << "lib/ui/Row.qml:7";
    // The first frame belongs to a library, the second lies under lib/. The application's own
    // frame is preferred even though it stands lower in the stack.
    QTest::newRow("own frame wins") << "#0 QObject::event(QEvent*) (libQt6Core.so.6)\n  #1 g@file:///x/lib/a.qml:3  "
                                    << "lib/a.qml:3 g";
    QTest::newRow("first frame otherwise") << "#0 QObject::event(QEvent*) (libQt6Core.so.6)\n#1 run (libc.so.6)"
                                           << "libQt6Core.so.6 QObject::event(QEvent*)";
    // Without a lib/ folder in the path just the file name is kept, so the folders of the machine
    // do not get into the log.
    QTest::newRow("other file url cut") << "f@file:///tmp/other/x.js:7:2"
                                        << "x.js:7 f";
    // Leading zeros go, but a zero address keeps one digit. Three addresses are taken: 1e0dd3, abc
    // and 0, while the fourth frame's 10 is left out. The build id is put in lower case.
    QTest::newRow("raw addresses with build")
        << "build 1A2B3C4D\n#0 virt 00000000001e0dd3 libtavlo_app.so\n#1 virt 0000abc libc.so\n#2 virt 0 x\n#3 virt 10 y"
        << "build 1a2b3c4d virt 1e0dd3 abc 0";
    QTest::newRow("raw addresses only") << "#0 virt 0x0010 libtavlo_app.so"
                                        << "virt 10";
    // Nine digits are one more than the eight of the row above that is accepted. The id is dropped
    // as a whole, not shortened, and the address still counts.
    QTest::newRow("too long build id ignored") << "build 123456789\n#0 virt 5"
                                               << "virt 5";
}

void TestLogScrub::whereFrom()
{
    QFETCH(QString, stack);
    QFETCH(QString, expected);
    QCOMPARE(AppLog::whereFrom(stack), expected);
}

QTEST_GUILESS_MAIN(TestLogScrub)
#include "test_log_scrub.moc"
