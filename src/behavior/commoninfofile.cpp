#include "UserBehaviorManager.h"

#include "parse/commoninfoline.h"
#include "recorderstate_p.h"
#include "storewriter_p.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTextStream>

namespace {

const char g_commonInfoName[] = "CommonInfo";
// Serialises the read-modify-write of the common-info file within the process.
QMutex g_commonInfoMutex;

// The file's lines, read as the line-list FileUtils::readAllText reads them (the
// locale's codec). A link or a foreign file planted in the store is not read through.
// While the recorder does not record, the lines are kept in memory instead.
bool readLines(const UserBehaviorInterface *recorder, const QString &storeDir, QStringList *lines)
{
    QByteArray bytes;
    const std::shared_ptr<RecorderState> state = BrivonRecorder::stateOf(recorder);
    if (state && !state->recording)
        bytes = state->commonInfoText.toUtf8();
    else if (!BrivonStore::readStoreFile(storeDir, g_commonInfoName, &bytes))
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
    writeCommonInfoFile(QString::fromLatin1(BrivonStore::initialCommonInfo()));
}

QString UserBehaviorInterface::getCommonInfo(const QString &key)
{
    QMutexLocker locker(&g_commonInfoMutex);
    QStringList lines;
    if (!readLines(this, QFileInfo(getCommonInfoFileName()).absolutePath(), &lines))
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
    QStringList lines;
    readLines(this, QFileInfo(getCommonInfoFileName()).absolutePath(), &lines);
    const QString newLine = key + QLatin1Char('=') + value;
    bool replaced = false;
    for (QString &line : lines) {
        if (BrivonParse::commonInfoKey(line) == key) {
            line = newLine;
            replaced = true;
        }
    }
    if (!replaced)
        lines.append(newLine);
    QString text;
    for (const QString &line : qAsConst(lines))
        text += line + QLatin1Char('\n');
    writeCommonInfoFile(text);
}

void UserBehaviorInterface::writeCommonInfoFile(const QString &text)
{
    // Replaced only by a complete, checked new file: on any failure the old one stays.
    // A link planted under the file's name is replaced, never followed.
    const std::shared_ptr<RecorderState> state = BrivonRecorder::stateOf(this);
    if (state && !state->recording) {
        state->commonInfoText = text;
        return;
    }
    const QString fileName = getCommonInfoFileName();
    BrivonStore::replaceStoreFile(
        QFileInfo(fileName).absolutePath(), g_commonInfoName, text.toUtf8());
}
