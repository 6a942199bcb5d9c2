// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ComputerInfo.h"

#include "FileUtils.h"
#include "commandpath_p.h"
#include "constants_p.h"
#include "fdwrite_p.h"
#include "homedir_p.h"
#include "programrun_p.h"

#include <QFile>
#include <QMutex>
#include <QSettings>
#include <QTextStream>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QBasicMutex s_uuidMutex;

QString storeDirectory(const QString &base)
{
    return QStringLiteral("%1/%2").arg(base, QStringLiteral(".brivon"));
}

const char *const s_storeFileName = ".uuid_config";

QString storeFile(const QString &directory)
{
    return QStringLiteral("%1/%2").arg(directory, QLatin1String(s_storeFileName));
}

// The stores may be reached by a root host running with a user's HOME: only an entry
// of this user or of root is used, a link is never followed, and a file with a
// second name (a hard link to a file elsewhere) is left alone.
bool isTrustedOwner(const struct stat &st)
{
    return st.st_uid == ::geteuid() || st.st_uid == 0;
}

bool isTrustedFile(const struct stat &st)
{
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && isTrustedOwner(st);
}

int openStoreDirectory(const QString &directory)
{
    const int fd = ::open(
        QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !isTrustedOwner(st))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The store file of the directory, opened with flags (O_NONBLOCK: a FIFO planted
// there does not hang the open); -1 unless it is a trusted file.
int openStoreFile(int directoryFd, int flags, struct stat *st)
{
    const int fd
        = ::openat(directoryFd, s_storeFileName, flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd >= 0 && (::fstat(fd, st) != 0 || !isTrustedFile(*st))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QString readStoreFile(const QString &directory)
{
    const int directoryFd = openStoreDirectory(directory);
    if (directoryFd < 0)
        return QString();
    struct stat st;
    const int fd = openStoreFile(directoryFd, O_RDONLY, &st);
    ::close(directoryFd);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return QString();
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    return in.readAll();
}

void writeStoreFile(const QString &base, const QString &uuid)
{
    const QString directory = storeDirectory(base);
    struct stat st;
    if (::lstat(QFile::encodeName(directory).constData(), &st) != 0)
        FileUtils::makePath(directory);
    const int directoryFd = openStoreDirectory(directory);
    if (directoryFd < 0)
        return;
    const QString file = storeFile(directory);
    // The privileged runner executes the command line, so only a path that cannot
    // change what the line does is handed to it, and only where nothing, not even a
    // link, has the name yet, in a directory that no one but this user and root controls.
    if (::fstatat(directoryFd, s_storeFileName, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT
        && BrivonPrivate::isPlainCommandPath(file)) {
        ComputerInfo::execCmdByRoot(QStringLiteral("touch %1").arg(file));
        ComputerInfo::execCmdByRoot(QStringLiteral("chmod 666 %1").arg(file));
    }
    const int fd = openStoreFile(directoryFd, O_WRONLY | O_CREAT, &st);
    ::close(directoryFd);
    if (fd < 0)
        return;
    const QByteArray content = uuid.toUtf8();
    if (::ftruncate(fd, 0) == 0)
        (void)BrivonPrivate::writeAll(fd, content.constData(), content.size());
    // Shared by every user of the machine, like the library's other text files; the mode
    // goes to the file just opened, never to whatever a name leads to.
    if (st.st_uid == ::geteuid())
        ::fchmod(fd, 0666);
    ::close(fd);
}

} // namespace

QString ComputerInfo::makeMachineBrivonEnvUuid()
{
    return QUuid::createUuid().toString(QUuid::WithBraces);
}

QString ComputerInfo::getMachineBrivonEnvUuid()
{
    QString uuid = QSettings(BrivonPrivate::settingsFilePath(), QSettings::IniFormat)
                       .value(BrivonPrivate::kMachineUuidKey)
                       .toString();
    if (uuid.isEmpty())
        uuid = readStoreFile(storeDirectory(BrivonPrivate::kInstallPrefix));
    if (uuid.isEmpty())
        uuid = readStoreFile(storeDirectory(BrivonPrivate::homePath()));
    return uuid;
}

void ComputerInfo::setMachineBrivonEnvUuid(QString uuid)
{
    {
        QSettings settings(BrivonPrivate::settingsFilePath(), QSettings::IniFormat);
        settings.setValue(BrivonPrivate::kMachineUuidKey, uuid);
        settings.sync();
    }
    if (uuid.isEmpty())
        return;
    writeStoreFile(BrivonPrivate::kInstallPrefix, uuid);
    writeStoreFile(BrivonPrivate::homePath(), uuid);
}

bool ComputerInfo::execCmdByRoot(QString commandLine)
{
    const QStringList frontEnds
        = { QStringLiteral("%1/usr/bin/hoistrun").arg(BrivonPrivate::kInstallPrefix),
              BrivonPrivate::kPkexecPath, BrivonPrivate::kKdesudoPath };
    QString program;
    for (const QString &frontEnd : frontEnds) {
        if (FileUtils::exists(frontEnd)) {
            program = frontEnd;
            break;
        }
    }
    // The front end gets the whole command line as its one argument, unsplit.
    return BrivonPrivate::runProgram(program, { commandLine });
}

QString ComputerInfo::initMachineBrivonUuid()
{
    QString uuid = getMachineBrivonEnvUuid().toUpper();
    if (uuid.isEmpty()) {
        uuid = makeMachineBrivonEnvUuid().toUpper();
        if (uuid.isEmpty())
            return QString();
    }
    setMachineBrivonEnvUuid(uuid);
    return uuid;
}

// Callers get the cache itself, not a copy. Once filled the library never writes it
// again, so the reference stays valid and unchanged in every thread.
QString &ComputerInfo::getComputerMachineBrivonUuid()
{
    QMutexLocker locker(&s_uuidMutex);
    if (m_strMachineBrivonUuid.isEmpty())
        m_strMachineBrivonUuid = initMachineBrivonUuid();
    return m_strMachineBrivonUuid;
}
