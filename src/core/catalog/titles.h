// Titles as comparable forms: folding for search and alphabetical order, matching keys across
// versions and lists, the year of a title and the version tags at its end. Pure functions; lengths
// count UTF-16 units, and every function runs in time linear in the title.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <utility>

// Lower case, the 27 accented Latin letters to their base letter (per UTF-16 unit, so combining
// accents stay), trimmed, every run of white space made one blank.
QString foldText(QStringView text);

// A search query folded once where it comes in, so what it is handed down to matches with it as it is.
class FoldedQuery
{
public:
    FoldedQuery() = default;
    explicit FoldedQuery(QStringView typed) : _text(foldText(typed)) {}
    const QString &text() const { return _text; }
    bool isEmpty() const { return _text.isEmpty(); }
    qsizetype size() const { return _text.size(); }
    bool operator==(const FoldedQuery &) const = default;

private:
    QString _text;
};

// foldText(cast + "," + director) with every blank removed, in one buffer: lowering maps each character
// on its own, so each name is lowered apart and its white space left out.
QString foldCredits(QStringView cast, QStringView director);

// The matching key of a title: leading prefixes and bracket groups removed, folded, every run of
// characters other than a-z and 0-9 made one blank, quality and version words dropped, and a trailing
// year word dropped when at least two words remain. Possibly empty.
QString titleKey(QStringView title);

// The words a title key is made of (before the trailing year is dropped).
QStringList titleWords(QStringView title);

// Exactly four characters that parse as an integer from 1900 to 2035.
bool isYearWord(QStringView word);

// The year of a title: the last "(dddd)" holding a year word, else a trailing year word of
// titleWords when at least two words remain; 0 otherwise.
int titleYear(QStringView title);

// (title, year text): a trailing "(dddd)", or " - 19xx/20xx" (also "–" and "|"), split off the title;
// (title unchanged, "") otherwise.
std::pair<QString, QString> splitYear(QStringView title);

// (tags in title order without repeats, base title): the quality, audio and edition words and bracket
// groups at the end of a title mapped to tags ("4k", "fullhd", "hd", "hdr", "leg", "dub", "dual",
// "nacional", "3d", "imax", "atmos", "estendida"). (no tags, the trimmed title) when none is found or
// nothing would remain of the title.
std::pair<QStringList, QString> versionTags(QStringView title);

// The tag of one folded, upper-cased version word ("FULL HD" -> "fullhd"); empty when it is none.
// withBracketOnly also consults the table that holds only for the content of a bracket group.
QString versionTagOf(QStringView upperFolded, bool withBracketOnly = false);
