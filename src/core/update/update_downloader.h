// The resumable, verified download of an update package into the "updates" directory: a partial file
// carried across failures and restarts (Range with If-Range on the package's SHA-256), up to three
// candidate URLs, and the package handed back only when its length and SHA-256 match the offer.
// Nothing here installs or runs what it downloads.
#pragma once

#include "core/update/app_update.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QCoroTask>
#include <functional>
#include <optional>

class UpdateDownloader : public QObject
{
    Q_OBJECT
public:
    using Progress = std::function<void(double fraction)>;
    enum class Fetch { complete, retry, bad };
    static constexpr int maxCandidates = 3;

    explicit UpdateDownloader(QString directory, QObject *parent = nullptr);

    // The longest silence: before the response head arrives, and between two chunks of the body. An
    // attempt has no whole deadline: a slow but moving download goes on.
    int idleTimeoutMs = 30000;
    // A package above this is refused whatever the offer says.
    qint64 maxBytes = 512ll << 20;

    const QString &directory() const { return _dir; }
    QString packagePath(const AppUpdate &offer) const;
    QString partialPath(const AppUpdate &offer) const;

    // The verified package file, or nullopt. Progress sees have / size after each chunk written and 1.0
    // when the package is handed back.
    QCoro::Task<std::optional<QString>> download(AppUpdate offer, QStringList origins, Progress progress = {});
    // Deletes every file of the directory unless version is not empty and the name begins version + "-".
    // False when the directory could not be listed.
    bool cleanup(const QString &version);

    static QString _stem(const AppUpdate &offer);
    static QString _ext(const AppUpdate &offer);
    static QStringList _candidates(const AppUpdate &offer, const QStringList &origins);
    // The first byte position of a "content-range" value ("bytes 1000-1999/2000" gives 1000).
    static std::optional<qint64> _rangeStart(QByteArrayView header);
    static bool _verify(const QString &file, const AppUpdate &offer);
    static void _delete(const QString &file);

    QCoro::Task<Fetch> _fetch(QString url, AppUpdate offer, QString partial, Progress progress, bool restarted = false);

private:
    QString _dir;
};
