// The texts of one catalog part in a few large UTF-16 blocks. Each text is an ordinary QString whose
// data is a slice of a block that it keeps alive by the block's reference count: records keep their
// QString fields, but 150,000 titles cost a few dozen allocations instead of two million, touch memory in
// order, and are freed in a few calls. Each slice is followed by a 0 unit, as QString's own data is.
// A copy of a record keeps the block it points into; writing to a slice copies it first (Qt's
// copy-on-write), except in the last holder of a block, which may then reuse the block as its own.
#pragma once

#include <QString>
#include <QStringView>
#include <functional>
#include <string_view>

namespace catalogmem {

// Advises the kernel to back the whole 2 MiB pages inside [p, p + bytes) with huge pages: first touches
// of fresh memory cost a fault per 4 KiB page otherwise. Does nothing for small ranges.
void adviseHuge(const void *p, size_t bytes);

// Runs release on a thread of its own that nobody waits for: freeing tens of MB takes the GUI thread
// longer than a frame. False, and release not run, when no thread can be had.
bool freeAside(const std::function<void()> &release);

class TextArena
{
public:
    // blockUnits: the size of each block, in UTF-16 units.
    explicit TextArena(qsizetype blockUnits = qsizetype(1) << 20);
    ~TextArena();
    TextArena(const TextArena &) = delete;
    TextArena &operator=(const TextArena &) = delete;

    // A copy of s in the arena ("" stays a null text).
    QString copy(QStringView s);
    // Valid UTF-8 decoded into the arena, as text::fromValidUtf8 decodes it.
    QString fromUtf8(std::string_view s);
    // s itself when it already lies in one of this arena's blocks, else a copy in the arena.
    void adopt(QString &s);
    // Whether s's data lies in one of the arena's latest blocks.
    bool holds(const QString &s) const;

private:
    char16_t *room(qsizetype units);
    QString slice(char16_t *at, qsizetype units);

    qsizetype _blockUnits;
    QString::DataPointer _block;  // the arena's own reference to the current block
    QArrayData *_recent[4] = {};  // the latest blocks, for holds(); not references
    qsizetype _used = 0;
    qsizetype _capacity = 0;
};

}  // namespace catalogmem
