/*
 * Keeps what the panel said as plain values and tells listeners about a value when a write changed
 * it. Each setter compares, stores and then emits; keepAnswer does this for a whole answer but
 * holds the signals back until the last value is stored. A closed message is remembered in one of
 * two places, the preferences for a message that shows once and a set in this object for the
 * others, and nextMessage consults the one that fits.
 */
#include "app/session/panel_account.h"

#include <QDateTime>

namespace {

// Sets a value and says whether it differed.
template <typename T>
bool take(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

}  // namespace

PanelAccount::PanelAccount(AppPrefs &prefs, Clock *clock, QString webAddress, QObject *parent)
    : QObject(parent), _prefs(prefs), _clock(clock), _webAddress(std::move(webAddress))
{
}

std::optional<PanelMessage> PanelAccount::nextMessage() const
{
    const QStringList seen = _prefs.msgSeen();
    const QDateTime now = _clock->now();
    // List order is the priority: the first message that passes the checks is returned.
    for (const PanelMessage &m : _messages) {
        // The end itself is already too late: a message until 12:00 is skipped at 12:00 sharp. One
        // without an end does not expire.
        if (m.until && *m.until <= now)
            continue;
        if (m.once) {
            if (!seen.contains(m.id))
                return m;
        } else if (!_closedMessages.contains(m.id)) {
            return m;
        }
    }
    return std::nullopt;
}

void PanelAccount::setMac(const QString &mac)
{
    if (take(_mac, mac))
        emit macChanged();
}

void PanelAccount::setDeviceKey(const QString &key)
{
    if (take(_deviceKey, key))
        emit deviceKeyChanged();
}

void PanelAccount::keepAnswer(const PanelData &answer)
{
    // Every value is in place before the first signal goes out: a listener sees the whole answer.
    const bool answerDiffers = take(_answer, std::optional<PanelData>(answer));
    // Each take is a statement of its own. Joined with ||, the first difference would skip the
    // writes after it.
    const bool keyDiffers = take(_deviceKey, answer.deviceKey);
    const bool messagesDiffer = take(_messages, answer.messages);
    const bool optionsDiffer = take(_loginOptions, answer.loginOptions);
    const bool addressDiffers = take(_webAddress, answer.webAddress);
    const bool sourceDiffers = take(_loginSource, answer.loginSource);
    const bool partnerDiffers = take(_partnerName, answer.partnerName);
    if (answerDiffers)
        emit answerChanged();
    if (keyDiffers)
        emit deviceKeyChanged();
    if (messagesDiffer)
        emit messagesChanged();
    if (optionsDiffer)
        emit loginOptionsChanged();
    if (addressDiffers)
        emit webAddressChanged();
    if (sourceDiffers)
        emit loginSourceChanged();
    if (partnerDiffers)
        emit partnerNameChanged();
}

// Replaces the answer alone; the device key, messages and options copied from an earlier one stay
// as they are.
void PanelAccount::setAnswer(std::optional<PanelData> answer)
{
    if (take(_answer, answer))
        emit answerChanged();
}

void PanelAccount::setLoginOptions(const LoginOptions &options)
{
    if (take(_loginOptions, options))
        emit loginOptionsChanged();
}

void PanelAccount::setWebAddress(const QString &address)
{
    if (take(_webAddress, address))
        emit webAddressChanged();
}

void PanelAccount::setLoginSource(LoginSource source)
{
    if (take(_loginSource, source))
        emit loginSourceChanged();
}

void PanelAccount::setPartnerName(const QString &name)
{
    if (take(_partnerName, name))
        emit partnerNameChanged();
}

void PanelAccount::setMessages(const QList<PanelMessage> &messages)
{
    if (take(_messages, messages))
        emit messagesChanged();
}

void PanelAccount::closeMessage(const PanelMessage &message)
{
    bool closed = false;
    if (message.once) {
        // Read before markSeen, so it tells whether this call is the one that closes the message.
        closed = !_prefs.msgSeen().contains(message.id);
        _prefs.markSeen(message.id);
    } else if (!_closedMessages.contains(message.id)) {
        _closedMessages.insert(message.id);
        closed = true;
    }
    // The list itself has not changed, but nextMessage now gives another result. Closing the same
    // message again emits nothing.
    if (closed)
        emit messagesChanged();
}
