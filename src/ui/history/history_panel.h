// The history panel of the settings screen: the open list's watch history and recent channels as rows,
// filtered, each removable, all clearable, every removal confirmed first. What it removes is what the home
// rows and the live screen show, so the session is told afterwards.
#pragma once

#include "app/prefs/watch_entry.h"
#include "ui/models/keyed_list_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class AppSession;

struct HistoryRow
{
    QString key;  // kind ":" id, or "live:" id
    QString title;
    QString subtitle;
    std::optional<WatchEntry> entry;  // a history row
    QString channel;  // a recent channel's id
    bool operator==(const HistoryRow &o) const
    {
        return key == o.key && title == o.title && subtitle == o.subtitle && entry == o.entry && channel == o.channel;
    }
};

// The rows, diffed by key (never reset), so the focus and the scroll stay where they were.
class HistoryRowsModel : public KeyedListModel<HistoryRow>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the history panel")
public:
    enum Role { keyRole = Qt::UserRole + 1, titleRole, subtitleRole };
    using Row = HistoryRow;
    explicit HistoryRowsModel(QObject *parent = nullptr);
};

class HistoryPanelController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings screen")
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // Disabled when both the history and the recent channels are empty (whatever the filter), or while busy.
    Q_PROPERTY(bool clearEnabled READ clearEnabled NOTIFY rowsChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY rowsChanged)
    Q_PROPERTY(HistoryRowsModel *rows READ rows CONSTANT)

public:
    // Asks (action label, question text, title) and completes true only when the user confirms.
    using Confirm = std::function<QCoro::Task<bool>(const QString &action, const QString &text, const QString &title)>;

    HistoryPanelController(AppSession *session, Confirm confirm, QObject *parent = nullptr);

    QString filter() const { return _filter; }
    void setFilter(const QString &filter);
    bool busy() const { return _busy; }
    bool clearEnabled() const;
    bool empty() const { return _model->count() == 0; }
    HistoryRowsModel *rows() const { return _model; }

    // The row was activated: ask to remove its item.
    Q_INVOKABLE void activate(int row);
    // The clear button.
    Q_INVOKABLE void clearAll();

    // Without channel and entry: clears everything; with entry: removes it; with channel: removes it from
    // the recent channels. title names the item in the question.
    QCoro::Task<void> _remove(std::optional<QString> channel = std::nullopt, std::optional<WatchEntry> entry = std::nullopt,
                              std::optional<QString> title = std::nullopt);

signals:
    void filterChanged();
    void busyChanged();
    void rowsChanged();
    // Put the focus on the first control (the "All" filter).
    void focusFirst();
    void toast(const QString &text);

private:
    // What the panel leaves out while adult content is locked.
    struct Locked
    {
        bool on = false;
        QSet<QString> movies, series, channels;  // adult movie ids, series ids, channel stream ids
        bool hides(const WatchEntry &e) const;
    };
    Locked _locked(const QList<WatchEntry> &history, const QStringList &recents) const;
    void _rebuild();
    void _setBusy(bool on);
    QString _channelTitle(const QString &id) const;

    QPointer<AppSession> _session;
    Confirm _confirm;
    HistoryRowsModel *_model;
    QString _filter = QStringLiteral("all");
    bool _busy = false;
    bool _anything = false;
};
