// SPDX-License-Identifier: LGPL-2.1-or-later
#include "ComputerInfo.h"

#include "FileUtils.h"
#include "checkedread_p.h"
#include "commandline_p.h"
#include "constants_p.h"
#include "fdwrite_p.h"
#include "homedir_p.h"
#include "settingsfile_p.h"
#include "toolrun_p.h"
#include "uniquefd_p.h"

#include <QFile>
#include <QMutex>
#include <QSettings>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace BrivonPrivate::CheckedRead;
using BrivonPrivate::UniqueFd;

QBasicMutex s_uuidMutex;

// The UUID stores: a ".uuid_config" file in a ".brivon" directory, one under the
// install prefix for the machine and one in the home.
QString uuidStoreDirectory(const QString &base)
{
    return QStringLiteral("%1/%2").arg(base, QStringLiteral(".brivon"));
}

const char *const s_uuidFileName = ".uuid_config";

QString uuidStoreFile(const QString &directory)
{
    return QStringLiteral("%1/%2").arg(directory, QLatin1String(s_uuidFileName));
}

// The one form a stored UUID may have, "{8-4-4-4-12}" in hexadecimal digits of
// either case. Anything else in a store (a stray newline, a 50 MB text, a
// forgery's payload) counts as no UUID, so it is never copied into the other stores.
bool isUuidForm(const QString &text)
{
    if (text.size() != 38 || text.at(0) != QLatin1Char('{') || text.at(37) != QLatin1Char('}'))
        return false;
    for (int i = 1; i < 37; ++i) {
        const QChar c = text.at(i);
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (c != QLatin1Char('-'))
                return false;
        } else if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                       || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                       || (c >= QLatin1Char('A') && c <= QLatin1Char('F')))) {
            return false;
        }
    }
    return true;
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

// Makes the missing directories of path with the caller's rights, each 0755
// whatever the umask.
void makeDirectories(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString sofar;
    for (const QString &part : parts) {
        sofar += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(sofar);
        if (::mkdir(name.constData(), 0755) != 0)
            continue;
        const UniqueFd fd(
            ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.isOpen())
            ::fchmod(fd.get(), 0755);
    }
}

// A UUID store's directory, when it is this user's or root's (not the event
// store's rule: root's directory under the install prefix is trusted here).
int openUuidStoreDirectory(const QString &directory, struct stat *st)
{
    UniqueFd fd(::open(
        QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.isOpen() && (::fstat(fd.get(), st) != 0 || !isTrustedOwner(*st)))
        return -1;
    return fd.release();
}

// The same, made with its parents first when nothing has its name.
int makeUuidStoreDirectory(const QString &directory, struct stat *st)
{
    if (::lstat(QFile::encodeName(directory).constData(), st) != 0)
        makeDirectories(directory);
    return openUuidStoreDirectory(directory, st);
}

QString readUuidStore(const QString &directory)
{
    struct stat st;
    const UniqueFd directoryFd(openUuidStoreDirectory(directory, &st));
    if (!directoryFd.isOpen())
        return QString();
    const Result file
        = readAt(directoryFd.get(), s_uuidFileName, Owners::ThisUserOrRoot, kUuidStoreBytes);
    const QString text = QString::fromUtf8(file.data);
    return isUuidForm(text) ? text : QString();
}

// The system store lies in a directory that every user's processes share. Where it
// is missing and the directory is root's alone, root makes it through the
// privileged runner, already holding the UUID and readable by all but writable by
// root only; the runner executes the line, so it gets only a plain path and a UUID
// of the one form. Otherwise a process that may write there does so itself.
void writeSystemStore(const QString &uuid)
{
    const QString directory = uuidStoreDirectory(BrivonPrivate::kInstallPrefix);
    struct stat st;
    const UniqueFd directoryFd(makeUuidStoreDirectory(directory, &st));
    if (!directoryFd.isOpen())
        return;
    const bool rootsAlone = st.st_uid == 0 && (st.st_mode & 022) == 0;
    const QString file = uuidStoreFile(directory);
    if (::fstatat(directoryFd.get(), s_uuidFileName, &st, AT_SYMLINK_NOFOLLOW) != 0
        && errno == ENOENT && rootsAlone && BrivonPrivate::isPlainCommandPath(file)) {
        ComputerInfo::execCmdByRoot(
            QStringLiteral("umask 022 && printf %s %1 >%2").arg(uuid, file));
    }
    const UniqueFd fd(::openat(directoryFd.get(), s_uuidFileName,
        O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644));
    if (!fd.isOpen())
        return;
    if (::fstat(fd.get(), &st) == 0 && isTrustedFile(st)) {
        const QByteArray content = uuid.toUtf8();
        // Rewritten only when it differs, so that other users' processes reading it
        // meanwhile never meet it emptied.
        const bool same
            = readAt(directoryFd.get(), s_uuidFileName, Owners::ThisUserOrRoot, kUuidStoreBytes)
                  .data
            == content;
        if (!same && ::ftruncate(fd.get(), 0) == 0)
            (void)BrivonPrivate::writeAll(fd.get(), content.constData(), content.size());
        // The mode goes to the file just opened, never to whatever a name leads to.
        if (st.st_uid == ::geteuid())
            ::fchmod(fd.get(), 0644);
    }
}

// The user's own store is the user's business: made with the user's own rights,
// under a fresh name renamed into place, so nothing at the name is written through.
// A link, a hard link or another user's file found there is left as it is.
void writeUserStore(const QString &uuid)
{
    const QString directory = uuidStoreDirectory(BrivonPrivate::homePath());
    struct stat st;
    const UniqueFd directoryFd(makeUuidStoreDirectory(directory, &st));
    if (!directoryFd.isOpen())
        return;
    if (::fstatat(directoryFd.get(), s_uuidFileName, &st, AT_SYMLINK_NOFOLLOW) == 0
            ? !isTrustedFile(st)
            : errno != ENOENT)
        return;
    // Already so: nothing to replace.
    if (readAt(directoryFd.get(), s_uuidFileName, Owners::ThisUser, kUuidStoreBytes).data
        == uuid.toUtf8())
        return;
    BrivonPrivate::replaceFileAt(
        directoryFd.get(), s_uuidFileName, QByteArray(s_uuidFileName) + '.', uuid.toUtf8(), 0644);
}

} // namespace

QString ComputerInfo::makeMachineBrivonEnvUuid()
{
    return QUuid::createUuid().toString(QUuid::WithBraces);
}

QString ComputerInfo::getMachineBrivonEnvUuid()
{
    const std::unique_ptr<QSettings> settings(BrivonPrivate::SettingsFile::openForReading());
    QString uuid = settings->value(BrivonPrivate::kMachineUuidKey).toString();
    if (!isUuidForm(uuid))
        uuid = readUuidStore(uuidStoreDirectory(BrivonPrivate::kInstallPrefix));
    if (uuid.isEmpty())
        uuid = readUuidStore(uuidStoreDirectory(BrivonPrivate::homePath()));
    return uuid;
}

void ComputerInfo::setMachineBrivonEnvUuid(QString uuid)
{
    const QString key = BrivonPrivate::kMachineUuidKey;
    const int slash = key.indexOf(QLatin1Char('/'));
    BrivonPrivate::SettingsFile::setValue(key.left(slash), key.mid(slash + 1), uuid);
    if (!isUuidForm(uuid))
        return;
    writeSystemStore(uuid);
    writeUserStore(uuid);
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
