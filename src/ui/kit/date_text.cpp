/*
 * Builds short time, date and length texts by hand from fixed tables and zero-padded numbers. The
 * formatting functions are static and take the language as an argument, so they hold no state. The
 * single shared object only adds a current language, copied from Strings at first use and after
 * later changes, whose signal lets QML bindings format again.
 */
#include "ui/kit/date_text.h"

#include "ui/strings/tav_strings.h"

#include <QJSEngine>

namespace tavlo::ui {

namespace {

QString two(qint64 n) { return QString::number(n).rightJustified(2, u'0'); }

bool english(const QString &lang) { return lang == u"en"; }

}  // namespace

DateText *DateText::instance()
{
    // The formats follow the interface language.
    static DateText *d = [] {
        auto *texts = new DateText;
        // The first copy is taken by hand because langChanged reports only later changes.
        texts->setLang(Strings::lang());
        QObject::connect(Strings::changes(), &StringsCore::langChanged, texts, [texts] { texts->setLang(Strings::lang()); });
        return texts;
    }();
    return d;
}

DateText *DateText::create(QQmlEngine *, QJSEngine *)
{
    DateText *d = instance();
    // The engine would otherwise take ownership and could delete an object that C++ still reaches
    // through instance().
    QJSEngine::setObjectOwnership(d, QJSEngine::CppOwnership);
    return d;
}

void DateText::setLang(const QString &lang)
{
    if (_lang == lang)
        return;
    _lang = lang;
    emit langChanged();
}

QString DateText::time(const QDateTime &at, const QString &lang)
{
    const QTime t = at.time();
    if (!english(lang))
        return two(t.hour()) + u':' + two(t.minute());
    // Hours 0 and 12 both show as 12: 00:05 gives "12:05 AM", 13:07 gives "1:07 PM".
    const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QString::number(h12) + u':' + two(t.minute()) + (t.hour() >= 12 ? QStringLiteral(" PM") : QStringLiteral(" AM"));
}

QString DateText::shortDate(const QDateTime &at, const QString &lang)
{
    static const char16_t *const enDays[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
    static const char16_t *const enMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                               u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    static const char16_t *const ptDays[] = {u"dom.", u"seg.", u"ter.", u"qua.", u"qui.", u"sex.", u"sáb."};
    static const char16_t *const ptMonths[] = {u"jan.", u"fev.", u"mar.", u"abr.", u"mai.", u"jun.",
                                               u"jul.", u"ago.", u"set.", u"out.", u"nov.", u"dez."};
    const QDate d = at.date();
    // An invalid date has no weekday or month to index the tables with, so it yields an empty
    // text.
    if (!d.isValid())
        return {};
    const int day = d.dayOfWeek() % 7;  // Qt counts Monday 1 .. Sunday 7; the tables start on Sunday
    const int month = d.month() - 1;
    const QString n = QString::number(d.day());
    if (english(lang))
        return QString::fromUtf16(enDays[day]) + QStringLiteral(", ") + QString::fromUtf16(enMonths[month]) + u' ' + n;
    return QString::fromUtf16(ptDays[day]) + QStringLiteral(", ") + n + u' ' + QString::fromUtf16(ptMonths[month]);
}

// A negative duration reads as zero: positions before the start are the start.
QString DateText::clock(qint64 ms)
{
    const qint64 s = qMax<qint64>(0, ms) / 1000;
    // 3725000 ms is 3725 s: h 1, m 62 % 60 = 2, sec 5, giving "1:02:05"; 59999 ms gives "0:59".
    const qint64 h = s / 3600, m = s / 60 % 60, sec = s % 60;
    if (h == 0)
        return QString::number(m) + u':' + two(sec);
    return QString::number(h) + u':' + two(m) + u':' + two(sec);
}

QString DateText::duration(qint64 ms)
{
    // Whole minutes only: 59999 ms reads "0 min" and 5400000 ms, 90 minutes, reads "1h 30min".
    const qint64 minutes = qMax<qint64>(0, ms) / 60000;
    const qint64 h = minutes / 60, m = minutes % 60;
    if (h == 0)
        return QString::number(m) + QStringLiteral(" min");
    return QString::number(h) + QStringLiteral("h ") + two(m) + QStringLiteral("min");
}

}  // namespace tavlo::ui
