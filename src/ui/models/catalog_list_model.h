// One list model for the screens over a catalog list (categories, channels, movies or series): the
// catalog's shared immutable list plus a row index (filter by category and folded text, then order),
// built off the GUI thread. A new list or a new filter is applied as removes, moves and inserts diffed by
// id, never as a reset, so the focused delegate and the scroll position survive a refresh.
#pragma once

#include "core/catalog/catalog_order.h"
#include "core/catalog/records.h"
#include "ui/models/keyed_diff.h"

#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <variant>
#include <vector>

class CatalogListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screens' controllers")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool indexing READ indexing NOTIFY indexingChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, ImageRole, CategoryRole, NumberRole, YearRole, RatingRole,
                AddedRole, ArchiveRole };
    Q_ENUM(Role)

    // The order of the rows; source keeps the server's order.
    enum class Order { source, newest, oldest, alphabetical };

    struct Filter
    {
        QString categoryId;  // empty: every category
        QString query;  // folded "contains" on the name; empty: everything
        Order order = Order::source;
        bool operator==(const Filter &) const = default;
    };

    using Source = std::variant<std::monostate, SharedList<Category>, SharedList<LiveStream>, SharedList<VodItem>,
                                SharedList<SeriesItem>>;

    explicit CatalogListModel(QObject *parent = nullptr);
    ~CatalogListModel() override;

    void setCategories(SharedList<Category> list) { _setSource(Source(std::move(list))); }
    void setChannels(SharedList<LiveStream> list) { _setSource(Source(std::move(list))); }
    void setMovies(SharedList<VodItem> list) { _setSource(Source(std::move(list))); }
    void setSeries(SharedList<SeriesItem> list) { _setSource(Source(std::move(list))); }
    void setFilter(Filter filter);
    Filter filter() const { return _wanted.filter; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return _size(); }
    // True while a row index is being built; indexed() follows each applied one.
    bool indexing() const { return _running; }
    Q_INVOKABLE QString idAt(int row) const;
    // The row of that id, or -1.
    Q_INVOKABLE int rowOf(const QString &id) const;

    // One step of applying a new index to the rows.
    using Edit = KeyedEdit;
    // The edits that turn the rows oldIds into newIds (each id unique within its list); stationary rows
    // are a longest run kept in order, at most moveLimit rows are moved, the others removed and inserted.
    static std::vector<Edit> diff(const QStringList &oldIds, const QStringList &newIds, const std::vector<int> &newItems,
                                  int moveLimit = 64);

signals:
    void countChanged();
    void indexingChanged();
    void indexed();

private:
    struct Wanted
    {
        Source source;
        Filter filter;
        quint64 generation = 0;
    };
    void _setSource(Source source);
    void _start();
    void _apply(const Source &source, std::vector<int> items, std::vector<Edit> edits, QHash<QString, int> rowOf);
    int _itemAt(int row) const;
    int _size() const;

    Source _source;  // what the rows index
    Source _pending;  // the list being applied
    std::vector<int> _rows;  // row -> index into the source list
    QHash<QString, int> _rowOf;  // id -> row, built with the index
    enum class Mode { plain, removing, inserting };
    Mode _mode = Mode::plain;
    std::vector<int> _back;
    size_t _cut = 0;
    Wanted _wanted;
    bool _running = false;
    bool _again = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
