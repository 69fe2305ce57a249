// The keyed diff every list model applies: the edits that turn one list of unique keys into another,
// as removes (bottom up), a few moves, then inserts (top down), so kept rows keep their delegates.
#pragma once

#include <QStringList>
#include <vector>

struct KeyedEdit
{
    enum Kind { remove, move, insert } kind;
    int first = 0;  // remove: first row; move: from; insert: at
    int last = 0;  // remove: last row; move: to (the row it ends at); insert: unused
    std::vector<int> items;  // insert: the source indices of the new rows
};

// The edits that turn the rows oldIds into newIds (each id unique within its list); stationary rows are a
// longest run kept in order, at most moveLimit rows are moved, the others removed and inserted.
// newItems[j] is what an insert carries for newIds[j].
std::vector<KeyedEdit> keyedDiff(const QStringList &oldIds, const QStringList &newIds, const std::vector<int> &newItems,
                                 int moveLimit = 64);
