// SPDX-License-Identifier: LGPL-2.1-or-later
#include "checkedread_p.h"
#include "fdwrite_p.h"
#include "settingsfile_p.h"
#include "uniquefd_p.h"

#include "testharness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace BrivonPrivate;

// Exercises checked file reads, the in-memory INI edit, the locked settings writer and the atomic
// replacement against real files in a temporary directory and the test home. Data functions supply
// rows; the matching test plants the state a row names, makes the call, then compares status,
// bytes, parsed settings or permission bits. Edits are judged by parsing the result with
// QSettings, so formatting may differ as long as the values agree. Rows share one temporary
// directory and a counter that keeps their names apart, while the settings directory is removed
// before each of them. The metatype declaration lets a status travel through a test table as a
// QVariant.
Q_DECLARE_METATYPE(BrivonPrivate::CheckedRead::Status)

namespace {

// Keys come back as group/key, so userId under [config] is "config/userId", and entries of
// [General] carry no prefix. Comparing two such maps ignores line order, spacing and line endings.
QMap<QString, QVariant> settingsOf(const QString &path)
{
    QSettings settings(path, QSettings::IniFormat);
    QMap<QString, QVariant> values;
    for (const QString &key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

// Gives the permission bits of the name itself, without following a link, or -1 if there is
// nothing to stat. The -1 also fails a mask test: -1 & 022 is 022, not 0, so a missing directory
// can't pass for one that others can't write to.
int modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

// The checked reads and the shared settings file's one writer, on files planted as
// another user or an unlucky machine would leave them.
class TestCheckedRead : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Raised before each use as a file or directory name, because m_dir lasts for the whole test
    // object and is not emptied between rows.
    int m_serial = 0;

private slots:
    // Qt Test calls this before each row, so a settings file, lock or FIFO left in that directory
    // by one row can't affect the next.
    void init() { QDir(BrivonTest::homeDir() + QStringLiteral("/.halvora")).removeRecursively(); }

    void read_data()
    {
        // The kind picks what read() plants at the path; "missing" has no branch there, so nothing
        // is created for it.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<CheckedRead::Status>("status");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("own file") << "file" << CheckedRead::Status::Ok << QByteArray("x=1\n");
        // QByteArray compares null and empty as equal, so the status alone tells an empty file
        // from a refused one.
        QTest::newRow("empty file") << "empty" << CheckedRead::Status::Ok << QByteArray("");
        QTest::newRow("missing") << "missing" << CheckedRead::Status::Missing << QByteArray();
        QTest::newRow("missing directory")
            << "missing-directory" << CheckedRead::Status::Missing << QByteArray();
        QTest::newRow("link") << "link" << CheckedRead::Status::Link << QByteArray();
        QTest::newRow("FIFO") << "fifo" << CheckedRead::Status::NotRegular << QByteArray();
        QTest::newRow("directory")
            << "directory" << CheckedRead::Status::NotRegular << QByteArray();
        QTest::newRow("hard link") << "hardlink" << CheckedRead::Status::ExtraLinks << QByteArray();
        QTest::newRow("another user's")
            << "foreign" << CheckedRead::Status::ForeignOwner << QByteArray();
        QTest::newRow("1 GiB sparse") << "sparse" << CheckedRead::Status::TooLarge << QByteArray();
        QTest::newRow("one byte over") << "over" << CheckedRead::Status::TooLarge << QByteArray();
        // The bound is inclusive: with a limit of 4096, a file of 4096 bytes is read whole and one
        // of 4097 is refused with no data.
        QTest::newRow("exactly the bound")
            << "bound" << CheckedRead::Status::Ok << QByteArray(4096, 'b');
    }
    void read()
    {
        QFETCH(QString, kind);
        const QString base = m_dir.filePath(QString::number(++m_serial));
        QVERIFY(QDir().mkpath(base));
        QString path = base + QStringLiteral("/file");
        const QByteArray name = QFile::encodeName(path);
        if (kind == QLatin1String("file")) {
            QVERIFY(BrivonTest::writeFile(path, "x=1\n"));
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(BrivonTest::writeFile(path, ""));
        } else if (kind == QLatin1String("missing-directory")) {
            path = base + QStringLiteral("/none/file");
        } else if (kind == QLatin1String("link")) {
            QVERIFY(BrivonTest::writeFile(base + QStringLiteral("/target"), "secret"));
            QVERIFY(QFile::link(base + QStringLiteral("/target"), path));
        } else if (kind == QLatin1String("fifo")) {
            // Nothing opens the other end, so a plain blocking open for reading would wait here
            // without end.
            QVERIFY(::mkfifo(name.constData(), 0666) == 0);
        } else if (kind == QLatin1String("directory")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("hardlink")) {
            QVERIFY(BrivonTest::writeFile(base + QStringLiteral("/target"), "secret"));
            // The path becomes a second name of the target, which gives the file a link count of
            // 2.
            QVERIFY(::link(QFile::encodeName(base + QStringLiteral("/target")).constData(),
                        name.constData())
                == 0);
        } else if (kind == QLatin1String("foreign")) {
            QVERIFY(BrivonTest::writeFile(path, "forged"));
            // Only root can give a file away, so other users skip this row. Under root the
            // reader's id is 0 and the file's is 65534, which makes the owner foreign.
            if (::geteuid() != 0 || ::chown(name.constData(), 65534, 65534) != 0)
                BRIVON_SKIP_FOR_WANT_OF(QStringLiteral("giving a file to another user needs root"));
        } else if (kind == QLatin1String("sparse")) {
            QVERIFY(BrivonTest::writeFile(path, ""));
            // Growing the file by truncate sets its size to 1073741824 bytes without writing data,
            // so the row costs almost no disk space.
            QVERIFY(::truncate(name.constData(), qint64(1) << 30) == 0);
        } else if (kind == QLatin1String("over")) {
            QVERIFY(BrivonTest::writeFile(path, QByteArray(4097, 'b')));
        } else if (kind == QLatin1String("bound")) {
            QVERIFY(BrivonTest::writeFile(path, QByteArray(4096, 'b')));
        }
        QElapsedTimer timer;
        timer.start();
        const CheckedRead::Result r = CheckedRead::read(path, CheckedRead::Owners::ThisUser, 4096);
        QTEST(r.status, "status");
        QTEST(r.data, "data");
        // Checking without reading must reach the same verdict as the read for each kind of file.
        QCOMPARE(CheckedRead::check(path, CheckedRead::Owners::ThisUser, 4096), r.status);
        // Covers both calls, and catches one that waits or works through a huge file before
        // refusing it.
        QVERIFY(timer.elapsed() < 5000);
    }

    // The edit gives what QSettings itself reads: every other key unchanged and the
    // entry set, whatever the file held before.
    void withEntry_data()
    {
        QTest::addColumn<QByteArray>("ini");
        // False marks input the edit declines by returning a null array, leaving the caller with
        // no text to write.
        QTest::addColumn<bool>("edited");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("other key") << QByteArray("[config]\nuserId=42\n") << true;
        QTest::newRow("replaced") << QByteArray(
            "[config]\nMachineEnvUuid={0F8FAD5B-D9CB-469F-A165-70867728950E}\nuserId=42\n")
                                  << true;
        // The key must read back as the new value whichever of the two lines QSettings honours, so
        // changing just the one it ignores would fail.
        QTest::newRow("twice in the section")
            << QByteArray("[config]\nMachineEnvUuid=a\nuserId=42\nMachineEnvUuid=b\n") << true;
        QTest::newRow("other sections")
            << QByteArray("[General]\nx=1\n\n[config]\nBrivonInstallVersion=3.2.1\n\n[behavior]\n"
                          "Recording=off\nMaxStoreMiB=12\n")
            << true;
        QTest::newRow("no section of its own") << QByteArray("[behavior]\nRecording=off\n") << true;
        QTest::newRow("no final newline") << QByteArray("[config]\nuserId=42") << true;
        QTest::newRow("CRLF") << QByteArray(
            "[config]\r\nuserId=42\r\n[behavior]\r\nRecording=on\r\n")
                              << true;
        QTest::newRow("blanks around the key")
            << QByteArray("[config]\n  MachineEnvUuid = x\nuserId=1\n") << true;
        // The backslash before the newline carries the value of userId on to the next line, so
        // lines can't be treated one by one.
        QTest::newRow("a continued line") << QByteArray("[config]\nuserId=4\\\n2\n") << false;
        QTest::newRow("the section twice") << QByteArray(
            "[config]\nuserId=1\n[behavior]\nRecording=on\n[config]\nMachineEnvUuid=x\n")
                                           << false;
        // QSettings reads a backslash in an INI key as a slash, so a key under [General] can name
        // another group without that group's header.
        QTest::newRow("spelled in [General]")
            << QByteArray("[General]\nconfig\\\\MachineEnvUuid=x\n") << false;
        // The values need quoting or escaping in an INI file: separators, quotes, a list, a
        // leading @, a nested key and non-ASCII text. The inner scope matters, as QSettings writes
        // its pending changes when destroyed and the file is read right after.
        const QString scratch = m_dir.filePath(QStringLiteral("written-by-qsettings.ini"));
        {
            QSettings settings(scratch, QSettings::IniFormat);
            settings.setValue(QStringLiteral("config/userId"), QStringLiteral("a, b; \"c\" = d"));
            settings.setValue(QStringLiteral("config/list"), QStringList { "x", "y" });
            settings.setValue(QStringLiteral("config/at"), QStringLiteral("@String"));
            settings.setValue(QStringLiteral("config/sub/key"), QStringLiteral("\u00e9\u4e2d"));
            settings.setValue(QStringLiteral("behavior/Recording"), QStringLiteral("off"));
            settings.setValue(QStringLiteral("top"), 7);
        }
        QTest::newRow("written by QSettings") << BrivonTest::readFile(scratch) << true;
    }
    void withEntry()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, edited);
        const QByteArray value("{7C9E6679-7425-40DE-944B-E07FC1F90AE7}");
        const QByteArray result = SettingsFile::withEntry(ini, "config", "MachineEnvUuid", value);
        // Tests for null, not empty: empty input is still editable and must give a result.
        QCOMPARE(!result.isNull(), edited);
        if (!edited)
            return;
        const QString before = m_dir.filePath(QString::number(++m_serial) + QStringLiteral(".ini"));
        const QString after = m_dir.filePath(QString::number(++m_serial) + QStringLiteral(".ini"));
        QVERIFY(BrivonTest::writeFile(before, ini));
        QVERIFY(BrivonTest::writeFile(after, result));
        // What QSettings reads from the untouched input, with the one entry put in or overwritten,
        // is the whole expectation. For "[config]\nuserId=42\n" that is two keys: userId still 42,
        // and MachineEnvUuid with the new value.
        QMap<QString, QVariant> expected = settingsOf(before);
        expected.insert(QStringLiteral("config/MachineEnvUuid"), QString::fromLatin1(value));
        QCOMPARE(settingsOf(after), expected);
        // Once set, setting it again changes nothing.
        QCOMPARE(SettingsFile::withEntry(result, "config", "MachineEnvUuid", value), result);
    }

    // The writer under the shared lock: it waits a little for a live holder, then gives
    // up without touching the file; a lock left by a dead process is taken over.
    void lockHeldByAnotherWriter()
    {
        const QString file = BrivonTest::settingsFileOf();
        QVERIFY(BrivonTest::writeFile(file, "[config]\nuserId=42\n"));
        // The writer has to lock this same name, the settings path plus ".lock", or the two would
        // not exclude each other. This process holds it and is alive, so the lock can't count as
        // stale.
        QLockFile lock(file + QStringLiteral(".lock"));
        QVERIFY(lock.tryLock(0));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!SettingsFile::setValue(QStringLiteral("config"), QStringLiteral("MachineEnvUuid"),
            QStringLiteral("{7C9E6679-7425-40DE-944B-E07FC1F90AE7}")));
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(BrivonTest::readFile(file), QByteArray("[config]\nuserId=42\n"));
        lock.unlock();
        QVERIFY(SettingsFile::setValue(QStringLiteral("config"), QStringLiteral("MachineEnvUuid"),
            QStringLiteral("{7C9E6679-7425-40DE-944B-E07FC1F90AE7}")));
        QCOMPARE(settingsOf(file).value(QStringLiteral("config/MachineEnvUuid")).toString(),
            QStringLiteral("{7C9E6679-7425-40DE-944B-E07FC1F90AE7}"));
        // A finished write also removes its lock file.
        QVERIFY(!QFileInfo::exists(file + QStringLiteral(".lock")));
    }

    void staleLockTakenOver()
    {
        const QString file = BrivonTest::settingsFileOf();
        QVERIFY(BrivonTest::writeFile(file, "[config]\nuserId=42\n"));
        // A process that has ended, on this host: its lock is stale.
        QProcess gone;
        gone.start(QStringLiteral("true"), QStringList());
        QVERIFY(gone.waitForFinished());
        const qint64 pid = gone.processId();
        // Lays out a lock file by hand as QLockFile reads it: process id, application name, host
        // name. The host has to be this machine, since a process id can only be looked up locally.
        QVERIFY(BrivonTest::writeFile(file + QStringLiteral(".lock"),
            QByteArray::number(pid > 0 ? pid : 999999) + "\ntrue\n"
                + QSysInfo::machineHostName().toUtf8() + "\n"));
        QVERIFY(SettingsFile::setValue(QStringLiteral("config"), QStringLiteral("MachineEnvUuid"),
            QStringLiteral("{7C9E6679-7425-40DE-944B-E07FC1F90AE7}")));
        // The entry that was there before must survive the takeover as well.
        QCOMPARE(settingsOf(file).value(QStringLiteral("config/userId")).toString(),
            QStringLiteral("42"));
    }

    // The file keeps its owner's restrictions and never becomes writable by others,
    // also under umask 000.
    void modes_data()
    {
        QTest::addColumn<int>("before"); // -1: no file yet
        QTest::addColumn<int>("after");
        QTest::newRow("new") << -1 << 0644;
        QTest::newRow("private") << 0600 << 0600;
        // Write permission for group and others is dropped and the rest stays: 0666 without 022 is
        // 0644, while 0600 has nothing to lose.
        QTest::newRow("world-writable") << 0666 << 0644;
    }
    void modes()
    {
        QFETCH(int, before);
        const QString file = BrivonTest::settingsFileOf();
        if (before >= 0) {
            QVERIFY(BrivonTest::writeFile(file, "[config]\nuserId=42\n"));
            // An explicit chmod gives the exact starting mode, whatever umask applied when the
            // file was created.
            QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(before)) == 0);
        }
        // With no umask to hide behind, the resulting mode comes from the writer alone. The umask
        // belongs to the whole process and a failing QVERIFY returns at once, so the old one is
        // put back before the result is checked.
        const mode_t old = ::umask(0);
        const bool set
            = SettingsFile::setValue(QStringLiteral("config"), QStringLiteral("MachineEnvUuid"),
                QStringLiteral("{7C9E6679-7425-40DE-944B-E07FC1F90AE7}"));
        ::umask(old);
        QVERIFY(set);
        QTEST(modeOf(file), "after");
        QCOMPARE(modeOf(BrivonTest::homeDir() + QStringLiteral("/.halvora")) & 022, 0);
    }

    // The one replacement the settings file and the home's UUID store share: the
    // name gets a new file of exactly the bytes and the mode asked for (whatever the
    // umask), the old file is never written through (another name for it keeps its
    // bytes), and no temporary stays behind, also when the rename fails.
    void replaceFileAt_data()
    {
        QTest::addColumn<bool>("blocked"); // a non-empty directory holds the name
        QTest::addColumn<int>("mode");
        QTest::newRow("replaced, shared") << false << 0644;
        QTest::newRow("replaced, private") << false << 0600;
        QTest::newRow("rename refused") << true << 0644;
    }
    void replaceFileAt()
    {
        QFETCH(bool, blocked);
        QFETCH(int, mode);
        const QString dir = m_dir.filePath(QStringLiteral("replace%1").arg(++m_serial));
        QVERIFY(QDir().mkpath(dir));
        const QString target = dir + QStringLiteral("/target");
        const QString other = dir + QStringLiteral("/other-name");
        if (blocked) {
            // A plain file can't be renamed over a directory, so the replacement gets as far as
            // its last step and fails there.
            QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
        } else {
            QVERIFY(BrivonTest::writeFile(target, "old bytes"));
            // The second name keeps the old file reachable after the swap, so its bytes can be
            // checked.
            QVERIFY(
                ::link(QFile::encodeName(target).constData(), QFile::encodeName(other).constData())
                == 0);
        }
        const UniqueFd dirFd(::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY));
        QVERIFY(dirFd.isOpen());
        const mode_t old = ::umask(0);
        errno = 0;
        const bool replaced = BrivonPrivate::replaceFileAt(
            dirFd.get(), "target", QByteArrayLiteral(".target."), "new bytes", mode_t(mode));
        // Saved at once, because the directory listing and other later calls may overwrite errno.
        const int error = errno;
        ::umask(old);
        // Hidden entries have to be listed: the temporary's prefix begins with a dot, and a
        // leftover would otherwise go unseen.
        QStringList left
            = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.sort();
        if (blocked) {
            QVERIFY(!replaced);
            // The reason for the refused rename must reach the caller, not be lost while the
            // temporary is cleaned up; which of these codes comes depends on the system.
            QVERIFY2(error == EISDIR || error == ENOTEMPTY || error == EEXIST,
                qPrintable(QString::number(error)));
            QCOMPARE(left, QStringList { QStringLiteral("target") });
            QVERIFY(QFileInfo(target + QStringLiteral("/inside")).isDir());
            return;
        }
        QVERIFY(replaced);
        QCOMPARE(left, (QStringList { QStringLiteral("other-name"), QStringLiteral("target") }));
        const CheckedRead::Result now
            = CheckedRead::read(target, CheckedRead::Owners::ThisUser, 1024);
        // Ok also proves that the target is a new file: written in place, it would still share its
        // two links with other-name and read as ExtraLinks.
        QCOMPARE(now.status, CheckedRead::Status::Ok);
        QCOMPARE(now.data, QByteArray("new bytes"));
        QCOMPARE(modeOf(target), mode);
        QCOMPARE(CheckedRead::read(other, CheckedRead::Owners::ThisUser, 1024).data,
            QByteArray("old bytes"));
    }

    // A settings file that is not one to read (a FIFO) reads as empty at once and is
    // not replaced.
    void fifoReadsAsEmpty()
    {
        const QString file = BrivonTest::settingsFileOf();
        // The directory was removed before this test, and mkfifo does not create parents.
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0644) == 0);
        // The caller owns the returned settings object.
        const std::unique_ptr<QSettings> settings(SettingsFile::openForReading());
        QCOMPARE(settings->allKeys(), QStringList());
        QVERIFY(!SettingsFile::setValue(QStringLiteral("config"), QStringLiteral("MachineEnvUuid"),
            QStringLiteral("{7C9E6679-7425-40DE-944B-E07FC1F90AE7}")));
        struct stat st;
        // Looks at the name itself to show that the FIFO is still there, not a regular file put in
        // its place.
        QVERIFY(::lstat(QFile::encodeName(file).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    }
};

BRIVON_TEST_MAIN(TestCheckedRead)
#include "tst_checkedread.moc"
