/*
 * Pins down how foldText, titleKey, titleYear, splitYear and versionTags treat untidy catalogue
 * titles: prefixes, years, tags, odd blanks and accents. Rows travel the Qt Test way: a slot
 * ending in _data fills a table, and the slot it is named after runs once per row, fetches the
 * columns by name and compares the answer. The slots share no state, so a row can be added or
 * moved without touching the others. The last slot builds its very long titles in code instead of
 * a table.
 */
#include "core/catalog/titles.h"

#include <QTest>

using Tags = std::pair<QStringList, QString>;
using Split = std::pair<QString, QString>;

// Slots named like the functions under test hide them inside the class, so those calls need a
// leading ::. No slot is called foldText, so that call does without.
class TestTitles : public QObject
{
    Q_OBJECT

private slots:
    void fold_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("trim and collapse") << u"  Ação   É  "_qs << u"acao e"_qs;
        QTest::newRow("capitals with accents") << u"CORAÇÃO"_qs << u"coracao"_qs;
        QTest::newRow("whole table") << u"ÁÀÂÃÄÅ ÉÈÊË ÍÌÎÏ ÓÒÔÕÖ ÚÙÛÜ Ç Ñ Ý ÿ Ÿ"_qs
                                     << u"aaaaaa eeee iiii ooooo uuuu c n y y y"_qs;
        // Łódź shows both sides: ó is in the table and becomes o, while Ł is just lowered and ź is
        // left alone.
        QTest::newRow("letters outside the table stay") << u"Øre Łódź ß"_qs << u"øre łodź ß"_qs;
        // The accent is a character of its own here, so this spelling folds differently from one
        // with a ready-made é, which gives a plain e.
        QTest::newRow("combining accent stays") << u"Cafe\u0301"_qs << u"cafe\u0301"_qs;
        QTest::newRow("no-break space") << u"\u00a0Big\u00a0\u00a0Buck\u00a0"_qs << u"big buck"_qs;
        QTest::newRow("line ends and tabs") << u"Line\r\n\tTwo\r"_qs << u"line two"_qs;
        QTest::newRow("emoji and non-Latin") << u"ΑΘΉΝΑ 😀 Москва"_qs << u"αθήνα 😀 москва"_qs;
        QTest::newRow("empty") << QString() << QString();
        // U+3000 counts as a blank too. QString's == holds null and empty equal, so the row does
        // not tell which of the two comes back.
        QTest::newRow("only blanks") << u" \t \u3000 "_qs << QString();
    }
    void fold()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(foldText(in), out);
    }

    void titleKey_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("key");
        QTest::newRow("country prefix, year and tag groups") << u"PT: A Casa Azul (1972) [4K]"_qs << u"a casa azul"_qs;
        QTest::newRow("bracket prefix, trailing year") << u"[NEW] Movie Name 2019"_qs << u"movie name"_qs;
        // Dropping the year would leave nothing, so a title that is just a year keeps it as its
        // key.
        QTest::newRow("a lone year stays") << u"2019"_qs << u"2019"_qs;
        QTest::newRow("only noise and prefix") << u"HD | Dublado"_qs << QString();
        QTest::newRow("1899 is no year") << u"Title 1899"_qs << u"title 1899"_qs;
        QTest::newRow("2035 is a year") << u"Title 2035"_qs << u"title"_qs;
        QTest::newRow("2036 is no year") << u"Title 2036"_qs << u"title 2036"_qs;
        QTest::newRow("year after one word") << u"Alien 1979"_qs << u"alien"_qs;
        QTest::newRow("year after noise words") << u"Alien FHD 1979"_qs << u"alien"_qs;
        QTest::newRow("year not last") << u"1917 O Filme"_qs << u"1917 o filme"_qs;
        QTest::newRow("noise words") << u"Movie 1080p x265 HEVC Dual Audio"_qs << u"movie"_qs;
        QTest::newRow("HDR10+") << u"Movie HDR10+"_qs << u"movie"_qs;
        QTest::newRow("noise only as whole words") << u"Hdtv Audiobook"_qs << u"hdtv audiobook"_qs;
        QTest::newRow("accents and punctuation") << u"Pokémon: O Filme - Mewtwo!"_qs << u"pokemon o filme mewtwo"_qs;
        QTest::newRow("pipe prefix") << u"NF | Movie"_qs << u"movie"_qs;
        QTest::newRow("six letters are no pipe prefix") << u"ABCDEF | Movie"_qs << u"abcdef movie"_qs;
        QTest::newRow("lower-case country is no prefix") << u"pt: Movie"_qs << u"pt movie"_qs;
        QTest::newRow("prefixes in their order") << u"[4K] NF | PT: Filme"_qs << u"filme"_qs;
        // Prefixes are tried in the order bracket, pipe, country code. Once "PT:" is gone the pipe
        // step is past, so "NF" stays as a word; in the row above all three go.
        QTest::newRow("each prefix once") << u"PT: NF | Movie"_qs << u"nf movie"_qs;
        // 10 letters and an emoji (2 units) make 12 units: still a prefix, so the country code goes too.
        QTest::newRow("emoji inside a 12-unit prefix") << u"[ABCDEFGHIJ😀] PT: Movie"_qs << u"movie"_qs;
        // 11 letters and the emoji's 2 units make 13, so the bracket is no prefix and "PT:" does
        // not stand at the start when the country code is sought. The bracket still vanishes as a
        // group, which leaves "pt movie".
        QTest::newRow("13 units are no prefix") << u"[ABCDEFGHIJK😀] PT: Movie"_qs << u"pt movie"_qs;
        QTest::newRow("empty bracket is no prefix") << u"[] PT: Movie"_qs << u"pt movie"_qs;
        QTest::newRow("unclosed group") << u"Movie (Extended"_qs << u"movie extended"_qs;
        // A group runs from its opening bracket to the first closing one: "(a (b)" goes, "c"
        // stays, and the stray ")" drops out as punctuation.
        QTest::newRow("nested group") << u"Movie (a (b) c) End"_qs << u"movie c end"_qs;
        QTest::newRow("line ends and no-break space") << u"Movie\r\nName\u00a0Two"_qs << u"movie name two"_qs;
        // Cyrillic letters do not reach the key, although foldText keeps them, so a title written
        // wholly in them has an empty key.
        QTest::newRow("non-Latin only") << u"Москва слезам не верит"_qs << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("title trimmed before prefixes") << u"  PT: Movie  "_qs << u"movie"_qs;
    }
    void titleKey()
    {
        QFETCH(QString, in);
        QFETCH(QString, key);
        QCOMPARE(::titleKey(in), key);
    }

    // Year 0 stands for no year found. A year in parentheses may stand anywhere; without one, the
    // last word counts if another word stands before it.
    void titleYear_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<int>("year");
        QTest::newRow("last group wins") << u"A (1999) B (2004)"_qs << 2004;
        QTest::newRow("group out of range skipped") << u"A (3000) (1999)"_qs << 1999;
        QTest::newRow("trailing word") << u"Movie 2010"_qs << 2010;
        QTest::newRow("a lone year gives none") << u"2010"_qs << 0;
        QTest::newRow("group anywhere") << u"Movie (2004) Extended"_qs << 2004;
        QTest::newRow("out of range everywhere") << u"Movie (1850)"_qs << 0;
        // Square brackets are not read for a year, unlike parentheses, and their content does not
        // count as the last word either.
        QTest::newRow("bracketed year is removed") << u"Movie [2019]"_qs << 0;
        // 4K does not hide the year: what counts is the last word that is not noise.
        QTest::newRow("noise after the year") << u"Movie 2019 4K"_qs << 2019;
        QTest::newRow("year not last") << u"1917 Movie"_qs << 0;
        QTest::newRow("empty") << QString() << 0;
    }
    void titleYear()
    {
        QFETCH(QString, in);
        QFETCH(int, year);
        QCOMPARE(::titleYear(in), year);
    }

    void splitYear_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("year");
        QTest::newRow("parentheses") << u"Movie (2019)"_qs << u"Movie"_qs << u"2019"_qs;
        QTest::newRow("dash") << u"Movie - 2019"_qs << u"Movie"_qs << u"2019"_qs;
        QTest::newRow("dash without blanks") << u"Movie-2019"_qs << u"Movie-2019"_qs << QString();
        // Parentheses accept 1850 here, while titleYear answers 0 for the same title. After a dash
        // the year has to be 19xx or 20xx, as the 1899 and 2100 rows show.
        QTest::newRow("any four digits in parentheses") << u"Movie (1850)"_qs << u"Movie"_qs << u"1850"_qs;
        QTest::newRow("en dash") << u"Movie – 1999"_qs << u"Movie"_qs << u"1999"_qs;
        QTest::newRow("bar and trailing blanks") << u"Movie | 2099  "_qs << u"Movie"_qs << u"2099"_qs;
        QTest::newRow("18xx after a dash") << u"Movie - 1899"_qs << u"Movie - 1899"_qs << QString();
        QTest::newRow("21xx after a dash") << u"Movie - 2100"_qs << u"Movie - 2100"_qs << QString();
        QTest::newRow("blanks around the group") << u"Movie  (2019)  "_qs << u"Movie"_qs << u"2019"_qs;
        QTest::newRow("no-break space") << u"Movie\u00a0(2019)"_qs << u"Movie"_qs << u"2019"_qs;
        QTest::newRow("only the group") << u"(2019)"_qs << QString() << u"2019"_qs;
        QTest::newRow("a lone year") << u"2019"_qs << u"2019"_qs << QString();
        QTest::newRow("group not last") << u"Movie (2019) 4K"_qs << u"Movie (2019) 4K"_qs << QString();
        QTest::newRow("last separator") << u"A - B - 2019"_qs << u"A - B"_qs << u"2019"_qs;
        QTest::newRow("one blank missing") << u"Movie -2019"_qs << u"Movie -2019"_qs << QString();
        QTest::newRow("line end before the group") << u"Movie\n(2019)"_qs << u"Movie"_qs << u"2019"_qs;
        // A line end passes as a blank next to the year, but one within the title stops the match,
        // and the text comes back whole with an empty year.
        QTest::newRow("line end inside the title") << u"Mo\nvie (2019)"_qs << u"Mo\nvie (2019)"_qs << QString();
        QTest::newRow("final line end") << u"Movie - 2019\n"_qs << u"Movie"_qs << u"2019"_qs;
        QTest::newRow("empty") << QString() << QString() << QString();
    }
    void splitYear()
    {
        QFETCH(QString, in);
        QFETCH(QString, title);
        QFETCH(QString, year);
        // The alias keeps the comma of the pair's template arguments out of the macro call, where
        // the preprocessor would take it for an argument separator.
        QCOMPARE(::splitYear(in), Split(title, year));
    }

    void versionTags_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("base");
        const QStringList none;
        QTest::newRow("two groups") << u"Movie Name (Dublado) [4K]"_qs << QStringList{"dub", "4k"} << u"Movie Name"_qs;
        QTest::newRow("two-word tag after a dash") << u"Movie - Full HD"_qs << QStringList{"fullhd"} << u"Movie"_qs;
        QTest::newRow("bracket-only tag") << u"Movie [L]"_qs << QStringList{"leg"} << u"Movie"_qs;
        QTest::newRow("bracket-only tag lower case") << u"Movie (l)"_qs << QStringList{"leg"} << u"Movie"_qs;
        QTest::newRow("bracket-only tag outside a group") << u"Movie L"_qs << none << u"Movie L"_qs;
        QTest::newRow("a lone word is no tag") << u"4K"_qs << none << u"4K"_qs;
        // The group is cut into words that are looked up singly, and the second Dub adds nothing:
        // a tag is listed once, at its first place.
        QTest::newRow("pieces and repeats") << u"Movie (Dub Leg) [Dub]"_qs << QStringList{"dub", "leg"} << u"Movie"_qs;
        QTest::newRow("unknown group") << u"Movie (Director's Cut)"_qs << none << u"Movie (Director's Cut)"_qs;
        QTest::newRow("accented two words") << u"Filme VERSÃO ESTENDIDA"_qs << QStringList{"estendida"} << u"Filme"_qs;
        QTest::newRow("HDR10+") << u"Movie HDR10+"_qs << QStringList{"hdr"} << u"Movie"_qs;
        QTest::newRow("words in order") << u"Movie 4K Dolby Vision Atmos"_qs << QStringList{"4k", "hdr", "atmos"}
                                        << u"Movie"_qs;
        QTest::newRow("word before a group") << u"Movie [4K] HD"_qs << QStringList{"4k", "hd"} << u"Movie"_qs;
        QTest::newRow("whole group content") << u"Movie (Dual Audio)"_qs << QStringList{"dual"} << u"Movie"_qs;
        QTest::newRow("mixed brackets") << u"Movie (4K]"_qs << QStringList{"4k"} << u"Movie"_qs;
        QTest::newRow("group glued to the title") << u"Movie(4K)"_qs << QStringList{"4k"} << u"Movie"_qs;
        QTest::newRow("trailing separators") << u"Movie [Dub]: "_qs << QStringList{"dub"} << u"Movie"_qs;
        QTest::newRow("blanks made single") << u"Movie   Name \t HD"_qs << QStringList{"hd"} << u"Movie Name"_qs;
        // Inner blanks become single when a word tag is taken off, as in the row above; taking off
        // a group leaves the rest as written.
        QTest::newRow("blanks kept without a word tag")
            << u"Movie   Name [HD]"_qs << QStringList{"hd"} << u"Movie   Name"_qs;
        QTest::newRow("no-break space") << u"Movie\u00a0HD"_qs << QStringList{"hd"} << u"Movie"_qs;
        QTest::newRow("nothing left") << u"(4K)"_qs << none << u"(4K)"_qs;
        // Words are taken off the end while something remains: 4K goes, then HD is the last word
        // left, so it stays as the title and is not listed as a tag.
        QTest::newRow("two words, first remains") << u"HD 4K"_qs << QStringList{"4k"} << u"HD"_qs;
        QTest::newRow("empty group") << u"Movie ()"_qs << none << u"Movie ()"_qs;
        // Without a tag the dash stays and just the outer blanks go, whereas "Movie [Dub]: " above
        // loses its colon along with its tag.
        QTest::newRow("trimmed title back") << u"  Movie -  "_qs << none << u"Movie -"_qs;
        QTest::newRow("empty") << QString() << none << QString();
    }
    void versionTags()
    {
        QFETCH(QString, in);
        QFETCH(QStringList, tags);
        QFETCH(QString, base);
        QCOMPARE(::versionTags(in), Tags(tags, base));
    }

    // Long and hostile titles give the same answers as short ones (the benchmark measures their cost).
    void longTitles()
    {
        const QString opens = QString(40000, u'(');
        QCOMPARE(::titleKey(u"Movie "_qs + opens), u"movie"_qs);
        QCOMPARE(::titleKey(QString(40000, u'[') + u"]x"_qs), u"x"_qs);
        QCOMPARE(::titleYear(u"A "_qs + QString(40000, u'(') + u"(1999)"_qs), 1999);
        QString hd = u"Movie"_qs;
        for (int i = 0; i < 13000; ++i)
            hd += u" HD"_qs;
        QCOMPARE(::versionTags(hd), Tags(QStringList{"hd"}, u"Movie"_qs));
        QString groups = u"Movie"_qs;
        for (int i = 0; i < 8000; ++i)
            groups += u" (4K)"_qs;
        QCOMPARE(::versionTags(groups), Tags(QStringList{"4k"}, u"Movie"_qs));
        // Blanks in front are kept, so the expected title has all 40,000 of them; the blanks
        // trimmed by splitYear are those around the year.
        QCOMPARE(::splitYear(QString(40000, u' ') + u"x - 2019"_qs), Split(QString(40000, u' ') + u"x"_qs, u"2019"_qs));
        QCOMPARE(::titleKey(QString(40000, u'ж')), QString());
    }
};

// The class with Q_OBJECT is defined in this .cpp, so moc's output has to be included after it, or
// its meta-object code is not built in.
QTEST_GUILESS_MAIN(TestTitles)
#include "test_titles.moc"
