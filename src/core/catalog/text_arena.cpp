/*
 * Packs many texts into shared, reference-counted blocks and hands each one back as a QString
 * pointing into its block. A text goes in by two steps: room finds the space, the caller fills it,
 * and slice closes the text, takes a reference and moves the fill mark, so no other room call may
 * come in between. Starting a new block drops only the arena's own reference, and the old block
 * lives on while a text points into it.
 */
#include "core/catalog/text_arena.h"

#include "core/text/text.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <thread>

namespace catalogmem {

void adviseHuge(const void *p, size_t bytes)
{
    constexpr uintptr_t huge = uintptr_t(2) << 20;
    // The start is rounded up and the end down, so memory outside the range is never advised: 6
    // MiB from address 3 MiB gives 4 MiB to 8 MiB.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + huge - 1) & ~(huge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(huge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}

bool freeAside(const std::function<void()> &release)
{
    try {
        std::thread(release).detach();
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

TextArena::TextArena(qsizetype blockUnits) : _blockUnits(blockUnits), _block(nullptr, nullptr, 0) {}

TextArena::~TextArena() = default;  // the texts handed out keep their blocks

bool TextArena::holds(const QString &s) const
{
    const QArrayData *d = const_cast<QString &>(s).data_ptr().d_ptr();  // reads the pointer only
    if (!d)
        return false;
    for (const QArrayData *b : _recent)
        if (b == d)
            return true;
    return false;
}

char16_t *TextArena::room(qsizetype units)
{
    // The extra unit is for the closing 0. A text too long for a normal block gets one of its own
    // size, and the old block's tail stays unused.
    if (_capacity - _used < units + 1) {
        const qsizetype want = std::max(_blockUnits, units + 1);
        auto [header, data] = QTypedArrayData<char16_t>::allocate(want);
        if (!header)
            qBadAlloc();
        adviseHuge(data, size_t(want) * sizeof(char16_t));
        _block = QString::DataPointer(header, data, 0);
        std::copy_backward(std::begin(_recent), std::end(_recent) - 1, std::end(_recent));
        _recent[0] = header;
        _used = 0;
        _capacity = want;
    }
    return _block.data() + _used;
}

QString TextArena::slice(char16_t *at, qsizetype units)
{
    at[units] = 0;
    _used += units + 1;
    // The QString built below takes over a reference without counting it, so it is counted here.
    _block.d_ptr()->ref();
    return QString(QString::DataPointer(_block.d_ptr(), at, units));
}

QString TextArena::copy(QStringView s)
{
    if (s.isEmpty())
        return QString();
    char16_t *at = room(s.size());
    std::copy_n(s.utf16(), s.size(), at);
    return slice(at, s.size());
}

QString TextArena::fromUtf8(std::string_view s)
{
    if (s.empty())
        return QString();
    // ASCII widens unit for unit; anything else goes through the reader's own decoding.
    unsigned char any = 0;
    for (const char c : s)
        any |= static_cast<unsigned char>(c);
    if (any < 0x80) {
        char16_t *at = room(qsizetype(s.size()));
        for (size_t i = 0; i < s.size(); ++i)
            at[i] = char16_t(static_cast<unsigned char>(s[i]));
        return slice(at, qsizetype(s.size()));
    }
    return copy(text::fromValidUtf8(QByteArrayView(s.data(), qsizetype(s.size()))));
}

void TextArena::adopt(QString &s)
{
    if (s.isEmpty() || holds(s))
        return;
    s = copy(s);
}

}  // namespace catalogmem
