// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"
#include "toolboxtestutil.h"

#include "TemporaryDirEx.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {

using BrivonTest::entryModeOf;
using BrivonTest::kScratchPrefix;
using BrivonTest::scratchEntries;

QString dateText(int daysFromToday)
{
    // The two-digit year comes first and each part is zero-padded, so the text is always eight
    // characters. A negative count goes back: -1 gives yesterday's date and -365 one from about a
    // year ago.
    return QDate::currentDate().addDays(daysFromToday).toString(QStringLiteral("yy-MM-dd"));
}

// Sets the modification time of the entry itself (a link is not followed).
void setAge(const QString &path, qint64 secondsAgo)
{
    // touch reads "@" plus a number as seconds since the epoch, so no time zone enters. An age of
    // 7200 gives the moment two hours before now.
    const qint64 when = QDateTime::currentSecsSinceEpoch() - secondsAgo;
    int rc = -1;
    BrivonTest::runChild(QStringLiteral("touch"),
        { QStringLiteral("-h"), QStringLiteral("-d"), QStringLiteral("@%1").arg(when), path }, &rc);
    // A mismatch is recorded as a failure but leaves only this helper; the calling test runs on.
    QCOMPARE(rc, 0);
}

} // namespace

// The tests prepare entries in the home directory first and construct a TemporaryDirEx afterwards,
// because construction is expected both to make a new directory and to clear old ones. Destruction
// is observed by closing an inner scope and then looking at the disk.
class TestTemporaryDirEx : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // Runs after each test function and each data row, also a failed one, so entries left by
        // one row cannot influence the next.
        for (const QString &name : scratchEntries(QDir::homePath())) {
            const QString path = QDir::home().absoluteFilePath(name);
            // The link test has to come first, because isDir() follows links. A link to a
            // directory would otherwise reach removeRecursively(), which would empty the directory
            // it points to.
            if (QFileInfo(path).isSymLink() || !QFileInfo(path).isDir())
                QFile::remove(path);
            else
                QDir(path).removeRecursively();
        }
    }

    void madeInHomeWithDateAndOwnerOnlyMode()
    {
        TemporaryDirEx dir;
        QVERIFY(dir.isValid());
        const QFileInfo info(dir.path());
        QVERIFY(info.isDir());
        QCOMPARE(info.absolutePath(), QDir::homePath());
        // The date is followed directly by six random letters and digits.
        const QRegularExpression form(QStringLiteral("^\\.temp-vesk\\.zq-%1[A-Za-z0-9]{6}$")
                                          .arg(QRegularExpression::escape(dateText(0))));
        QVERIFY2(form.match(info.fileName()).hasMatch(), qPrintable(info.fileName()));
        QCOMPARE(entryModeOf(dir.path()), 0700);
        // filePath() only joins the names; no such file has to exist.
        QCOMPARE(dir.filePath(QStringLiteral("x.sh")), dir.path() + QStringLiteral("/x.sh"));
    }

    void twoObjectsAtOnceKeepTheirDirectories()
    {
        TemporaryDirEx first;
        // The file makes the first directory non-empty, so the later check shows that its contents
        // survive the second construction, not merely its name.
        QVERIFY(BrivonTest::writeFile(first.filePath(QStringLiteral("in-use")), "1"));
        TemporaryDirEx second;
        QVERIFY(first.isValid() && second.isValid());
        QVERIFY(first.path() != second.path());
        QVERIFY(QFileInfo::exists(first.filePath(QStringLiteral("in-use"))));
        QVERIFY(QFileInfo(second.path()).isDir());
    }

    void leftOversOfEarlierDays_data()
    {
        // The rows pin down when an entry goes: it must be a directory, carry the exact prefix,
        // bear an earlier date and have been idle long enough. Idle times of 3540 seconds (kept)
        // and 7200 seconds (removed) enclose the limit.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isDirectory");
        QTest::addColumn<qint64>("secondsIdle");
        QTest::addColumn<bool>("removed");

        const QString yesterday = kScratchPrefix + dateText(-1) + QStringLiteral("aB3dE9");
        const QString lastYear = kScratchPrefix + dateText(-365) + QStringLiteral("Zz0000");
        QTest::newRow("yesterday, idle two hours") << yesterday << true << qint64(7200) << true;
        QTest::newRow("last year, idle a day") << lastYear << true << qint64(86400) << true;
        // Made just before midnight and possibly still in use.
        QTest::newRow("yesterday, touched a minute ago")
            << yesterday << true << qint64(60) << false;
        QTest::newRow("yesterday, idle 59 minutes") << yesterday << true << qint64(3540) << false;
        // Today's date alone keeps the directory, however long it has been idle.
        QTest::newRow("today, idle a day")
            << kScratchPrefix + dateText(0) + QStringLiteral("qwerty") << true << qint64(86400)
            << false;
        QTest::newRow("another prefix")
            << QStringLiteral(".temp-vesk.zz-") + dateText(-1) + QStringLiteral("abcdef") << true
            << qint64(86400) << false;
        QTest::newRow("prefix in other case")
            << QStringLiteral(".TEMP-VESK.ZQ-") + dateText(-1) + QStringLiteral("abcdef") << true
            << qint64(86400) << false;
        QTest::newRow("prefix without the dot")
            << QStringLiteral("temp-vesk.zq-") + dateText(-1) + QStringLiteral("abcdef") << true
            << qint64(86400) << false;
        QTest::newRow("plain file with the prefix") << yesterday << false << qint64(86400) << false;
    }

    void leftOversOfEarlierDays()
    {
        QFETCH(QString, name);
        QFETCH(bool, isDirectory);
        QFETCH(qint64, secondsIdle);
        QFETCH(bool, removed);

        const QString path = QDir::home().absoluteFilePath(name);
        if (isDirectory) {
            QVERIFY(BrivonTest::writeFile(path + QStringLiteral("/script.sh"), "#!/bin/sh\n"));
            QVERIFY(BrivonTest::writeFile(path + QStringLiteral("/sub/data"), "x"));
        } else {
            QVERIFY(BrivonTest::writeFile(path, "x"));
        }
        // The age is set last, since creating entries inside a directory renews its modification
        // time and would make it look recently used.
        setAge(path, secondsIdle);

        TemporaryDirEx dir;
        QVERIFY(dir.isValid());
        QCOMPARE(!QFileInfo::exists(path), removed);
        // A kept directory must also be whole. The deepest file shows that no removal was begun
        // and then given up.
        if (!removed && isDirectory)
            QVERIFY(QFileInfo::exists(path + QStringLiteral("/sub/data")));
    }

    void plantedLinkIsRemovedAsLink()
    {
        // The target lies beside the home directory, so it can be harmed only by something that
        // follows the link.
        const QString target
            = QDir::cleanPath(BrivonTest::homeDir() + QStringLiteral("/../outside-target"));
        QVERIFY(BrivonTest::writeFile(target + QStringLiteral("/keep-me"), "precious"));
        const QString link = QDir::home().absoluteFilePath(
            kScratchPrefix + dateText(-2) + QStringLiteral("lnk123"));
        QVERIFY(QFile::link(target, link));
        // With an age of one day, recent use cannot be the reason for keeping the link.
        setAge(link, 86400);

        {
            TemporaryDirEx dir;
            QVERIFY(dir.isValid());
        }
        // Both checks are needed: exists() follows links and is also false for a link whose target
        // has gone.
        QVERIFY(!QFileInfo(link).isSymLink());
        QVERIFY(!QFileInfo::exists(link));
        QVERIFY(QFileInfo(target).isDir());
        QCOMPARE(BrivonTest::readFile(target + QStringLiteral("/keep-me")), QByteArray("precious"));
    }

    void goneAfterDestructionWithFilesInside()
    {
        QString path;
        {
            TemporaryDirEx dir;
            QVERIFY(dir.isValid());
            path = dir.path();
            QVERIFY(
                BrivonTest::writeFile(dir.filePath(QStringLiteral("tempCommandScript-1.sh")), "x"));
            // Deleting by a listing that skips dot names would miss this file and leave the
            // directory non-empty.
            QVERIFY(BrivonTest::writeFile(dir.filePath(QStringLiteral(".hidden")), "y"));
            QVERIFY(BrivonTest::writeFile(dir.filePath(QStringLiteral("a/b/c")), "z"));
        }
        // With an empty path the next check would pass without proving anything.
        QVERIFY(!path.isEmpty());
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(scratchEntries(QDir::homePath()).isEmpty());
    }

    void unusableHomeGivesInvalidObject()
    {
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(BrivonTest::homeDir() + QStringLiteral("/missing/home")));
        {
            // The inner scope ends before HOME is restored, so the destructor of the invalid
            // object also runs with the unusable home.
            TemporaryDirEx dir;
            QVERIFY(!dir.isValid());
            QVERIFY(dir.path().isEmpty());
            QVERIFY(dir.filePath(QStringLiteral("x.sh")).isEmpty());
        }
        qputenv("HOME", savedHome);
        // The missing parent directory must not have been created on the way.
        QVERIFY(!QFileInfo::exists(BrivonTest::homeDir() + QStringLiteral("/missing")));
    }
};

BRIVON_TEST_MAIN(TestTemporaryDirEx)
#include "tst_temporarydirex.moc"
