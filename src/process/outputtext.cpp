// SPDX-License-Identifier: LGPL-2.1-or-later
#include "outputtext_p.h"

namespace {

// Length of a multi-byte UTF-8 sequence left incomplete at the end of data, or 0.
int incompleteUtf8TailLength(const QByteArray &data)
{
    const int size = data.size();
    for (int back = 1; back <= qMin(4, size); ++back) {
        const uchar c = uchar(data.at(size - back));
        // Bytes of the form 10xxxxxx continue a sequence, so the scan steps back past them to its
        // lead byte.
        if ((c & 0xC0) == 0x80)
            continue;
        const int needed = (c & 0xE0) == 0xC0 ? 2
            : (c & 0xF0) == 0xE0              ? 3
            : (c & 0xF8) == 0xF0              ? 4
                                              : 1;
        // Data ending in E2 82 reaches E2 at back 2 with needed 3, so 2 bytes are kept; with AC
        // added, back is 3 and nothing is kept.
        return back < needed ? back : 0;
    }
    return 0;
}

} // namespace

namespace BrivonPrivate {

QString OutputText::decodeRead(const QByteArray &bytes)
{
    const QByteArray data = m_pending + bytes;
    m_pending.clear();
    const int nul = data.indexOf('\0');
    // The kept bytes are already cleared here, so the next read starts afresh.
    if (nul >= 0)
        return QString::fromUtf8(data.constData(), nul);
    const int keep = incompleteUtf8TailLength(data);
    m_pending = data.right(keep);
    return QString::fromUtf8(data.constData(), data.size() - keep);
}

QString OutputText::takeCutSequence()
{
    const QString text = QString::fromUtf8(m_pending);
    m_pending.clear();
    return text;
}

} // namespace BrivonPrivate
