#include "UserBehaviorManager.h"

#include "FileUtils.h"
#include "parse/commoninfoline.h"
#include "recorderextras_p.h"
#include "storeentry_p.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <unistd.h>

namespace {

const QString g_temporaryPrefix = QStringLiteral("partial-");
// Serialises the read-modify-write of the common-info file within the process.
QMutex g_commonInfoMutex;

// The lines of the common-info file; in memory while the recorder does not record.
bool readCommonInfoLines(UserBehaviorInterface *recorder, QStringList *lines)
{
    if (BrivonRecorderExtras::Extras *extras = BrivonRecorderExtras::find(recorder)) {
        if (!extras->recording) {
            *lines = extras->commonInfoText.split(QLatin1Char('\n'));
            if (extras->commonInfoText.endsWith(QLatin1Char('\n')))
                lines->removeLast();
            return true;
        }
    }
    const QString fileName = recorder->getCommonInfoFileName();
    // A link or a foreign file planted in the store is not read through.
    return BrivonStore::isOwnFile(fileName) && FileUtils::readAllText(fileName, *lines);
}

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
    writeCommonInfoFile(QStringLiteral("userName="));
}

QString UserBehaviorInterface::getCommonInfo(const QString &key)
{
    QMutexLocker locker(&g_commonInfoMutex);
    QStringList lines;
    if (!readCommonInfoLines(this, &lines))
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
    readCommonInfoLines(this, &lines);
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
    if (BrivonRecorderExtras::Extras *extras = BrivonRecorderExtras::find(this)) {
        if (!extras->recording) {
            extras->commonInfoText = text;
            return;
        }
    }
    // Written under a temporary name and renamed into place: a link planted under
    // the file's name is replaced, never followed.
    const QString fileName = getCommonInfoFileName();
    BrivonStore::TemporaryEntry temporary(QFileInfo(fileName).absolutePath(), g_temporaryPrefix);
    if (!temporary.isOpen() || !FileUtils::writeText(temporary.fileName(), text))
        return;
    if (temporary.moveReplace(fileName))
        return;
    // An empty directory planted under the name.
    if (::rmdir(QFile::encodeName(fileName).constData()) == 0)
        temporary.moveReplace(fileName);
}
