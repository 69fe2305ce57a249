/*
 * Seals a JSON object into a signed AES-256-CBC envelope and opens the envelopes that come back.
 * Two keys derived from one shared secret do the work: encrypt enciphers first and signs the
 * result, and decrypt checks the signature before it deciphers. The envelope carries the time, so
 * a clock-skew answer yields the server's time instead of data; once that is given to
 * adoptServerTime, later envelopes are stamped with the corrected time. Without a well-formed
 * secret encrypt returns an empty object.
 */
#include "core/panel/panel_envelope.h"

#include "core/config/config.h"
#include "core/text/text.h"
#include "core/time/clock.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cmath>
#include <memory>

const QString PanelEnvelope::keyId = QStringLiteral("hw-z7");

namespace {

bool secretHasForm(const QString &secret)
{
    // \z matches only at the very end, whereas $ would also accept a newline after the 64
    // characters.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_]{64}\\z"));
    return form.match(secret).hasMatch();
}

// Hashes the secret with the purpose appended, so "enc" and "mac" give two different keys. SHA-256
// yields 32 bytes, the key length _cipher requires. The joined buffer holds the secret in clear
// and is wiped before returning.
QByteArray derive(const QString &secret, const char *purpose)
{
    QByteArray material = secret.toUtf8();
    material.append(purpose);
    QByteArray key = QCryptographicHash::hash(material, QCryptographicHash::Sha256);
    OPENSSL_cleanse(material.data(), size_t(material.size()));
    return key;
}

bool systemRandom(unsigned char *out, int n) { return RAND_bytes(out, n) == 1; }

// A number in a text: an integer, else a real in the C locale's notation.
std::optional<double> numberOf(const QString &s)
{
    if (const auto i = text::parseInt(s))
        return double(*i);
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

// Whether an object is the clock-skew answer, and its server time when that is a usable number: one that
// is missing, not a number, not finite or beyond +-2^53 leaves the answer unusable.
struct SkewReading
{
    bool isSkew = false;
    std::optional<double> serverTime;
};

SkewReading readSkew(const JsonObject &o)
{
    SkewReading r;
    const JsonValue &status = o[u"status"];
    const JsonValue &code = o[u"code"];
    if (!status.isString() || status.toString() != QLatin1String("error") || !code.isString() ||
        code.toString() != QLatin1String("clock_skew"))
        return r;
    // Set before the time is examined, so decrypt can tell a skew answer with an unusable time,
    // which it rejects, from an ordinary envelope.
    r.isSkew = true;
    const JsonValue *st = o.find(u"server_time");
    if (!st)
        return r;
    std::optional<double> t;
    if (st->isInt())
        t = double(st->toInt());
    else if (st->isReal())
        t = st->toReal();
    else if (st->isString())
        t = numberOf(st->toString());
    // The bound also keeps the cast to qint64 in adoptServerTime within range.
    if (!t || !std::isfinite(*t) || std::fabs(*t) > PanelEnvelope::maxServerTime)
        return r;
    r.serverTime = t;
    return r;
}

struct CipherCtxFree
{
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};

}  // namespace

PanelEnvelope::PanelEnvelope() : PanelEnvelope(config::panelSecret()) {}

// A null clock or an empty source selects the system one. The clock is not owned and must outlive
// the envelope. With a malformed secret both keys stay empty.
PanelEnvelope::PanelEnvelope(const QString &secret, Clock *clock, RandomSource source)
    : random(source ? std::move(source) : RandomSource(systemRandom)), _clock(clock ? clock : Clock::system())
{
    _usable = secretHasForm(secret);
    if (_usable) {
        encKey = derive(secret, "enc");
        macKey = derive(secret, "mac");
    }
}

PanelEnvelope::~PanelEnvelope() { _wipe(); }

void PanelEnvelope::_wipe()
{
    // data() detaches a shared copy first, so only this envelope's bytes are cleared.
    if (!encKey.isEmpty())
        OPENSSL_cleanse(encKey.data(), size_t(encKey.size()));
    if (!macKey.isEmpty())
        OPENSSL_cleanse(macKey.data(), size_t(macKey.size()));
}

qint64 PanelEnvelope::nowSeconds() const { return _clock->wallSeconds(); }

// Stores the difference to the local clock, not the time itself: server time 1700000100.5 at local
// 1700000000 gives an offset of 101, which encrypt adds to each later reading.
void PanelEnvelope::adoptServerTime(double serverTime)
{
    // Halves away from zero; the caller passed only finite values within +-2^53.
    offsetSeconds = qint64(std::round(serverTime)) - nowSeconds();
}

std::optional<QByteArray> PanelEnvelope::_cipher(Direction direction, const QByteArray &iv, const QByteArray &in) const
{
    // OpenSSL gets bare pointers and reads 32 key bytes and 16 iv bytes from them, so shorter
    // buffers must be turned away here.
    if (!_usable || iv.size() != 16 || encKey.size() != 32)
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return std::nullopt;
    const int enc = direction == Direction::Encrypt ? 1 : 0;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char *>(encKey.constData()),
                          reinterpret_cast<const unsigned char *>(iv.constData()), enc) != 1)
        return std::nullopt;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 1);  // PKCS#7
    // Padding adds 1 to 16 bytes, so 32 bytes of plain text become 48. One spare block is enough
    // for both directions; truncate then removes what was not written.
    QByteArray out(in.size() + 16, Qt::Uninitialized);
    int n = 0;
    int total = 0;
    if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &n,
                         reinterpret_cast<const unsigned char *>(in.constData()), int(in.size())) != 1)
        return std::nullopt;
    total = n;
    if (EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + total, &n) != 1)
        return std::nullopt;  // bad padding or a length that is not whole blocks
    total += n;
    out.truncate(total);
    return out;
}

// HMAC-SHA256 over "k|t|iv|d" as lowercase hex. The parts are the texts as they stand in the
// envelope, with iv and d still in base64. An empty result means the HMAC failed, and both callers
// test for it.
QString PanelEnvelope::_sign(const QString &k, const QString &t, const QString &iv, const QString &d) const
{
    QByteArray msg = k.toUtf8();
    msg.append('|').append(t.toUtf8()).append('|').append(iv.toUtf8()).append('|').append(d.toUtf8());
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), macKey.constData(), int(macKey.size()), reinterpret_cast<const unsigned char *>(msg.constData()),
              size_t(msg.size()), mac, &len))
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(mac), int(len)).toHex());
}

bool PanelEnvelope::_same(QStringView a, QStringView b)
{
    // No early exit: the time taken depends only on the lengths.
    quint64 diff = quint64(a.size()) ^ quint64(b.size());
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const quint64 x = i < a.size() ? a[i].unicode() : 0;
        const quint64 y = i < b.size() ? b[i].unicode() : 0;
        diff |= x ^ y;
    }
    return diff == 0;
}

JsonObject PanelEnvelope::encrypt(const JsonObject &object) const
{
    if (!_usable)
        return {};
    // A fresh random iv for each call makes equal objects encipher differently. If the source
    // fails, nothing is sealed.
    QByteArray iv(16, '\0');
    if (!random || !random(reinterpret_cast<unsigned char *>(iv.data()), 16))
        return {};
    const qint64 t = nowSeconds() + offsetSeconds;
    const QByteArray plain = JsonValue(object).toJson();
    const auto sealed = _cipher(Direction::Encrypt, iv, plain);
    if (!sealed)
        return {};
    const QString ivText = text::base64(iv);
    const QString dText = text::base64(*sealed);
    // The signature covers t as decimal text while the envelope carries it as a number, so both
    // must come from the same value.
    const QString tText = QString::number(t);
    const QString s = _sign(keyId, tText, ivText, dText);
    if (s.isEmpty())
        return {};
    JsonObject env;
    env.insert(QStringLiteral("k"), keyId);
    env.insert(QStringLiteral("t"), t);
    env.insert(QStringLiteral("iv"), ivText);
    env.insert(QStringLiteral("d"), dText);
    env.insert(QStringLiteral("s"), s);
    return env;
}

std::optional<PanelOpened> PanelEnvelope::decrypt(const QString &body) const
{
    const auto parsed = JsonValue::parse(body.toUtf8());
    if (!parsed || !parsed->isObject())
        return std::nullopt;
    const JsonObject &o = parsed->toObject();

    // A skew answer is a plain object without k, iv, d and s, so it has to be recognised before
    // those members are required. The result then holds serverTime and no data.
    const SkewReading skew = readSkew(o);
    if (skew.isSkew) {
        if (!skew.serverTime)
            return std::nullopt;
        PanelOpened opened;
        opened.serverTime = skew.serverTime;
        return opened;
    }
    if (!_usable)
        return std::nullopt;

    const JsonValue &k = o[u"k"];
    const JsonValue &iv = o[u"iv"];
    const JsonValue &d = o[u"d"];
    const JsonValue &s = o[u"s"];
    const JsonValue &t = o[u"t"];
    if (!k.isString() || !iv.isString() || !d.isString() || !s.isString() || t.isNull())
        return std::nullopt;

    const QString expected = _sign(k.toString(), t.text(), iv.toString(), d.toString());
    // Without the isEmpty test a failed HMAC would match an empty s. Lowering the received text
    // lets uppercase hex pass, since _sign writes lowercase.
    if (expected.isEmpty() || !_same(expected, s.toString().toLower()))
        return std::nullopt;

    const auto ivBytes = text::unbase64Strict(iv.toString());
    const auto dBytes = text::unbase64Strict(d.toString());
    if (!ivBytes || !dBytes || ivBytes->size() != 16)
        return std::nullopt;
    const auto plain = _cipher(Direction::Decrypt, *ivBytes, *dBytes);
    if (!plain)
        return std::nullopt;
    const auto payload = JsonValue::parseStrict(*plain);
    if (!payload || !payload->isObject())
        return std::nullopt;
    PanelOpened opened;
    opened.data = payload->toObject();
    return opened;
}
