// SPDX-License-Identifier: LGPL-2.1-or-later
#include "settingsfile_p.h"

#include "checkedread_p.h"
#include "constants_p.h"
#include "fdwrite_p.h"
#include "homedir_p.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BrivonPrivate::SettingsFile {

namespace {

    using namespace BrivonPrivate::CheckedRead;

    const char *const s_fileName = "tolvane.cfg";
    const char *const s_lockName = "tolvane.cfg.lock";

    // How long a lock held by another writer is waited for; the entry is a copy of the
    // machine UUID kept elsewhere too, so giving up loses nothing for good.
    constexpr int kLockWaitMs = 250;

    QString directoryPath()
    {
        const QString file = BrivonPrivate::settingsFilePath();
        return file.left(file.lastIndexOf(QLatin1Char('/')));
    }

    // The settings directory, made 0755 if missing; -1 unless it is this user's.
    int openDirectory()
    {
        const QByteArray path = QFile::encodeName(directoryPath());
        int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && ::mkdir(path.constData(), 0755) == 0) {
            fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0)
                ::fchmod(fd, 0755);
        }
        struct stat st;
        if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid())) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    QByteArray lockContents()
    {
        // QLockFile's own layout, so that a QSettings waiting on a lock of a process that
        // died holding it recognises it as stale.
        const QString program
            = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
        return QByteArray::number(qint64(::getpid())) + '\n' + program.toUtf8() + '\n'
            + QSysInfo::machineHostName().toUtf8() + '\n';
    }

    bool lockIsStale(int dirFd)
    {
        if (readAt(dirFd, s_lockName, Owners::ThisUser, 4096).status != Status::Ok)
            return false;
        qint64 pid = 0;
        QString host;
        QString program;
        const QLockFile lock(BrivonPrivate::settingsFilePath() + QStringLiteral(".lock"));
        if (!lock.getLockInfo(&pid, &host, &program) || pid <= 0)
            return false;
        return (host.isEmpty() || host == QSysInfo::machineHostName()) && ::kill(pid_t(pid), 0) != 0
            && errno == ESRCH;
    }

    bool takeLock(int dirFd)
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const int fd = ::openat(
                dirFd, s_lockName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd >= 0) {
                const QByteArray contents = lockContents();
                const bool written
                    = BrivonPrivate::writeAll(fd, contents.constData(), contents.size());
                ::close(fd);
                if (written)
                    return true;
                ::unlinkat(dirFd, s_lockName, 0);
                return false;
            }
            if (errno != EEXIST)
                return false;
            if (lockIsStale(dirFd)) {
                ::unlinkat(dirFd, s_lockName, 0);
                continue;
            }
            if (waited.elapsed() >= kLockWaitMs)
                return false;
            QThread::msleep(5);
        }
    }

    // Writes contents under a fresh name and renames it over the file; no flush: the
    // rename makes the change atomic for readers, and the entry survives elsewhere if a
    // crash loses it.
    bool replaceFile(int dirFd, const QByteArray &contents, mode_t mode)
    {
        QByteArray temporary;
        int fd = -1;
        for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
            temporary = QByteArray(".tolvane.cfg.")
                + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
            fd = ::openat(dirFd, temporary.constData(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST)
                return false;
        }
        if (fd < 0)
            return false;
        bool ok = ::fchmod(fd, mode) == 0 && BrivonPrivate::writeAllChecked(fd, contents);
        ok = ::close(fd) == 0 && ok;
        ok = ok && ::renameat(dirFd, temporary.constData(), dirFd, s_fileName) == 0;
        if (!ok)
            ::unlinkat(dirFd, temporary.constData(), 0);
        return ok;
    }

    bool needsNoEscape(const QString &value)
    {
        for (const QChar c : value) {
            const bool plain = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('{')
                || c == QLatin1Char('}') || c == QLatin1Char('-') || c == QLatin1Char('.')
                || c == QLatin1Char('_');
            if (!plain)
                return false;
        }
        return true;
    }

    bool plainName(const QString &name)
    {
        return !name.isEmpty() && needsNoEscape(name) && !name.contains(QLatin1Char('{'))
            && !name.contains(QLatin1Char('}'));
    }

    bool setThroughQSettings(const QString &section, const QString &entry, const QString &value)
    {
        const Status status
            = check(BrivonPrivate::settingsFilePath(), Owners::ThisUser, kSettingsFileBytes);
        if (status != Status::Ok && status != Status::Missing)
            return false;
        QSettings settings(BrivonPrivate::settingsFilePath(), QSettings::IniFormat);
        settings.setValue(section + QLatin1Char('/') + entry, value);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return false;
        // QSettings makes a new file by the umask; only the owner writes it here.
        Status reopened;
        struct stat st;
        const int fd = openChecked(AT_FDCWD, QFile::encodeName(BrivonPrivate::settingsFilePath()),
            Owners::ThisUser, kSettingsFileBytes, &reopened, &st);
        if (fd >= 0) {
            if (st.st_mode & 022)
                ::fchmod(fd, (st.st_mode & 0644) | 0600);
            ::close(fd);
        }
        return true;
    }

} // namespace

QSettings *openForReading()
{
    const QString path = BrivonPrivate::settingsFilePath();
    const Status status = check(path, Owners::ThisUser, kSettingsFileBytes);
    // An empty name makes a QSettings that touches no file and reads as empty.
    return new QSettings(
        status == Status::Ok || status == Status::Missing ? path : QString(), QSettings::IniFormat);
}

QByteArray withEntry(const QByteArray &ini, const QByteArray &section, const QByteArray &entry,
    const QByteArray &value)
{
    const QByteArray header = '[' + section + ']';
    QList<QByteArray> lines = ini.split('\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    QList<QByteArray> out;
    bool inSection = false;
    bool seenSection = false;
    int replaceAt = -1;
    int sectionEnd = -1;
    for (const QByteArray &line : lines) {
        const QByteArray text = line.trimmed();
        if (text.endsWith('\\'))
            return QByteArray();
        if (text.startsWith('[')) {
            inSection = text == header && !seenSection;
            seenSection = seenSection || text == header;
            if (text == header && inSection)
                sectionEnd = out.size() + 1;
            else if (text == header)
                return QByteArray(); // QSettings merges repeated sections; leave that to it
            out.append(line);
            continue;
        }
        const int equals = text.indexOf('=');
        const QByteArray key = (equals < 0 ? text : text.left(equals)).trimmed();
        if (inSection && key == entry) {
            if (replaceAt < 0)
                replaceAt = out.size();
            continue;
        }
        if (line.contains(entry))
            return QByteArray();
        out.append(line);
        if (inSection && !text.isEmpty())
            sectionEnd = out.size();
    }
    const QByteArray newLine = entry + '=' + value;
    if (replaceAt >= 0) {
        out.insert(replaceAt, newLine);
    } else if (sectionEnd >= 0) {
        out.insert(sectionEnd, newLine);
    } else {
        if (!out.isEmpty())
            out.append(QByteArray());
        out.append(header);
        out.append(newLine);
    }
    return out.join('\n') + '\n';
}

bool setValue(const QString &section, const QString &entry, const QString &value)
{
    if (!plainName(section) || !plainName(entry) || !needsNoEscape(value))
        return setThroughQSettings(section, entry, value);
    const int dirFd = openDirectory();
    if (dirFd < 0)
        return false;
    bool written = false;
    if (takeLock(dirFd)) {
        const Result current = readAt(dirFd, s_fileName, Owners::ThisUser, kSettingsFileBytes);
        if (current.status == Status::Ok || current.status == Status::Missing) {
            const QByteArray edited
                = withEntry(current.data, section.toLatin1(), entry.toLatin1(), value.toLatin1());
            // An existing file keeps its mode, less what would let others write it.
            const mode_t mode
                = current.status == Status::Ok ? (current.st.st_mode & 0644) | 0600 : 0644;
            if (!edited.isNull())
                written = edited == current.data || replaceFile(dirFd, edited, mode);
            ::unlinkat(dirFd, s_lockName, 0);
            if (edited.isNull())
                written = setThroughQSettings(section, entry, value);
        } else {
            ::unlinkat(dirFd, s_lockName, 0);
        }
    }
    ::close(dirFd);
    return written;
}

} // namespace BrivonPrivate::SettingsFile
