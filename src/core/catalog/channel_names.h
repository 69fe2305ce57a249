// The per-name work of live channel grouping that does not depend on the quality tags: the name trimmed
// with its blanks collapsed and its upper case, the clean name (without the trailing quality, codec and
// alternative words) and the badge those words make. The catalog worker does it once per stream while
// building the records, so grouping a large list only reads the results.
#pragma once

#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <utility>

namespace channelnames {

// The name trimmed with every whitespace run made one blank; the name itself (shared) when it already is.
QString squashed(const QString &s);
// The upper case of s: ASCII texts into buf without an allocation, others through owned.
QStringView upperOf(const QString &s, QVarLengthArray<char16_t, 256> &buf, QString &owned);
// The upper case of s, sharing s when nothing changes.
QString upper(const QString &s);
// [begin, end) of the clean name inside name: trimmed, its trailing chain of quality words cut off.
std::pair<qsizetype, qsizetype> cleanBounds(QStringView name);
// The trimmed name without its trailing chain of quality, codec and alternative words (name itself when
// nothing is cut).
QString cleanName(const QString &name);
// The trailing quality, codec and alternative words, upper case, one blank apart ("HD ALT"); "" for none.
QString badge(const QString &name);

}  // namespace channelnames
