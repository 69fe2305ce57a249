// KeyedListModel<Row>: a list model whose rows are set as a whole and applied as a diff by a stable key
// (removes, moves, inserts; never a reset), with dataChanged only for kept rows whose roles differ, so the
// focused delegate and the scroll position survive every update. Roles come from one table.
//
//   struct ChannelRow { QString key; QString title; };
//   class ChannelRows : public KeyedListModel<ChannelRow>
//   {
//       Q_OBJECT
//       QML_ELEMENT
//       QML_UNCREATABLE("owned by its screen's controller")
//   public:
//       enum Role { KeyRole = Qt::UserRole + 1, TitleRole };
//       explicit ChannelRows(QObject *parent = nullptr)
//           : KeyedListModel([](const ChannelRow &r) { return r.key; },
//                            {{KeyRole, "key", [](const ChannelRow &r) -> QVariant { return r.key; }},
//                             {TitleRole, "title", [](const ChannelRow &r) -> QVariant { return r.title; }}},
//                            parent) {}
//   };
//   rows->setRows(list);      // diffed by key; a repeated key keeps its first row
//   rows->replaceRows(list);  // another list: the old rows go, the new come
//
// A role without a getter is state of the model rather than of the row (what plays, the favourites): the
// subclass answers it in stateValue() and announces its changes with stateChanged(). Getters must be pure
// functions of the row: a large list (offThreadFrom rows or more, either side) is diffed and compared on a
// pool thread and applied later (applying() is true meanwhile, applied() follows every application).
#pragma once

#include "core/threads/handoff.h"
#include "ui/models/keyed_diff.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QThreadPool>
#include <concepts>
#include <memory>
#include <optional>
#include <vector>

class KeyedListModelBase : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool applying READ applying NOTIFY applyingChanged)

public:
    int count() const { return _size(); }
    // True while a large list is being diffed off the GUI thread.
    bool applying() const { return _running; }
    // The row of that key, or -1.
    Q_INVOKABLE int rowOf(const QString &key) const;
    Q_INVOKABLE QString keyAt(int row) const;
    // Lists of at least this many rows (old or new) are diffed on a pool thread; 0 never.
    void setOffThreadFrom(int rows) { _offThreadFrom = rows; }
    int offThreadFrom() const { return _offThreadFrom; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return _names; }

signals:
    void countChanged();
    void applyingChanged();
    void applied();

protected:
    explicit KeyedListModelBase(QObject *parent) : QAbstractListModel(parent) {}
    ~KeyedListModelBase() override;

    // A kept row (at its new position) whose compared roles differ.
    struct Change
    {
        int row = 0;
        QList<int> roles;
    };
    struct Plan
    {
        std::vector<KeyedEdit> edits;
        std::vector<Change> changes;
        QHash<QString, int> rowOf;  // of the new rows
    };

    // Announces a change of state roles (no getter) for every row, or for one row.
    void stateChanged(const QList<int> &roles);
    void stateChanged(int row, const QList<int> &roles);

    // Row storage, in the template: item >= 0 reads the current rows, item < 0 the pending row -item - 1.
    virtual QVariant _value(int item, int role) const = 0;
    virtual QString _keyOf(int item) const = 0;
    virtual int _storedCount() const = 0;
    virtual void _takePending() = 0;

    void _applyPlan(Plan plan);
    int _item(int row) const { return _itemAt(row); }
    void _replaced(QHash<QString, int> rowOf);
    void _setRunning(bool on);

    QHash<int, QByteArray> _names;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    quint64 _generation = 0;  // bumped by every application
    bool _running = false;
    int _offThreadFrom = 20000;

private:
    int _itemAt(int row) const;
    int _size() const;

    enum class Mode { plain, removing, inserting };
    Mode _mode = Mode::plain;
    std::vector<int> _map;  // while edits run: row -> item
    std::vector<int> _back;
    size_t _cut = 0;
    QHash<QString, int> _rowOf;
};

template <class Row>
class KeyedListModel : public KeyedListModelBase
{
public:
    using KeyOf = QString (*)(const Row &);
    struct Role
    {
        int id;
        QByteArray name;
        QVariant (*get)(const Row &) = nullptr;  // null: a state role, see stateValue()
    };

    // New rows, diffed by key against the current ones.
    void setRows(QList<Row> rows)
    {
        _wanted = std::move(rows);
        _kick();
    }
    // Another list: every old row goes and the new ones come (a list of its own starts at its top).
    void replaceRows(QList<Row> rows)
    {
        _wanted.reset();
        ++_generation;  // a diff in flight is against rows that are going
        auto [unique, rowOf] = _unique(*_table, std::move(rows));
        const int before = count();
        if (!_rows.isEmpty()) {
            beginRemoveRows({}, 0, int(_rows.size()) - 1);
            _rows.clear();
            endRemoveRows();
        }
        if (!unique.isEmpty()) {
            beginInsertRows({}, 0, int(unique.size()) - 1);
            _rows = std::move(unique);
            endInsertRows();
        }
        _replaced(std::move(rowOf));
        if (count() != before)
            emit countChanged();
        emit applied();
    }

    const QList<Row> &rows() const { return _rows; }
    // The row at that index, or null.
    const Row *at(int row) const
    {
        if (row < 0 || row >= count())
            return nullptr;
        const int item = _item(row);
        return item < 0 ? &_pending[-item - 1] : &_rows[item];
    }

protected:
    KeyedListModel(KeyOf key, QList<Role> roles, QObject *parent = nullptr)
        : KeyedListModelBase(parent), _table(std::make_shared<const Table>(Table{key, std::move(roles)}))
    {
        for (const Role &r : _table->roles)
            _names.insert(r.id, r.name);
    }

    // The value of a state role of a row.
    virtual QVariant stateValue(const Row &row, int role) const
    {
        Q_UNUSED(row);
        Q_UNUSED(role);
        return {};
    }

private:
    struct Table
    {
        KeyOf key;
        QList<Role> roles;
    };

    static std::pair<QList<Row>, QHash<QString, int>> _unique(const Table &t, QList<Row> rows)
    {
        QHash<QString, int> rowOf;
        rowOf.reserve(rows.size());
        QList<Row> unique;
        bool repeats = false;
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rowOf.contains(t.key(rows.at(i)))) {
                repeats = true;
                break;
            } else {
                rowOf.insert(t.key(rows.at(i)), int(i));
            }
        if (!repeats)
            return {std::move(rows), std::move(rowOf)};
        // The diff needs unique keys; a repeat would be the same row twice.
        rowOf.clear();
        for (const Row &r : rows) {
            const QString k = t.key(r);
            if (rowOf.contains(k))
                continue;
            rowOf.insert(k, int(unique.size()));
            unique.append(r);
        }
        return {std::move(unique), std::move(rowOf)};
    }

    static std::pair<Plan, QList<Row>> _plan(const Table &t, const QList<Row> &old, QList<Row> wanted)
    {
        auto [rows, rowOf] = _unique(t, std::move(wanted));
        QStringList oldIds, newIds;
        oldIds.reserve(old.size());
        newIds.reserve(rows.size());
        for (const Row &r : old)
            oldIds.append(t.key(r));
        std::vector<int> items(size_t(rows.size()));
        for (qsizetype j = 0; j < rows.size(); ++j) {
            newIds.append(t.key(rows.at(j)));
            items[size_t(j)] = int(j);
        }
        Plan plan;
        plan.edits = keyedDiff(oldIds, newIds, items);
        for (qsizetype i = 0; i < old.size(); ++i) {
            const auto it = rowOf.constFind(oldIds.at(i));
            if (it == rowOf.cend())
                continue;
            const Row &a = old.at(i);
            const Row &b = rows.at(*it);
            if constexpr (std::equality_comparable<Row>) {
                if (a == b)
                    continue;
            }
            Change c{*it, {}};
            for (const Role &role : t.roles)
                if (role.get && role.get(a) != role.get(b))
                    c.roles.append(role.id);
            if (!c.roles.isEmpty())
                plan.changes.push_back(std::move(c));
        }
        std::sort(plan.changes.begin(), plan.changes.end(), [](const Change &x, const Change &y) { return x.row < y.row; });
        plan.rowOf = std::move(rowOf);
        return {std::move(plan), std::move(rows)};
    }

    void _kick()
    {
        if (_running || !_wanted)
            return;
        QList<Row> wanted = std::move(*_wanted);
        _wanted.reset();
        if (_offThreadFrom <= 0 || std::max(_rows.size(), wanted.size()) < _offThreadFrom) {
            auto [plan, rows] = _plan(*_table, _rows, std::move(wanted));
            _pending = std::move(rows);
            _applyPlan(std::move(plan));
            return;
        }
        _setRunning(true);
        QPointer<KeyedListModelBase> self(this);
        handoff::start(*QThreadPool::globalInstance(), [self, alive = _alive, table = _table, old = _rows,
                                                        wanted = std::move(wanted), gen = _generation]() mutable {
            auto result = _plan(*table, old, std::move(wanted));
            handoff::post(QCoreApplication::instance(), [self, alive, gen, result = std::move(result)]() mutable {
                if (!*alive || !self)
                    return;
                auto *model = static_cast<KeyedListModel *>(self.data());
                model->_setRunning(false);
                if (gen == model->_generation) {
                    model->_pending = std::move(result.second);
                    model->_applyPlan(std::move(result.first));
                }
                model->_kick();
            });
        });
    }

    QVariant _value(int item, int role) const override
    {
        const Row &r = item < 0 ? _pending.at(-item - 1) : _rows.at(item);
        for (const Role &x : _table->roles)
            if (x.id == role)
                return x.get ? x.get(r) : stateValue(r, role);
        return {};
    }
    QString _keyOf(int item) const override { return _table->key(item < 0 ? _pending.at(-item - 1) : _rows.at(item)); }
    int _storedCount() const override { return int(_rows.size()); }
    void _takePending() override
    {
        _rows = std::move(_pending);
        _pending = {};
    }

    std::shared_ptr<const Table> _table;
    QList<Row> _rows;
    QList<Row> _pending;  // the rows being applied
    std::optional<QList<Row>> _wanted;  // set while a diff runs
};
