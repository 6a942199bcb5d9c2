// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_TOOLBOXTESTUTIL_H
#define BRIVON_TOOLBOXTESTUTIL_H

// Small checks on child processes and signals shared by the toolbox tests.

#include "testharness.h"

#include <QByteArray>
#include <QList>
#include <QSignalSpy>
#include <QString>
#include <QVariant>

#include <signal.h>

namespace ToolboxTest {

// The process id a child wrote into pidFile, 0 while there is none.
inline qint64 pidIn(const QString &pidFile)
{
    return BrivonTest::readFile(pidFile).trimmed().toLongLong();
}

// Running or sleeping, not a zombie waiting to be reaped.
inline bool isLive(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    const QByteArray stat = BrivonTest::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')');
    return close > 0 && stat.size() > close + 2 && stat.at(close + 2) != 'Z';
}

// The texts of a signal with one text argument, joined in the order they came.
inline QString joinedTexts(const QSignalSpy &spy)
{
    QString joined;
    for (const QList<QVariant> &arguments : spy)
        joined += arguments.at(0).toString();
    return joined;
}

} // namespace ToolboxTest

#endif
