// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_TOOLBOXTESTUTIL_H
#define BRIVON_TOOLBOXTESTUTIL_H

// Helpers shared by the toolbox tests: child processes, file modes, scratch
// directories, signals, the working directory, logged messages and the lookups of
// translated texts.

#include "testharness.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QLoggingCategory>
#include <QMutex>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <QVariant>

#include <signal.h>
#include <sys/stat.h>

namespace BrivonTest {

// The process id a child wrote into pidFile, 0 while there is none.
inline qint64 pidIn(const QString &pidFile)
{
    return readFile(pidFile).trimmed().toLongLong();
}

// Running or sleeping, not a zombie waiting to be reaped.
inline bool isLive(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')');
    return close > 0 && stat.size() > close + 2 && stat.at(close + 2) != 'Z';
}

// The permission bits (with set-id and sticky) of what path names, links followed;
// -1 when there is nothing.
inline int modeOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// The same for the entry itself: a link is not followed.
inline int entryModeOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// The process's file-creation mask, left as it was.
inline int currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return int(mask);
}

// How the names of the library's scratch directories in a home begin.
inline const QString kScratchPrefix = QStringLiteral(".temp-vesk.zq-");

// Everything in home named like a scratch directory, of whatever type.
inline QStringList scratchEntries(const QString &home)
{
    return QDir(home).entryList({ kScratchPrefix + QLatin1Char('*') },
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The texts of a signal with one text argument, joined in the order they came.
inline QString joinedTexts(const QSignalSpy &spy)
{
    QString joined;
    for (const QList<QVariant> &arguments : spy)
        joined += arguments.at(0).toString();
    return joined;
}

// While it lives, the process works in dir; then in the directory it had before.
class CurrentDir
{
public:
    explicit CurrentDir(const QString &dir) : m_previous(QDir::currentPath())
    {
        m_ok = QDir::setCurrent(dir);
    }
    ~CurrentDir() { QDir::setCurrent(m_previous); }
    CurrentDir(const CurrentDir &) = delete;
    CurrentDir &operator=(const CurrentDir &) = delete;
    bool ok() const { return m_ok; }

private:
    QString m_previous;
    bool m_ok = false;
};

// From construction to finish(), collects the messages logged instead of printing
// them: every message, or only those of one category, whose warnings (off by
// default) can be switched on for the while.
class MessageCapture
{
public:
    explicit MessageCapture(const char *category = nullptr, bool warningsOn = false)
        : m_rulesSet(category && warningsOn)
    {
        if (m_rulesSet)
            QLoggingCategory::setFilterRules(
                QLatin1String(category) + QLatin1String(".warning=true"));
        state().category = category ? QByteArray(category) : QByteArray();
        state().messages.clear();
        m_previous = qInstallMessageHandler(collect);
    }
    ~MessageCapture() { finish(); }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    // Puts the previous handler back; what was collected until then.
    QStringList finish()
    {
        if (m_capturing) {
            m_capturing = false;
            qInstallMessageHandler(m_previous);
            if (m_rulesSet)
                QLoggingCategory::setFilterRules(QString());
        }
        return state().messages;
    }

private:
    struct State
    {
        QByteArray category;
        QStringList messages;
    };
    static State &state()
    {
        static State s;
        return s;
    }
    static void collect(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        const QByteArray &wanted = state().category;
        if (wanted.isEmpty() || (context.category && wanted == context.category))
            state().messages.append(message);
    }

    QtMessageHandler m_previous = nullptr;
    bool m_rulesSet = false;
    bool m_capturing = true;
};

// Answers every lookup with the marked text <context|source>, and remembers how
// each was asked.
class MarkingTranslator : public QTranslator
{
public:
    struct Lookup
    {
        QByteArray context;
        QByteArray source;
        bool hasDisambiguation;
        int n;
    };

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
        int n) const override
    {
        // Qt may look texts up from any thread.
        QMutexLocker locker(&m_lock);
        lookups.append(
            { QByteArray(context), QByteArray(sourceText), disambiguation != nullptr, n });
        return QStringLiteral("<%1|%2>").arg(QLatin1String(context), QString::fromUtf8(sourceText));
    }

    bool isEmpty() const override { return false; }

    // Read it once the translator is removed.
    mutable QList<Lookup> lookups;

private:
    mutable QMutex m_lock;
};

} // namespace BrivonTest

#endif
