// Durable file writes: the whole of a buffer, a file or folder synced, and a file replaced in one step
// (a temporary beside it, synced, then renamed over it), so a crash leaves the old file or the new one,
// never a part of either.
#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace AtomicFile {

// Writes every byte to fd, going on after interrupted writes; errno tells why not.
bool writeAll(int fd, const char *data, qsizetype size);

// Syncs a file or a folder (the folder: its entries, so a rename in it is durable); errno tells why not.
bool sync(const QByteArray &path, bool folder);

// Replaces path with bytes, with the given mode, making its folder when missing. On failure the old file
// stays as it was and no temporary is left behind. The temporary is "<name>.XXXXXX" beside the file.
bool write(const QString &path, const QByteArray &bytes, mode_t mode = 0600);

}  // namespace AtomicFile
