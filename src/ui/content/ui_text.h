// The translation lookup that texts built in C++ go through: the strings layer's, followed on every change
// of the language; tests may install their own.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

class UiText : public QObject
{
    Q_OBJECT
public:
    using Lookup = std::function<QString(const QString &key, const QVariantMap &args)>;
    using Language = std::function<QString()>;

    static UiText *instance();
    static QString tr(const QString &key, const QVariantMap &args = {});
    static QString lang();

    // Replaces the lookup and the language source; tells every listener.
    void install(Lookup lookup, Language language);
    // The language changed: every C++ text is built again.
    void languageChanged() { emit changed(); }

signals:
    void changed();

private:
    using QObject::QObject;
    Lookup _lookup;
    Language _language;
};
