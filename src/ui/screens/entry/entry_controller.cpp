/*
 * Drives the sign-in form: a submission is handed to the session, or to an injected call, and its
 * Outcome comes back as an error key from which the text, the code field's look and the focus
 * target are derived. submit() raises the busy flag and starts the coroutine _submit(), which
 * settles the state once the answer is in and then signals the view. The session is held through a
 * weak pointer, so the methods that need it cope with its absence. The remaining static helpers
 * keep no state: they split texts with placeholders, prepare addresses for line breaking and
 * compute the page's measures.
 */
#include "ui/screens/entry/entry_controller.h"

#include "app/session/app_session.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"

#include <QPointer>
#include <algorithm>

namespace {

// The arguments are taken by value because a coroutine's frame must own what it uses across a
// suspension. A session that has already gone gives an ordinary Outcome, so the caller needs no
// separate path for it.
QCoro::Task<Outcome> sessionCall(QPointer<AppSession> s, bool partner, QString code, QString user, QString password)
{
    if (!s)
        co_return Outcome::sessionGone();
    if (partner) {
        auto task = s->partnerLogin(code, user, password);
        co_return co_await std::move(task);
    }
    auto task = s->macRetry();
    co_return co_await std::move(task);
}

// ASCII only: a placeholder name with an accented letter is not recognised and stays plain text.
bool isWord(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

}  // namespace

EntryController::EntryController(QObject *parent) : QObject(parent)
{
    // Binds the session face's session at once, so the controller works without a further setDeps
    // call.
    setDeps({});
    // errorText is translated from the key at each read, so a change of language only has to be
    // announced.
    connect(Strings::changes(), &StringsCore::langChanged, this, &EntryController::errorTextChanged);
}

void EntryController::setDeps(EntryDeps deps)
{
    _deps = std::move(deps);
    // Held weakly: the session may end before the screen does.
    _sessionRef = _deps.session ? _deps.session : SessionFace::instance()->session();
}

AppSession *EntryController::_session() const { return _sessionRef.data(); }

QString EntryController::errorText() const { return _errorKey.isEmpty() ? QString() : Strings::tr(_errorKey); }

// For the empty-input message the first blank field wins, in the order code, user, password: code
// "12" with user "  " gives "user". Spaces alone count as blank. Keys not handled here lead to the
// submit button.
QString EntryController::focusTarget(const QString &key, const QString &code, const QString &user)
{
    if (key == QLatin1String("login_err_code_format") || key == QLatin1String("login_err_partner_not_found"))
        return QStringLiteral("code");
    if (key == QLatin1String("login_err_empty")) {
        if (code.trimmed().isEmpty())
            return QStringLiteral("code");
        if (user.trimmed().isEmpty())
            return QStringLiteral("user");
        return QStringLiteral("password");
    }
    if (key == QLatin1String("login_err_invalid_credentials"))
        return QStringLiteral("password");
    return QStringLiteral("submit");
}

void EntryController::submit()
{
    if (_busy)
        return;
    // Raised before the coroutine starts, so a second press during the wait returns above. The old
    // error goes at the same time and does not stand beside a running submission.
    _busy = true;
    _errorKey.clear();
    _codeError = false;
    emit stateChanged();
    emit errorTextChanged();
    _submit();
}

QCoro::Task<void> EntryController::_submit()
{
    // The coroutine can outlive the controller, so self must be tested after the wait before any
    // member is touched.
    QPointer<EntryController> self(this);
    AppSession *s = _session();
    // Without a session this is false, and sessionCall then answers that the session is gone.
    const bool partner = s && s->entryMode() == EntryMode::partner;
    auto task = _deps.call ? _deps.call(partner, _code, _user, _password) : sessionCall(s, partner, _code, _user, _password);
    const Outcome out = co_await std::move(task);
    // The screen may have closed meanwhile: nothing is left to tell.
    if (!self)
        co_return;
    _busy = false;
    _errorKey = out.error();
    // True in the same cases in which focusTarget answers "code"; a change to one needs the
    // matching change in the other.
    _codeError = _errorKey == QLatin1String("login_err_code_format") ||
                 _errorKey == QLatin1String("login_err_partner_not_found") ||
                 (_errorKey == QLatin1String("login_err_empty") && _code.trimmed().isEmpty());
    // The password is dropped on success only, so after an error the user can correct it instead
    // of typing it again.
    if (out.isOk()) {
        _password.clear();
        emit inputsChanged();
    }
    emit stateChanged();
    emit errorTextChanged();
    // Asked for last, when the new state has already been announced to the view.
    if (!out.isOk())
        emit focusRequested(focusTarget(_errorKey, _code, _user));
}

void EntryController::chooseMode(const QString &mode)
{
    // Anything but "partner" selects the device mode.
    if (AppSession *s = _session())
        s->setEntryMode(mode == QLatin1String("partner") ? EntryMode::partner : EntryMode::mac);
    if (!_errorKey.isEmpty()) {
        _errorKey.clear();
        emit stateChanged();
        emit errorTextChanged();
    }
}

bool EntryController::back()
{
    AppSession *s = _session();
    return s && s->entryGoBack();
}

// A single scan in which plainFrom marks the start of plain text not yet emitted. "Go to {url}
// now" with url = "x" gives "Go to ", a strong "x" and " now".
QVariantList EntryController::rich(const QString &text, const QVariantMap &values)
{
    QVariantList parts;
    auto add = [&parts](const QString &t, bool strong) {
        parts.append(QVariantMap{{QStringLiteral("text"), t}, {QStringLiteral("strong"), strong}});
    };
    qsizetype plainFrom = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) != u'{') {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < text.size() && isWord(text.at(j)))
            ++j;
        // Rejects "{}", "{a b}" and an unclosed "{ab". Stepping on by one character lets a later
        // brace still match: "{a{b}" gives the plain "{a" and then the placeholder b.
        if (j == i + 1 || j >= text.size() || text.at(j) != u'}') {
            ++i;
            continue;
        }
        const QString name = text.mid(i + 1, j - i - 1);
        if (i > plainFrom)
            add(text.mid(plainFrom, i - plainFrom), false);
        add(values.contains(name) ? values.value(name).toString() : text.mid(i, j - i + 1), true);
        i = j + 1;
        plainFrom = i;
    }
    // An empty text still gives one empty part, while a text that ends in a placeholder gets no
    // empty tail.
    if (plainFrom < text.size() || parts.isEmpty())
        add(text.mid(plainFrom), false);
    return parts;
}

QString EntryController::richMarkup(const QString &text, const QVariantMap &values)
{
    QString out;
    for (const QVariant &v : rich(text, values)) {
        const QVariantMap part = v.toMap();
        // Escaped after the values are filled in, so a "<" inside a value shows as a character and
        // cannot open a tag.
        const QString escaped = part.value(QStringLiteral("text")).toString().toHtmlEscaped();
        if (part.value(QStringLiteral("strong")).toBool())
            out += QStringLiteral("<b><font color=\"#ffffff\">") + escaped + QStringLiteral("</font></b>");
        else
            out += escaped;
    }
    return out;
}

QString EntryController::addressText(const QString &address, bool fitsOnALine)
{
    static const QString separators = QStringLiteral("/.?&=-_#");
    // U+2060 forbids a line break and U+200B allows one. Both are invisible but stay in the
    // string, so the result is for display and no longer equals the address.
    const QChar join(0x2060), mayBreak(0x200B);
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    const qsizetype hostStart = scheme < 0 ? 0 : scheme + 3;
    QString out;
    out.reserve(address.size() * 2);
    for (qsizetype i = 0; i < address.size(); ++i) {
        const QChar c = address.at(i);
        out += c;
        // Nothing follows the last character, and nothing may come between the two halves of a
        // surrogate pair.
        if (i + 1 >= address.size() || c.isHighSurrogate())
            continue;
        const bool breakable = !fitsOnALine && i >= hostStart && separators.contains(c) &&
                               !separators.contains(address.at(i + 1));
        out += breakable ? mayBreak : join;
    }
    return out;
}

QVariantMap EntryController::layout(qreal width, qreal height)
{
    const bool wide = width >= 1200;
    // At 1920 the panel is capped at 920 and the form, with 856 left over, at 720. At 1200 the
    // panel takes 576 and the form is raised from 480 to its minimum of 560, which together still
    // fit the width.
    const qreal panel = wide ? std::min(0.48 * width, 920.0) : 0;
    const qreal form = wide ? std::clamp(width - panel - 144, 560.0, 720.0) : width - 72;
    const qreal pad = !wide ? 40 : height >= 1000 ? 96 : 48;
    return {{QStringLiteral("wide"), wide},
            {QStringLiteral("panelWidth"), panel},
            {QStringLiteral("formWidth"), form},
            {QStringLiteral("padding"), pad},
            {QStringLiteral("brandBottom"), height >= 1000 ? 140 : 64}};
}
