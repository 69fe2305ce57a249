// One list model for the screens over a catalog list (categories, channels, movies or series): the
// catalog's shared immutable list plus a row index (filter by category and folded text, then order),
// built off the GUI thread. A new list or a new filter is applied as removes, moves and inserts diffed by
// id, never as a reset, so the focused delegate and the scroll position survive a refresh.
#pragma once

#include "core/catalog/catalog_order.h"
#include "core/catalog/records.h"
#include "ui/models/keyed_list_model.h"

#include <QHash>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <variant>
#include <vector>

class CatalogListModel : public KeyedListModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screens' controllers")
    Q_PROPERTY(bool indexing READ indexing NOTIFY indexingChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        ImageRole,
        CategoryRole,
        NumberRole,
        YearRole,
        RatingRole,
        AddedRole,
        ArchiveRole
    };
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

    // True while a row index is being built; indexed() follows each applied one.
    bool indexing() const { return _indexing; }
    Q_INVOKABLE QString idAt(int row) const { return keyAt(row); }

    // One step of applying a new index to the rows.
    using Edit = KeyedEdit;
    // The edits that turn the rows oldIds into newIds (each id unique within its list); stationary rows
    // are a longest run kept in order, at most moveLimit rows are moved, the others removed and inserted.
    static std::vector<Edit> diff(const QStringList &oldIds, const QStringList &newIds, const std::vector<int> &newItems,
                                  int moveLimit = 64);

signals:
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
    // The keyed application's storage: item >= 0 is a row of the current index, item < 0 the record
    // -item - 1 of the list being applied.
    QVariant _value(int item, int role) const override;
    QString _keyOf(int item) const override;
    int _storedCount() const override { return int(_rows.size()); }
    void _takePending() override;

    Source _source;  // what the rows index
    Source _pending;  // the list being applied
    std::vector<int> _rows;  // row -> index into the source list
    std::vector<int> _pendingRows;  // the index being applied
    Wanted _wanted;
    bool _indexing = false;
    bool _again = false;
};
