/*
 * Asks a method channel to open a stream in another app and turns every outcome, a thrown
 * exception included, into one of three results.
 */
#include "core/playback/external_player.h"

QCoro::Task<ExternalResult> openInExternalPlayer(ExternalPlayer app, QString title, QString url, MethodChannel *channel)
{
    // A channel passed in must outlive the task, which keeps only a reference to it across the
    // await.
    MethodChannel &ch = channel ? *channel : platformChannel(QString::fromLatin1(kDeviceChannel));
    QVariantMap arguments{
        {QStringLiteral("url"), url}, {QStringLiteral("package"), app.package}, {QStringLiteral("title"), title}};
    MethodResult answer;
    try {
        answer = co_await ch.invokeMethod(QStringLiteral("openExternal"), std::move(arguments));
    } catch (...) {
        co_return ExternalResult::failed;
    }
    if (!answer.ok || answer.value.typeId() != QMetaType::QString)
        co_return ExternalResult::failed;
    const QString text = answer.value.toString();
    if (text == QLatin1String("opened"))
        co_return ExternalResult::opened;
    if (text == QLatin1String("store"))
        co_return ExternalResult::store;
    co_return ExternalResult::failed;
}
