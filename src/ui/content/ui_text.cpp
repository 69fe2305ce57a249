#include "ui/content/ui_text.h"

UiText *UiText::instance()
{
    static UiText *texts = new UiText;
    return texts;
}

QString UiText::tr(const QString &key, const QVariantMap &args)
{
    const UiText *t = instance();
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
