// Clock, date, position and running-time texts in fixed formats per language (never the locale's):
// English when the language is "en", Portuguese for every other value.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace tavlo::ui {

class DateText : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(DateText)
    QML_SINGLETON
    // The interface language the QML faces format in; the translations' language is copied here.
    // Bindings that must follow a language change read it.
    Q_PROPERTY(QString lang READ lang WRITE setLang NOTIFY langChanged)

public:
    static DateText *instance();
    static DateText *create(QQmlEngine *, QJSEngine *);

    QString lang() const { return _lang; }
    void setLang(const QString &lang);

    // Durations are in milliseconds. The date-time is taken as given (callers pass local time).
    // QML passes lang (DateText.lang) so that a binding follows a language change.
    Q_INVOKABLE static QString time(const QDateTime &at, const QString &lang);
    Q_INVOKABLE static QString shortDate(const QDateTime &at, const QString &lang);
    // A playback position or length: "M:SS" below an hour, else "H:MM:SS"; truncated, never rounded.
    Q_INVOKABLE static QString clock(qint64 ms);
    // A running time: "M min" below an hour, else "Hh MMmin".
    Q_INVOKABLE static QString duration(qint64 ms);

    Q_INVOKABLE QString time(const QDateTime &at) const { return time(at, _lang); }
    Q_INVOKABLE QString shortDate(const QDateTime &at) const { return shortDate(at, _lang); }

signals:
    void langChanged();

private:
    explicit DateText(QObject *parent = nullptr) : QObject(parent) {}
    QString _lang = QStringLiteral("pt");
};

}  // namespace tavlo::ui
