// The interim movie and series pages: the first titles of each category of the open list, each row
// opening the player. They stand until the browsing screens come.
#pragma once

#include "ui/screens/player/play_request.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class AppSession;

class VodListController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // "movie" or "series".
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY rowsChanged)
    // [{section, title, index}]: the categories' names as section rows (index -1) and their first titles.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit VodListController(QObject *parent = nullptr);
    static constexpr int perCategory = 6;
    static constexpr int maxCategories = 12;

    QString kind() const { return _kind; }
    void setKind(const QString &kind);
    QVariantList rows() const { return _rows; }
    bool busy() const { return _busy; }
    // Not owned; the application's session when unset.
    void setSession(AppSession *session);

    // Builds the row's request (a series: its first episode, fetched) and emits playRequested.
    Q_INVOKABLE void play(int index);

signals:
    void rowsChanged();
    void busyChanged();
    void playRequested(const QVariant &request);
    void failed(const QString &text);

private:
    struct Item
    {
        QString id;
        QString name;
        QString image;
        QString ext;
        int year = 0;
    };
    void _rebuild();
    QCoro::Task<void> _playSeries(Item item);

    QString _kind = QStringLiteral("movie");
    QPointer<AppSession> _session;
    QList<Item> _items;
    QVariantList _rows;
    bool _busy = false;
};
