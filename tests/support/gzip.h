// gzip (RFC 1952) of some bytes, for servers that answer with Content-Encoding: gzip.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

QByteArray gzipBytes(QByteArrayView data);
