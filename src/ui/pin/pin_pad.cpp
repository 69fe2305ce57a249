/*
 * Collects a four-digit PIN, runs the check on the fourth digit, and either finishes or empties
 * the pad for another try. askPinStep owns the pad while a supplied function shows it, then reads
 * the accepted PIN. askParentalPin builds on that with a check against the session's PIN, and
 * unlocks adult content on success.
 */
#include "ui/pin/pin_pad.h"

#include "app/session/app_session.h"
#include "ui/strings/tav_strings.h"

#include <QPointer>

bool pinEquals(QStringView a, QStringView b)
{
    // Every unit of the longer text is looked at, whatever differs first.
    const qsizetype n = qMax(a.size(), b.size());
    // Missing units are read as 0 below, so the length difference is recorded here; otherwise a
    // text with a trailing null unit would equal the shorter one. For "1234" and "1294" only the
    // third pair differs, leaving diff at 0x0A, so the result is false.
    char16_t diff = a.size() == b.size() ? 0 : 1;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = i < a.size() ? a[i].unicode() : 0;
        const char16_t y = i < b.size() ? b[i].unicode() : 0;
        diff |= char16_t(x ^ y);
    }
    return diff == 0;
}

PinPadController::PinPadController(Check check, QObject *parent) : QObject(parent), _check(std::move(check)) {}

PinPadController::~PinPadController() { _wipe(); }

void PinPadController::_wipe()
{
    // The fill comes before clear(), since an emptied string has no digits left to overwrite.
    _typed.fill(QLatin1Char('0'));
    _typed.clear();
    _accepted.fill(QLatin1Char('0'));
    _accepted.clear();
}

void PinPadController::typeDigit(int digit)
{
    // The size test also drops a digit that arrives while the check is still running, when four
    // are already typed.
    if (digit < 0 || digit > 9 || _finished || _typed.size() >= length)
        return;
    _typed.append(QChar(u'0' + digit));
    _error.reset();
    if (_typed.size() == length) {
        std::optional<QString> refusal = _check ? _check(_typed) : std::nullopt;
        if (!refusal) {
            // The four dots stay until the dialog closes.
            _finished = true;
            // The state is complete before the signals go out, so a slot on finished() can already
            // read isFinished() and acceptedPin().
            _accepted = _typed;
            emit changed();
            emit finished();
            return;
        }
        _error = std::move(refusal);
        _typed.fill(QLatin1Char('0'));
        _typed.clear();
    }
    emit changed();
}

bool PinPadController::erase()
{
    if (_finished || _typed.isEmpty())
        return false;
    _typed.chop(1);
    emit changed();
    return true;
}

bool PinPadController::handleKey(int key, const QString &text)
{
    if (text.size() == 1 && text[0] >= u'0' && text[0] <= u'9') {
        typeDigit(text[0].unicode() - u'0');
        return true;
    }
    // Key_0..Key_9 come from the main row and, with the keypad modifier, from the numeric keypad; a remote
    // sends them without any text.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        typeDigit(key - Qt::Key_0);
        return true;
    }
    // On an empty or finished pad erase() gives false, so the key is left for the caller to
    // handle.
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
        return erase();
    return false;
}

QCoro::Task<std::optional<QString>> askPinStep(ShowPinDialog show, QString title, QString message,
                                               PinPadController::Check check)
{
    // The pad lives in this coroutine's frame, so the pointer given to show stays valid until the
    // co_await is over.
    PinPadController pad(std::move(check));
    const bool done = co_await show(title, message, &pad);
    if (!done || !pad.isFinished())
        co_return std::nullopt;
    co_return pad.acceptedPin();
}

QCoro::Task<bool> askParentalPin(AppSession *session, ShowPinDialog show)
{
    // The session may go away while the dialog is open, so it is held weakly and tested again
    // afterwards; meanwhile the check refuses every PIN.
    QPointer<AppSession> guard(session);
    if (!guard)
        co_return false;
    if (guard->library().adultUnlocked())
        co_return true;
    auto check = [guard](const QString &pin) -> std::optional<QString> {
        // A wrong try is neither counted nor logged.
        if (guard && guard->prefs.parentalPinMatches(pin))
            return std::nullopt;
        return Strings::tr(QStringLiteral("pin_confirm_wrong"));
    };
    const std::optional<QString> pin = co_await askPinStep(std::move(show), Strings::tr(QStringLiteral("pin_required")),
                                                           Strings::tr(QStringLiteral("pin_required_text")), check);
    if (!pin || !guard)
        co_return false;
    guard->library().setAdultUnlocked(true);
    co_return true;
}
