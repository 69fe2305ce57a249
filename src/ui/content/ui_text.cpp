/*
 * Keeps one shared pair of replaceable functions, for translating and for naming the language. The
 * static calls go through the shared instance, and a language change and install() both end in the
 * same changed signal.
 */
#include "ui/content/ui_text.h"

#include "ui/strings/tav_strings.h"

namespace {

QString stringsLookup(const QString &key, const QVariantMap &args)
{
    TrArgs ordered;
    // A QVariantMap iterates in key order, so the arguments arrive sorted by name.
    ordered.reserve(args.size());
    for (auto it = args.cbegin(); it != args.cend(); ++it)
        ordered.append({it.key(), it.value()});
    return Strings::tr(key, ordered);
}

} // namespace

UiText *UiText::instance()
{
    static UiText *texts = [] {
        auto *t = new UiText;
        t->_lookup = stringsLookup;
        t->_language = [] { return Strings::lang(); };
        QObject::connect(Strings::changes(), &StringsCore::langChanged, t, &UiText::languageChanged);
        return t;
    }();
    return texts;
}

QString UiText::tr(const QString &key, const QVariantMap &args)
{
    const UiText *t = instance();
    // Without a lookup, the key itself becomes the text.
    return t->_lookup ? t->_lookup(key, args) : key;
}

QString UiText::lang()
{
    const UiText *t = instance();
    return t->_language ? t->_language() : QStringLiteral("pt");
}

void UiText::install(Lookup lookup, Language language)
{
    _lookup = std::move(lookup);
    _language = std::move(language);
    emit changed();
}
