// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_FUZZTEXT_H
#define BRIVON_FUZZTEXT_H

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// The library decodes the output of its child programs and its text files as UTF-8.
inline QString fuzzText(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(size));
}

inline QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<int>(size));
}

#endif
