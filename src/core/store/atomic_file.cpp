/*
 * Each step of a replacement runs only while the earlier ones succeeded, apart from closing the
 * descriptor, which is done either way. The bytes reach the disk under the temporary name before
 * the rename, so the target name never points at unsynced content. Calls made while cleaning up
 * can change errno, so it is kept and put back around them.
 */
#include "core/store/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take only part of the buffer, so the rest is offered again.
        data += n;
        size -= n;
    }
    return true;
}

bool sync(const QByteArray &path, bool folder)
{
    const int fd = ::open(path.constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

bool write(const QString &path, const QByteArray &bytes, mode_t mode)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    QByteArray temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());  // created 0600
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, mode) == 0;
    ok = ok && writeAll(fd, bytes.constData(), bytes.size());
    ok = ok && ::fsync(fd) == 0;
    // close stands first so that the descriptor is released even after a failure.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) {
        const int saved = errno;
        ::unlink(temp.constData());
        errno = saved;
        return false;
    }
    // Make the rename itself durable.
    sync(QFile::encodeName(info.absolutePath()), true);
    return true;
}

}  // namespace AtomicFile
