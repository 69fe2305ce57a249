/*
 * Keeps as many rows as possible in place by finding a longest run of kept rows whose new
 * positions already rise, then builds the edits around that run. Row numbers in an edit assume
 * that the edits before it have been applied, so they must be replayed in order. The list cur
 * mirrors the kept rows through the moves and then shows where inserts belong.
 */
#include "ui/models/keyed_diff.h"

#include <QHash>
#include <algorithm>

namespace {

// Positions (into seq) of one longest strictly increasing subsequence.
std::vector<bool> longestIncreasing(const std::vector<int> &seq)
{
    std::vector<int> tails;  // index into seq of the smallest tail of each length
    std::vector<int> prev(seq.size(), -1);
    for (int i = 0; i < int(seq.size()); ++i) {
        // The first tail that is not smaller gets replaced, so equal values never extend a run.
        // For 2, 0, 1 the 0 replaces the 2 and the 1 extends it, which marks positions 1 and 2.
        auto it = std::lower_bound(tails.begin(), tails.end(), seq[size_t(i)],
                                   [&](int t, int v) { return seq[size_t(t)] < v; });
        if (it != tails.begin())
            prev[size_t(i)] = *(it - 1);
        if (it == tails.end())
            tails.push_back(i);
        else
            *it = i;
    }
    std::vector<bool> in(seq.size(), false);
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = prev[size_t(i)])
        in[size_t(i)] = true;
    return in;
}

}  // namespace

std::vector<KeyedEdit> keyedDiff(const QStringList &oldIds, const QStringList &newIds, const std::vector<int> &newItems,
                                 int moveLimit)
{
    std::vector<KeyedEdit> edits;
    QHash<QString, int> newPos;
    newPos.reserve(newIds.size());
    for (int j = 0; j < newIds.size(); ++j)
        newPos.insert(newIds.at(j), j);

    // The rows both lists hold, in the old order, by their new position.
    std::vector<int> seq;
    std::vector<int> seqRow;
    for (int i = 0; i < oldIds.size(); ++i) {
        const auto it = newPos.constFind(oldIds.at(i));
        if (it != newPos.cend()) {
            seq.push_back(*it);
            seqRow.push_back(i);
        }
    }
    const std::vector<bool> stays = longestIncreasing(seq);
    // All or nothing: with 65 movers and a limit of 64 no row is moved, and all 65 are removed and
    // inserted again.
    const qsizetype movers = qsizetype(std::count(stays.begin(), stays.end(), false));
    const bool moving = movers <= moveLimit;

    std::vector<bool> removed(size_t(oldIds.size()), true);
    for (size_t k = 0; k < seq.size(); ++k)
        if (stays[k] || moving)
            removed[size_t(seqRow[k])] = false;
    // Going upwards keeps the lower row numbers valid. If rows 1, 2 and 4 of five go, the edits
    // are 4 to 4, then 1 to 2.
    for (int i = int(oldIds.size()) - 1; i >= 0;) {
        if (!removed[size_t(i)]) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && removed[size_t(first - 1)])
            --first;
        edits.push_back(KeyedEdit{KeyedEdit::remove, first, i, {}});
        i = first - 1;
    }

    // What is left, by new position, with whether it already sits in order.
    struct Left
    {
        int pos;
        bool placed;
    };
    std::vector<Left> cur;
    for (size_t k = 0; k < seq.size(); ++k)
        if (stays[k] || moving)
            cur.push_back(Left{seq[k], bool(stays[k])});
    if (moving) {
        std::vector<int> order;
        for (size_t k = 0; k < seq.size(); ++k)
            if (!stays[k])
                order.push_back(seq[k]);
        std::sort(order.begin(), order.end());
        for (const int pos : order) {
            int from = 0;
            while (cur[size_t(from)].pos != pos)
                ++from;
            cur.erase(cur.begin() + from);
            // The target is counted with the row already taken out, just after the last placed row
            // of a smaller position; rows still waiting to move are ignored. Turning a, b, c into
            // c, a, b gives one move from 2 to 0.
            int to = 0;
            for (int k = 0; k < int(cur.size()); ++k)
                if (cur[size_t(k)].placed && cur[size_t(k)].pos < pos)
                    to = k + 1;
            cur.insert(cur.begin() + to, Left{pos, true});
            if (to != from)
                edits.push_back(KeyedEdit{KeyedEdit::move, from, to, {}});
        }
    }

    int row = 0;
    size_t k = 0;
    for (int j = 0; j < int(newIds.size());) {
        if (k < cur.size() && cur[k].pos == j) {
            ++k;
            ++row;
            ++j;
            continue;
        }
        // Neighbouring new rows share one insert: a, x, y, b with a and b kept gives x and y at
        // row 1.
        KeyedEdit ins{KeyedEdit::insert, row, 0, {}};
        while (j < int(newIds.size()) && !(k < cur.size() && cur[k].pos == j))
            ins.items.push_back(newItems[size_t(j++)]);
        row += int(ins.items.size());
        edits.push_back(std::move(ins));
    }
    return edits;
}
