// The panel envelope: a JSON object encrypted with AES-256-CBC and signed with HMAC-SHA256, both under keys
// derived from the shared secret the panel also holds. The wire format is fixed byte for byte by the panel.
// The secret itself is never kept: only the two derived keys live in memory, and they are wiped on
// destruction.
#pragma once

#include "core/json/json.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class Clock;

// The result of opening an answer: exactly one of the two is set.
struct PanelOpened
{
    std::optional<JsonObject> data;  // the decrypted, verified answer object
    std::optional<double> serverTime;  // the panel's clock from a clock-skew answer, Unix seconds
};

class PanelEnvelope
{
public:
    // Fills n bytes with secure random bytes; false on failure.
    using RandomSource = std::function<bool(unsigned char *out, int n)>;

    // Keys from the configured shared secret; the system clock and the platform's secure random source.
    PanelEnvelope();
    // Keys from the given secret (tests and the fake panel use their own), on the given clock.
    explicit PanelEnvelope(const QString &secret, Clock *clock = nullptr, RandomSource random = {});
    PanelEnvelope(const PanelEnvelope &) = default;
    PanelEnvelope(PanelEnvelope &&) = default;
    PanelEnvelope &operator=(const PanelEnvelope &) = default;
    PanelEnvelope &operator=(PanelEnvelope &&) = default;
    ~PanelEnvelope();

    // True when the secret had the required form (64 of A-Z a-z 0-9 _). Without it nothing is sealed
    // or opened: encrypt gives an empty object and decrypt opens only the clock-skew answer.
    bool isUsable() const { return _usable; }

    // The envelope {"k", "t", "iv", "d", "s"} of object; an empty object when the envelope is not usable
    // or the random source failed (the caller then sends nothing).
    JsonObject encrypt(const JsonObject &object) const;
    // The opened answer, or nullopt for anything that is not a valid envelope or clock-skew answer.
    std::optional<PanelOpened> decrypt(const QString &text) const;

    // The current time of the envelope's clock, whole seconds since the epoch.
    qint64 nowSeconds() const;

    // Sets offsetSeconds from a clock-skew answer's server time (already checked finite and in range).
    void adoptServerTime(double serverTime);

    static const QString keyId;  // "hw-z7"
    // Clock offset in whole seconds, added to the device time in every envelope. Memory only.
    qint64 offsetSeconds = 0;

    // Largest server time magnitude taken from a clock-skew answer (2^53): beyond it the value is absurd.
    static constexpr double maxServerTime = 9007199254740992.0;

    // The signature text over k|t|iv|d: 64 lower-case hex digits (exposed for the fake panel's answers).
    QString _sign(const QString &k, const QString &t, const QString &iv, const QString &d) const;
    // Constant-time comparison of two texts as UTF-16 units.
    static bool _same(QStringView a, QStringView b);

private:
    enum class Direction { Encrypt, Decrypt };
    std::optional<QByteArray> _cipher(Direction direction, const QByteArray &iv, const QByteArray &in) const;
    void _wipe();

    QByteArray encKey;  // SHA-256(secret + "enc")
    QByteArray macKey;  // SHA-256(secret + "mac")
    RandomSource random;
    Clock *_clock = nullptr;
    bool _usable = false;
};
