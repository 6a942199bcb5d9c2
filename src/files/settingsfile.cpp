// SPDX-License-Identifier: LGPL-2.1-or-later
#include "settingsfile_p.h"

#include "checkedread_p.h"
#include "constants_p.h"
#include "fdwrite_p.h"
#include "homedir_p.h"
#include "uniquefd_p.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BrivonPrivate::SettingsFile {

namespace {

    using namespace BrivonPrivate::CheckedRead;

    const char *const s_fileName = "tolvane.cfg";
    const char *const s_lockName = "tolvane.cfg.lock";
    // The temporaries that replace it.
    const char *const s_temporaryPrefix = ".tolvane.cfg.";

    // How long a lock held by another writer is waited for; the entry is a copy of the
    // machine UUID kept elsewhere too, so giving up loses nothing for good.
    constexpr int kLockWaitMs = 250;

    QString directoryPath()
    {
        const QString file = BrivonPrivate::settingsFilePath();
        return file.left(file.lastIndexOf(QLatin1Char('/')));
    }

    QString errnoText(int error)
    {
        return QString::fromLocal8Bit(::strerror(error));
    }

    // The settings directory, made 0755 if missing; -1 unless it is this user's.
    int openDirectory(QString *why)
    {
        const QByteArray path = QFile::encodeName(directoryPath());
        UniqueFd fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.isOpen() && errno == ENOENT && ::mkdir(path.constData(), 0755) == 0) {
            fd.reset(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (fd.isOpen())
                ::fchmod(fd.get(), 0755);
        }
        if (!fd.isOpen()) {
            *why = errno == ELOOP || errno == ENOTDIR
                ? QStringLiteral("%1 is not a directory").arg(directoryPath())
                : QStringLiteral("%1: %2").arg(directoryPath(), errnoText(errno));
            return -1;
        }
        struct stat st;
        if (::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid()) {
            *why = QStringLiteral("%1 belongs to another user").arg(directoryPath());
            return -1;
        }
        return fd.release();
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

    bool takeLock(int dirFd, QString *why)
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            UniqueFd fd(::openat(
                dirFd, s_lockName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
            if (fd.isOpen()) {
                const QByteArray contents = lockContents();
                const bool written
                    = BrivonPrivate::writeAll(fd.get(), contents.constData(), contents.size());
                fd.reset();
                if (written)
                    return true;
                *why = QStringLiteral("cannot write its lock file");
                ::unlinkat(dirFd, s_lockName, 0);
                return false;
            }
            if (errno != EEXIST) {
                *why = QStringLiteral("cannot make its lock file: %1").arg(errnoText(errno));
                return false;
            }
            if (lockIsStale(dirFd)) {
                ::unlinkat(dirFd, s_lockName, 0);
                continue;
            }
            if (waited.elapsed() >= kLockWaitMs) {
                *why = QStringLiteral("another program holds its lock file");
                return false;
            }
            QThread::msleep(5);
        }
    }

    // Writes contents under a fresh name and renames it over the file; no flush: the
    // rename makes the change atomic for readers, and what the file keeps is either
    // kept elsewhere too or asked for again if a crash loses it.
    bool replaceFile(int dirFd, const QByteArray &contents, mode_t mode, QString *why)
    {
        const bool ok
            = BrivonPrivate::replaceFileAt(dirFd, s_fileName, s_temporaryPrefix, contents, mode);
        if (!ok)
            *why = errnoText(errno);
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

    // QSettings edits a private copy of the text already read, never the file by its
    // name, which someone may have replaced since; the copy then takes the file's place.
    // QSettings flushes its lock file and its save file on the way.
    bool editCopy(int dirFd, const QByteArray &contents, mode_t mode, const QString &key,
        const QString &value, QString *why)
    {
        QByteArray copy;
        const int fd = BrivonPrivate::createTemporaryAt(dirFd, s_temporaryPrefix, &copy);
        if (fd < 0) {
            *why = errnoText(errno);
            return false;
        }
        bool ok = BrivonPrivate::writeAllChecked(fd, contents);
        ok = ::close(fd) == 0 && ok;
        if (ok) {
            QSettings settings(
                directoryPath() + QLatin1Char('/') + QFile::decodeName(copy), QSettings::IniFormat);
            settings.setValue(key, value);
            settings.sync();
            ok = settings.status() == QSettings::NoError;
        }
        // QSettings saved through a file of its own renamed over the copy; only a
        // regular file of this user's goes in place, with the mode the file is to have.
        Status reopened = Status::Missing;
        struct stat st;
        const UniqueFd edited(ok
                ? openChecked(dirFd, copy, Owners::ThisUser, kSettingsFileBytes, &reopened, &st)
                : -1);
        ok = edited.isOpen() && ::fchmod(edited.get(), mode) == 0;
        ok = ok && ::renameat(dirFd, copy.constData(), dirFd, s_fileName) == 0;
        if (!ok) {
            *why = QStringLiteral("QSettings could not save it");
            ::unlinkat(dirFd, copy.constData(), 0);
        }
        return ok;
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

bool setValue(const QString &section, const QString &entry, const QString &value, QString *why)
{
    QString reason;
    const UniqueFd directory(openDirectory(&reason));
    const int dirFd = directory.get();
    bool written = false;
    if (dirFd >= 0 && takeLock(dirFd, &reason)) {
        const Result current = readAt(dirFd, s_fileName, Owners::ThisUser, kSettingsFileBytes);
        if (current.status == Status::Ok || current.status == Status::Missing) {
            // An existing file keeps its mode, less what would let others write it.
            const mode_t mode
                = current.status == Status::Ok ? (current.st.st_mode & 0644) | 0600 : 0644;
            const QByteArray edited = plainName(section) && plainName(entry) && needsNoEscape(value)
                ? withEntry(current.data, section.toLatin1(), entry.toLatin1(), value.toLatin1())
                : QByteArray();
            if (edited.isNull())
                written = editCopy(
                    dirFd, current.data, mode, section + QLatin1Char('/') + entry, value, &reason);
            else
                written = (edited == current.data && (current.st.st_mode & 07777) == mode)
                    || replaceFile(dirFd, edited, mode, &reason);
        } else {
            reason = QStringLiteral("it ") + describe(current.status);
        }
        ::unlinkat(dirFd, s_lockName, 0);
    }
    if (why)
        *why = written ? QString() : reason;
    return written;
}

} // namespace BrivonPrivate::SettingsFile
