// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_OUTPUTTEXT_P_H
#define BRIVON_OUTPUTTEXT_P_H

#include <QByteArray>
#include <QString>

namespace BrivonPrivate {

// One output channel of a child as text, read by read, as the runner has always
// decoded it: each read is UTF-8 up to its first NUL byte. Decoding each read on
// its own would turn a character split between two reads into two replacement
// characters, so its first bytes wait for the next read; once the child has ended
// nothing completes them, and they are decoded as they are. The machine
// information's parsers rely on the NUL rule too: a tool that prints binary noise
// gives the text before its first NUL.
class OutputText
{
public:
    // The text of one read.
    QString decodeRead(const QByteArray &bytes);
    // The bytes a read kept back, decoded as they are; empty when there are none.
    QString takeCutSequence();
    void clear() { m_pending.clear(); }

private:
    QByteArray m_pending;
};

} // namespace BrivonPrivate

#endif
