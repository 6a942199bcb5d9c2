// SPDX-License-Identifier: LGPL-2.1-or-later
#include "UserBehaviorManager.h"

#include "parse/commoninfoline_p.h"
#include "recorderstate_p.h"
#include "storestaging_p.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTextStream>

using BrivonPrivate::RecorderState;

namespace {

const char g_commonInfoName[] = "CommonInfo";
// Serialises the read-modify-write of the common-info file within the process.
QMutex g_commonInfoMutex;

// The store the recorder's common-info file lies in.
QString commonInfoStore(UserBehaviorInterface *recorder)
{
    return QFileInfo(recorder->getCommonInfoFileName()).absolutePath();
}

// The file's bytes. A link or a foreign file planted in the store is not read
// through. A file of this user's that another name also reaches, or that grew a
// sparse tail, keeps its keys: they are taken into a fresh file of one link. While
// the recorder does not record, the content is kept in memory instead.
bool readBytes(UserBehaviorInterface *recorder, QByteArray *bytes)
{
    const std::shared_ptr<RecorderState> state = BrivonPrivate::stateOf(recorder);
    if (state && !state->recording) {
        *bytes = state->commonInfoBytes;
        return true;
    }
    const QString store = commonInfoStore(recorder);
    bool replace = false;
    if (!BrivonPrivate::readStoreFile(store, g_commonInfoName, bytes, &replace))
        return false;
    if (replace)
        BrivonPrivate::replaceStoreFile(store, g_commonInfoName, *bytes);
    return true;
}

// The file's lines, read as the line-list FileUtils::readAllText reads them (the
// locale's codec).
bool readLines(UserBehaviorInterface *recorder, QStringList *lines)
{
    QByteArray bytes;
    if (!readBytes(recorder, &bytes))
        return false;
    QTextStream in(&bytes, QIODevice::ReadOnly);
    QString line;
    while (in.readLineInto(&line))
        lines->append(line);
    return true;
}

} // namespace

QString UserBehaviorInterface::getCommonInfoFileName()
{
    QString storeDir;
    {
        QMutexLocker locker(&m_queueMutex);
        storeDir = m_storeDataDir;
    }
    return QDir(storeDir).absoluteFilePath(QString::fromLatin1(g_commonInfoName));
}

void UserBehaviorInterface::touchCommonInfoFile()
{
    QMutexLocker locker(&g_commonInfoMutex);
    const std::shared_ptr<RecorderState> state = BrivonPrivate::stateOf(this);
    if (state && !state->recording) {
        state->commonInfoBytes = BrivonPrivate::initialCommonInfo();
        return;
    }
    // On the host's thread at every recorder creation: replaced atomically, but
    // without waiting for the disk (a crash may bring back the previous content,
    // which the reset would have dropped anyway).
    BrivonPrivate::replaceStoreFile(
        commonInfoStore(this), g_commonInfoName, BrivonPrivate::initialCommonInfo(), false);
}

QString UserBehaviorInterface::getCommonInfo(const QString &key)
{
    QMutexLocker locker(&g_commonInfoMutex);
    QStringList lines;
    if (!readLines(this, &lines))
        return QString();
    for (const QString &line : qAsConst(lines)) {
        if (BrivonPrivate::commonInfoKey(line) == key)
            return BrivonPrivate::commonInfoValue(line);
    }
    return QString();
}

void UserBehaviorInterface::setCommonInfo(const QString &key, const QString &value)
{
    QMutexLocker locker(&g_commonInfoMutex);
    // Read as bytes: a line that is not UTF-8 goes back into the file unchanged.
    QByteArray content;
    readBytes(this, &content);
    writeCommonInfoFile(BrivonPrivate::commonInfoWithValue(content, key, value));
}

void UserBehaviorInterface::writeCommonInfoFile(const QByteArray &content)
{
    // Replaced only by a complete, checked new file: on any failure the old one stays.
    // A link planted under the file's name is replaced, never followed.
    const std::shared_ptr<RecorderState> state = BrivonPrivate::stateOf(this);
    if (state && !state->recording) {
        state->commonInfoBytes = content;
        return;
    }
    BrivonPrivate::replaceStoreFile(commonInfoStore(this), g_commonInfoName, content);
}
