// SPDX-License-Identifier: LGPL-2.1-or-later
#include "UserBehaviorManager.h"

#include "FileUtils.h"
#include "constants_p.h"
#include "parse/commoninfoline.h"
#include "storeentry_p.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <unistd.h>

namespace {

// Serialises the read-modify-write of the common-info file within the process.
QMutex g_commonInfoMutex;

} // namespace

QString UserBehaviorInterface::getCommonInfoFileName()
{
    QString storeDir;
    {
        QMutexLocker locker(&m_queueMutex);
        storeDir = m_storeDataDir;
    }
    return QDir(storeDir).absoluteFilePath(QStringLiteral("CommonInfo"));
}

void UserBehaviorInterface::touchCommonInfoFile()
{
    QMutexLocker locker(&g_commonInfoMutex);
    writeCommonInfoFile(QByteArrayLiteral("userName="));
}

QString UserBehaviorInterface::getCommonInfo(const QString &key)
{
    QMutexLocker locker(&g_commonInfoMutex);
    const QString fileName = getCommonInfoFileName();
    // A link or a foreign file planted in the store is not read through.
    QStringList lines;
    if (!BrivonStore::isOwnFile(fileName) || !FileUtils::readAllText(fileName, lines))
        return QString();
    for (const QString &line : qAsConst(lines)) {
        if (BrivonParse::commonInfoKey(line) == key)
            return BrivonParse::commonInfoValue(line);
    }
    return QString();
}

void UserBehaviorInterface::setCommonInfo(const QString &key, const QString &value)
{
    QMutexLocker locker(&g_commonInfoMutex);
    const QString fileName = getCommonInfoFileName();
    // Read as bytes: a line that is not UTF-8 goes back into the file unchanged.
    QByteArray content;
    if (BrivonStore::isOwnFile(fileName))
        content = FileUtils::readLocalFile(fileName);
    writeCommonInfoFile(BrivonParse::commonInfoWithValue(content, key, value));
}

void UserBehaviorInterface::writeCommonInfoFile(const QByteArray &content)
{
    // Written under a temporary name and renamed into place: a link planted under
    // the file's name is replaced, never followed.
    const QString fileName = getCommonInfoFileName();
    BrivonStore::TemporaryEntry temporary(
        QFileInfo(fileName).absolutePath(), BrivonPrivate::kStoreTemporaryPrefix);
    if (!temporary.isOpen() || !FileUtils::writeData(temporary.fileName(), content))
        return;
    // The file is shared by the hosts of every user, as the library's text files are.
    FileUtils::chmodToFile(temporary.fileName(), 0666);
    if (temporary.moveReplace(fileName))
        return;
    // An empty directory planted under the name.
    if (::rmdir(QFile::encodeName(fileName).constData()) == 0)
        temporary.moveReplace(fileName);
}
