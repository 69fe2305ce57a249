// The interface language and the lookup of every text of the program's own wording.
//
// Three tables, each with a "pt" and an "en" map, are read once from the module's data files:
// the non-TV wordings (used unless the device is a TV), the newer keys and the base table. A lookup takes
// the first of: the non-TV text (not on a TV), the newer text, the base text, the base table's Portuguese,
// the key itself. Then every "{name}" of the arguments is replaced in the arguments' order.
//
// Views call the QML singleton `Strings` (Strings.qml), whose functions depend on the language, so a
// binding re-evaluates in place when it changes. C++ that hands translated texts to QML re-notifies on
// `Strings::changes()`'s langChanged().
#pragma once

#include <QHash>
#include <QJSValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <utility>

class QJSEngine;
class QQmlEngine;

// Named arguments in their order: a value may hold a later placeholder's text, so order matters.
using TrArgs = QList<std::pair<QString, QVariant>>;

class StringsCore;
class TavEnv;

class Strings
{
public:
    enum class Table { nonTv, newer, base };

    // "pt" at start; start-up and the settings screen set it. Any text is kept as given: a code other
    // than "pt" and "en" reads the Portuguese base texts.
    static QString lang();
    static void setLang(const QString &lang);
    // Emits langChanged() after every change of the language.
    static StringsCore *changes();

    // The lookup in the current language, for the current TV flag.
    static QString tr(const QString &key, const TrArgs &args = {});
    // The same for a given language and TV flag.
    static QString trFor(const QString &lang, bool tvDevice, const QString &key, const TrArgs &args = {});

    // One language's map of a table, or null when the table has none for that language.
    static const QHash<QString, QString> *table(Table table, const QString &lang);
    // Fills "{name}" placeholders, each argument in turn over the previous result.
    static QString fill(QString text, const TrArgs &args);
};

// The list-issue screen's explanation of a list that failed to open ("invalid", "refused", "expired",
// "down"; empty counts as "invalid").
QString listIssueReasonText(const QString &reason);
// The title of a playback failure; online is the platform's answer, none when it does not know.
QString playErrorTitle(bool live, std::optional<bool> online);
// The line under that title; none when there is no second line.
std::optional<QString> playErrorHint(std::optional<bool> online);

// The language holder as QML and C++ observers see it. Views use the `Strings` singleton rather than this
// type: its functions read the language, which is what makes bindings re-evaluate.
class StringsCore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString lang READ lang WRITE setLang NOTIFY langChanged)

public:
    static StringsCore *instance();
    static StringsCore *create(QQmlEngine *, QJSEngine *);

    QString lang() const { return _lang; }
    void setLang(const QString &lang);
    // The TV fact the C++ lookups pick their texts by (the canvas environment's, read when asked).
    bool tvDevice() const;

    // Arguments come as a JS object, read in its property order; null or undefined values fill as "".
    Q_INVOKABLE QString lookup(const QString &lang, bool tvDevice, const QString &key,
                               const QJSValue &args = QJSValue()) const;
    Q_INVOKABLE QString issueReasonText(const QString &lang, bool tvDevice, const QString &reason) const;
    // online: true, false, or null/undefined for unknown. The hint is null when there is none.
    Q_INVOKABLE QString errorTitle(const QString &lang, bool tvDevice, bool live, const QVariant &online) const;
    Q_INVOKABLE QVariant errorHint(const QString &lang, bool tvDevice, const QVariant &online) const;

signals:
    void langChanged();

private:
    explicit StringsCore(QObject *parent = nullptr);
    QString _lang = QStringLiteral("pt");
    TavEnv *_env;
};
