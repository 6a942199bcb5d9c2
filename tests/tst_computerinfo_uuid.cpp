// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"

#include "probeclient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

// The three machine-UUID stores and the privileged runner, on made-up machines: a
// fresh home per case, the system store and the runner stand-in put under /opt in
// the child's private namespace.
class TestComputerInfoUuid : public QObject
{
    Q_OBJECT

    QTemporaryDir m_files;
    // Raised by each machine() call and used as the name of that machine's directory, so cases
    // never share files. The current value names the latest machine, which
    // userStoreIsNeverFollowed relies on to find its base directory.
    int m_serial = 0;

    static const QString &systemStore()
    {
        static const QString path = QStringLiteral("/opt/brivon/.brivon/.uuid_config");
        return path;
    }
    static const QString &hoistrun()
    {
        static const QString path = QStringLiteral("/opt/brivon/usr/bin/hoistrun");
        return path;
    }

    // What a test needs to start the probe on one made-up machine and to inspect it afterwards:
    // home and log are paths on the real file system, ns holds the arguments that shape the
    // namespace, and env holds the variables for the child.
    struct Machine
    {
        QString home;
        QString log;
        QStringList ns;
        QStringList env;
    };

    // A null store content means the store is absent.
    Machine machine(const QByteArray &settings, const QByteArray &system, const QByteArray &user,
        bool withRunner = true, const QString &homeName = QStringLiteral("home"))
    {
        Machine m;
        const QString base = m_files.filePath(QString::number(++m_serial));
        m.home = base + QLatin1Char('/') + homeName;
        m.log = base + QStringLiteral("/front-end.log");
        QDir().mkpath(m.home);
        // The test is for null, not for empty: QByteArray() leaves the file out, while
        // QByteArray("") creates an empty one. The "empty stores count as missing" row depends on
        // this difference.
        if (!settings.isNull())
            BrivonTest::writeFile(m.home + QStringLiteral("/.halvora/tolvane.cfg"), settings);
        if (!user.isNull())
            BrivonTest::writeFile(m.home + QStringLiteral("/.brivon/.uuid_config"), user);
        // This machine's own stores stay out of sight: a system store of the test's own
        // takes the place of the machine's one, which vanishes otherwise. (A hidden
        // directory cannot also receive a file.)
        if (system.isNull() && QFileInfo::exists(QStringLiteral("/opt/brivon/.brivon")))
            m.ns << QStringLiteral("--hide") << QStringLiteral("/opt/brivon/.brivon");
        // A runner or front end installed on the host is hidden, so a test cannot start the real
        // one. What the child finds is then only what the test puts there, which lets frontEnd()
        // choose the set itself.
        if (QFileInfo::exists(hoistrun()))
            m.ns << QStringLiteral("--hide") << hoistrun();
        for (const QString &frontEnd :
            { QStringLiteral("/usr/bin/pkexec"), QStringLiteral("/usr/bin/kdesudo") }) {
            if (QFileInfo::exists(frontEnd))
                m.ns << QStringLiteral("--hide") << frontEnd;
        }
        // The content is first written to an ordinary file under the case's directory and then put
        // at the system path for the child alone. Tests therefore read that store through the
        // probe's "file:" operation, not directly from this process.
        if (!system.isNull()) {
            const QString file = base + QStringLiteral("/system-store");
            BrivonTest::writeFile(file, system);
            m.ns << QStringLiteral("--put") << systemStore() << file;
        }
        if (withRunner)
            m.ns << QStringLiteral("--put") << hoistrun() << ProbeClient::hoistrunStandIn();
        // The + binds more tightly than <<, so this appends two complete entries, one for HOME and
        // one for the log path.
        m.env << QStringLiteral("HOME=") + m.home << QStringLiteral("BRIVON_HOISTRUN_LOG=") + m.log;
        return m;
    }

    // Builds the exact log text for one call. For /usr/bin/pkexec and the command "touch x" it is
    // "program=/usr/bin/pkexec", "argc=1" and "arg=touch x", each ending in a newline. Several
    // calls are expected as the plain concatenation of such records, so their order matters as
    // well.
    static QByteArray frontEndCall(const QString &program, const QString &commandLine)
    {
        return "program=" + program.toUtf8() + "\nargc=1\narg=" + commandLine.toUtf8() + "\n";
    }

    // The machine's home, log and the test's files opened to the second account, and
    // the wrapper that runs the probe as it.
    QStringList asNobody(const Machine &m)
    {
        const QString base = m_files.filePath(QString::number(m_serial));
        ::chmod(QFile::encodeName(m_files.path()).constData(), 0755);
        ::chmod(QFile::encodeName(base).constData(), 0755);
        QProcess::execute(QStringLiteral("chown"),
            { QStringLiteral("-R"), QStringLiteral("65534:65534"), m.home });
        return { QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
            QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups") };
    }

    static QString systemStoreCommand(const QString &uuid)
    {
        return QStringLiteral("umask 022 && printf %s %1 >%2").arg(uuid, systemStore());
    }

    static int modeOf(const QString &path)
    {
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return -1;
        return int(st.st_mode & 07777);
    }

    // Reads the settings file from this process, after the child has ended, to check what really
    // reached the disk. A missing file or key gives an empty string, which also compares equal to
    // QString().
    static QString settingsValue(const QString &home)
    {
        return QSettings(home + QStringLiteral("/.halvora/tolvane.cfg"), QSettings::IniFormat)
            .value(QStringLiteral("config/MachineEnvUuid"))
            .toString();
    }

    // Checks the shape only: braces around groups of 8, 4, 4, 4 and 12 upper-case hexadecimal
    // digits. A UUID made of decimal digits alone passes too, so a test that must rule out a
    // particular value has to compare it as well.
    static bool isUpperUuid(const QString &s)
    {
        return QRegularExpression(
            QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"))
            .match(s)
            .hasMatch();
    }

private Q_SLOTS:
    void initialise_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QString>("expected"); // "<new>": a freshly made one
        QTest::addColumn<bool>("systemCreated"); // the runner was asked to create the system store

        const QByteArray none;
        QTest::newRow("lower case in the settings: upper case everywhere")
            << QByteArray("[config]\nMachineEnvUuid={0f8fad5b-d9cb-469f-a165-70867728950e}\n")
            << none << none << "{0F8FAD5B-D9CB-469F-A165-70867728950E}" << true;
        QTest::newRow("system store only: copied to the settings and the user store")
            << none << QByteArray("{7C9E6679-7425-40DE-944B-E07FC1F90AE7}") << none
            << "{7C9E6679-7425-40DE-944B-E07FC1F90AE7}" << false;
        QTest::newRow("a trailing newline is not the UUID's form: a new one")
            << none << QByteArray("{7C9E6679-7425-40DE-944B-E07FC1F90AE7}\n") << none << "<new>"
            << false;
        QTest::newRow("user store only") << QByteArray("[config]\nuserId=42\n") << none
                                         << QByteArray("{a8098c1a-f86e-11da-bd1a-00112444be1e}")
                                         << "{A8098C1A-F86E-11DA-BD1A-00112444BE1E}" << true;
        QTest::newRow("settings before system before user")
            << QByteArray("[config]\nMachineEnvUuid={11111111-1111-4111-8111-111111111111}\n")
            << QByteArray("{22222222-2222-4222-8222-222222222222}")
            << QByteArray("{33333333-3333-4333-8333-333333333333}")
            << "{11111111-1111-4111-8111-111111111111}" << false;
        QTest::newRow("a malformed settings value gives way to the system store")
            << QByteArray("[config]\nMachineEnvUuid={11111111-1111-4111-8111-11111111111}\n")
            << QByteArray("{22222222-2222-4222-8222-222222222222}")
            << QByteArray("{33333333-3333-4333-8333-333333333333}")
            << "{22222222-2222-4222-8222-222222222222}" << false;
        QTest::newRow("fresh machine: a new one") << none << none << none << "<new>" << true;
        QTest::newRow("empty stores count as missing")
            << QByteArray("[config]\nMachineEnvUuid=\n") << QByteArray("") << QByteArray("")
            << "<new>" << false;
    }
    void initialise()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, system);
        QFETCH(QByteArray, user);
        QFETCH(QString, expected);
        QFETCH(bool, systemCreated);
        const Machine m = machine(settings, system, user);
        const ProbeClient::Result r = ProbeClient::runInNamespace(
            m.ns, { QStringLiteral("initUuid"), QStringLiteral("file:") + systemStore() }, m.env);
        PROBE_REQUIRE(r);
        const QString uuid = r.text(0);
        if (expected == QLatin1String("<new>"))
            QVERIFY2(isUpperUuid(uuid), qPrintable(uuid));
        else
            QCOMPARE(uuid, expected);
        QCOMPARE(settingsValue(m.home), uuid);
        QCOMPARE(r.text(1), uuid);
        QCOMPARE(QString::fromUtf8(
                     BrivonTest::readFile(m.home + QStringLiteral("/.brivon/.uuid_config"))),
            uuid);

        // The privileged command gets the whole command line as its single argument,
        // and only for the system store; the user's own is the user's to write.
        QCOMPARE(BrivonTest::readFile(m.log),
            systemCreated ? frontEndCall(hoistrun(), systemStoreCommand(uuid)) : QByteArray());
        QCOMPARE(modeOf(m.home + QStringLiteral("/.brivon/.uuid_config")), 0644);
        QCOMPARE(modeOf(m.home + QStringLiteral("/.brivon")), 0755);
    }

    // A root host running with a user's HOME (sudo -E) meets whatever the user put at
    // the store's name: a link or a hard link to a root-only file, or a file of theirs.
    void userStoreIsNeverFollowed_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("foreignDirectory"); // ~/.brivon belongs to another user
        QTest::newRow("link, another user's directory") << "link" << true;
        QTest::newRow("link, own directory") << "link" << false;
        // The link's target does not exist, so a write that followed the link would create it. The
        // check that no ".new" file exists catches that.
        QTest::newRow("dangling link, own directory") << "dangling" << false;
        // A hard link cannot be told from an ordinary file by looking for a symbolic link; both
        // names lead to the same inode, so writing to the store would change the victim itself.
        QTest::newRow("hard link, own directory") << "hardlink" << false;
        QTest::newRow("another user's file") << "foreign" << false;
        QTest::newRow("file in another user's directory") << "file" << true;
    }
    void userStoreIsNeverFollowed()
    {
        QFETCH(QString, entry);
        QFETCH(bool, foreignDirectory);
        // No user store is requested, so its name stays free for the entry that this test places
        // there by hand.
        const Machine m = machine(QByteArray(), QByteArray(), QByteArray());
        const QString base = m_files.filePath(QString::number(m_serial));
        const QString victim = base + QStringLiteral("/victim");
        const QByteArray secret = "{44444444-4444-4444-8444-444444444444}";
        QVERIFY(BrivonTest::writeFile(victim, secret));
        // The mode is set explicitly so that the later check has a fixed value to compare with,
        // whatever the umask. A chmod that went through the link would alter it.
        QVERIFY(::chmod(QFile::encodeName(victim).constData(), 0600) == 0);
        const QString dir = m.home + QStringLiteral("/.brivon");
        const QString store = dir + QStringLiteral("/.uuid_config");
        const QByteArray theirs = "{55555555-5555-4555-8555-555555555555}";
        QVERIFY(QDir().mkpath(dir));
        if (entry == QLatin1String("link"))
            QVERIFY(QFile::link(victim, store));
        else if (entry == QLatin1String("dangling"))
            QVERIFY(QFile::link(victim + QStringLiteral(".new"), store));
        else if (entry == QLatin1String("hardlink"))
            QVERIFY(
                ::link(QFile::encodeName(victim).constData(), QFile::encodeName(store).constData())
                == 0);
        else
            QVERIFY(BrivonTest::writeFile(store, theirs));
        const uid_t other = 65534;
        // Only the rows with a foreign file or directory change an owner, so the others also run
        // without root. For "link" in another user's directory the first half is false and only
        // the directory is handed over. The handover comes last, once the entry is in place.
        if ((entry == QLatin1String("foreign")
                && ::lchown(QFile::encodeName(store).constData(), other, other) != 0)
            || (foreignDirectory && ::chown(QFile::encodeName(dir).constData(), other, other) != 0))
            BRIVON_SKIP_FOR_WANT_OF(QStringLiteral("giving the files to another user needs root"));

        const ProbeClient::Result r
            = ProbeClient::runInNamespace(m.ns, { QStringLiteral("initUuid") }, m.env);
        PROBE_REQUIRE(r);
        const QString uuid = r.text(0);
        QVERIFY2(isUpperUuid(uuid), qPrintable(uuid));
        // Both planted values consist of decimal digits and would pass isUpperUuid, so only these
        // comparisons show that the UUID was newly made and not read from the victim or from the
        // other user's file.
        QVERIFY(uuid != QString::fromLatin1(secret));
        QVERIFY(uuid != QString::fromLatin1(theirs));
        // A refused user store does not stop the rest: the new UUID still has to reach the
        // settings.
        QCOMPARE(settingsValue(m.home), uuid);

        QCOMPARE(BrivonTest::readFile(victim), secret);
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(victim).constData(), &st) == 0);
        // The mask drops the file type bits that st_mode also carries and leaves the permission
        // bits, including set-user-ID, set-group-ID and sticky.
        QCOMPARE(int(st.st_mode & 07777), 0600);
        QVERIFY(!QFileInfo::exists(victim + QStringLiteral(".new")));
        // The entry must still be a link, so replacing it with a regular file counts as a failure
        // just as following it does.
        if (entry == QLatin1String("link") || entry == QLatin1String("dangling"))
            QVERIFY(QFileInfo(store).isSymLink());
        if (entry == QLatin1String("foreign") || entry == QLatin1String("file"))
            QCOMPARE(BrivonTest::readFile(store), theirs);
        // Nothing is created at the name through the privileged runner either.
        QVERIFY(!BrivonTest::readFile(m.log).contains(QFile::encodeName(store)));
    }

    // A home whose path holds a blank is never pasted into a privileged command line;
    // the user store is still written directly.
    void homeWithBlankNotHandedToRunner()
    {
        const Machine m
            = machine(QByteArray(), QByteArray(), QByteArray(), true, QStringLiteral("my home"));
        const ProbeClient::Result r
            = ProbeClient::runInNamespace(m.ns, { QStringLiteral("initUuid") }, m.env);
        PROBE_REQUIRE(r);
        QVERIFY(isUpperUuid(r.text(0)));
        QCOMPARE(
            BrivonTest::readFile(m.log), frontEndCall(hoistrun(), systemStoreCommand(r.text(0))));
        QCOMPARE(QString::fromUtf8(
                     BrivonTest::readFile(m.home + QStringLiteral("/.brivon/.uuid_config"))),
            r.text(0));
    }

    void cachedForTheProcess()
    {
        const Machine m = machine(
            QByteArray("[config]\nMachineEnvUuid={0f8fad5b-d9cb-469f-a165-70867728950e}\n"),
            QByteArray(), QByteArray());
        // The operations share one process, which is what makes the cache visible. Each result is
        // found by its operation's position: 0 and 2 are the cached value before and after
        // setUuid, 3 is the stored one, 4 is what initUuid returns.
        const ProbeClient::Result r = ProbeClient::runInNamespace(m.ns,
            { QStringLiteral("cachedUuid"),
                QStringLiteral("setUuid:{44444444-4444-4444-8444-444444444444}"),
                QStringLiteral("cachedUuid"), QStringLiteral("storedUuid"),
                QStringLiteral("initUuid"), QStringLiteral("uuidIsTheCache") },
            m.env);
        PROBE_REQUIRE(r);
        QCOMPARE(r.text(0), QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E}"));
        // Setting a new UUID changes the store but not the value already cached, so the old one is
        // still returned here.
        QCOMPARE(r.text(2), r.text(0));
        QCOMPARE(r.text(3), QStringLiteral("{44444444-4444-4444-8444-444444444444}"));
        // initUuid goes by the stores and returns the value just set, although an older one was
        // cached before.
        QCOMPARE(r.text(4), r.text(3));
        QCOMPARE(r.at(5).toBool(), true);
    }

    void settingEmptyTouchesOnlyTheSettings()
    {
        const Machine m = machine(
            QByteArray("[config]\nMachineEnvUuid={0F8FAD5B-D9CB-469F-A165-70867728950E}\n"),
            QByteArray("{22222222-2222-4222-8222-222222222222}"),
            QByteArray("{33333333-3333-4333-8333-333333333333}"));
        const ProbeClient::Result r = ProbeClient::runInNamespace(m.ns,
            { QStringLiteral("setUuid:"), QStringLiteral("storedUuid"),
                QStringLiteral("file:") + systemStore() },
            m.env);
        PROBE_REQUIRE(r);
        QCOMPARE(settingsValue(m.home), QString());
        QCOMPARE(r.text(1), QStringLiteral("{22222222-2222-4222-8222-222222222222}"));
        QCOMPARE(r.text(2), QStringLiteral("{22222222-2222-4222-8222-222222222222}"));
        QCOMPARE(BrivonTest::readFile(m.home + QStringLiteral("/.brivon/.uuid_config")),
            QByteArray("{33333333-3333-4333-8333-333333333333}"));
        QCOMPARE(BrivonTest::readFile(m.log), QByteArray());
    }

    // Another local user (nobody) may write the shared store while it is 0666 as older
    // versions made it: blown up to a sparse gigabyte, filled with text, or replaced by
    // a FIFO or a link. The victim's recorder creation stays small and quick, and
    // nothing of it reaches the victim's own stores.
    void hostileSystemStore_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("1 GiB sparse") << "sparse";
        QTest::newRow("50 MB of text") << "text";
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a link to a root-only file") << "link";
        QTest::newRow("39 characters") << "long";
    }
    void hostileSystemStore()
    {
        QFETCH(QString, kind);
        const Machine m = machine(QByteArray(), QByteArray(), QByteArray());
        const QString base = m_files.filePath(QString::number(m_serial));
        const QString planted = base + QStringLiteral("/planted");
        const QByteArray path = QFile::encodeName(planted);
        if (kind == QLatin1String("sparse")) {
            QVERIFY(BrivonTest::writeFile(planted, QByteArray()));
            QVERIFY(::truncate(path.constData(), qint64(1) << 30) == 0);
        } else if (kind == QLatin1String("text")) {
            QVERIFY(BrivonTest::writeFile(planted, QByteArray(50 * 1000 * 1000, 'A')));
        } else if (kind == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(path.constData(), 0666) == 0);
        } else if (kind == QLatin1String("link")) {
            QVERIFY(BrivonTest::writeFile(
                base + QStringLiteral("/secret"), "{44444444-4444-4444-8444-444444444444}"));
            QVERIFY(::chmod(QFile::encodeName(base + QStringLiteral("/secret")).constData(), 0600)
                == 0);
            QVERIFY(QFile::link(base + QStringLiteral("/secret"), planted));
        } else {
            QVERIFY(BrivonTest::writeFile(planted, "{44444444-4444-4444-8444-4444444444444}"));
        }
        if (kind != QLatin1String("link"))
            QVERIFY(::chmod(path.constData(), 0666) == 0);
        // The planted file takes the place of any system store this machine has.
        QStringList ns;
        for (int i = 0; i < m.ns.size(); ++i) {
            if (m.ns.at(i) == QLatin1String("--hide")
                && m.ns.value(i + 1) == QLatin1String("/opt/brivon/.brivon")) {
                ++i;
                continue;
            }
            ns << m.ns.at(i);
        }
        ns << QStringLiteral("--put") << systemStore() << planted;
        QStringList env = m.env;
        env << QStringLiteral("BRIVON_HOISTRUN_LOG=") + m.home + QStringLiteral("/front-end.log");
        const QStringList victim = asNobody(m);

        QElapsedTimer timer;
        timer.start();
        const ProbeClient::Result r = ProbeClient::runInNamespace(ns,
            { QStringLiteral("initUuid"), QStringLiteral("maxRssKiB"),
                QStringLiteral("file:") + m.home + QStringLiteral("/.brivon/.uuid_config") },
            env, victim);
        PROBE_REQUIRE(r);
        const QString uuid = r.text(0);
        QVERIFY2(isUpperUuid(uuid), qPrintable(uuid.left(80)));
        QVERIFY(uuid != QLatin1String("{44444444-4444-4444-8444-444444444444}"));
        QCOMPARE(settingsValue(m.home), uuid);
        QCOMPARE(r.text(2), uuid);
        // Bounded reads: far below the planted sizes.
        QVERIFY2(r.at(1).toDouble() < 64 * 1024, qPrintable(QString::number(r.at(1).toDouble())));
        QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
        // No privileged prompt for a store that is there, whatever it is.
        QVERIFY(!BrivonTest::readFile(m.home + QStringLiteral("/front-end.log"))
                     .contains("uuid_config"));
    }

    // The settings file is a FIFO, and another process keeps writing nothing into it:
    // the UUID is read and stored without waiting for it, and the FIFO stays.
    void settingsFifoDoesNotHang()
    {
        const Machine m = machine(
            QByteArray(), QByteArray("{7C9E6679-7425-40DE-944B-E07FC1F90AE7}"), QByteArray());
        const QString settings = m.home + QStringLiteral("/.halvora/tolvane.cfg");
        QVERIFY(QDir().mkpath(m.home + QStringLiteral("/.halvora")));
        QVERIFY(::mkfifo(QFile::encodeName(settings).constData(), 0644) == 0);
        const ProbeClient::Result r = ProbeClient::runInNamespace(
            m.ns, { QStringLiteral("initUuid"), QStringLiteral("storedUuid") }, m.env);
        PROBE_REQUIRE(r);
        QCOMPARE(r.text(0), QStringLiteral("{7C9E6679-7425-40DE-944B-E07FC1F90AE7}"));
        QCOMPARE(r.text(1), r.text(0));
        struct stat st;
        QVERIFY(::lstat(QFile::encodeName(settings).constData(), &st) == 0);
        QVERIFY(S_ISFIFO(st.st_mode));
    }

    // A host running with umask 000: every file and directory the stores need is
    // made writable by its owner only, the shared one through the runner too.
    void modesUnderUmaskZero()
    {
        Machine m = machine(QByteArray(), QByteArray(), QByteArray());
        m.env << QStringLiteral("BRIVON_HOISTRUN_EXEC=1");
        const ProbeClient::Result r = ProbeClient::runInNamespace(m.ns,
            { QStringLiteral("initUuid"), QStringLiteral("stat:") + systemStore(),
                QStringLiteral("stat:/opt/brivon/.brivon") },
            m.env,
            { QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("umask 000; exec \"$@\""),
                QStringLiteral("sh") });
        PROBE_REQUIRE(r);
        QVERIFY(isUpperUuid(r.text(0)));
        QCOMPARE(r.text(1), QStringLiteral("0644 0 38"));
        QVERIFY2(r.text(2).startsWith(QLatin1String("0755 0 ")), qPrintable(r.text(2)));
        QCOMPARE(
            BrivonTest::readFile(m.log), frontEndCall(hoistrun(), systemStoreCommand(r.text(0))));
        QCOMPARE(modeOf(m.home + QStringLiteral("/.halvora")), 0755);
        QCOMPARE(modeOf(m.home + QStringLiteral("/.halvora/tolvane.cfg")), 0644);
        QCOMPARE(modeOf(m.home + QStringLiteral("/.brivon")), 0755);
        QCOMPARE(modeOf(m.home + QStringLiteral("/.brivon/.uuid_config")), 0644);
    }

    // A normal user meets the shared store as root made it (0644): the UUID is taken
    // from it and copied into the user's own stores, which the user writes alone,
    // without the privileged runner and without waiting for the disk.
    void normalUserWithSharedStore()
    {
        const QByteArray shared = "{7C9E6679-7425-40DE-944B-E07FC1F90AE7}";
        const Machine m = machine(QByteArray("[config]\nuserId=42\n"), shared, QByteArray());
        const QString base = m_files.filePath(QString::number(m_serial));
        QVERIFY(::chmod(QFile::encodeName(base + QStringLiteral("/system-store")).constData(), 0644)
            == 0);
        QStringList env = m.env;
        env << QStringLiteral("BRIVON_HOISTRUN_LOG=") + m.home + QStringLiteral("/front-end.log");
        // The sanitizer build's leak check cannot run under ptrace; the other runs of
        // this code keep it.
        env << QStringLiteral("ASAN_OPTIONS=") + qEnvironmentVariable("ASAN_OPTIONS")
                + QStringLiteral(":detect_leaks=0");
        const QString trace = m.home + QStringLiteral("/syncs");
        const QStringList victim = asNobody(m)
            + QStringList { QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"),
                  QStringLiteral("-e"), QStringLiteral("trace=fsync,fdatasync,syncfs,sync"),
                  QStringLiteral("-o"), trace };
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            BRIVON_SKIP_FOR_WANT_OF(QStringLiteral("strace (scripts/setup installs it)"));
        const ProbeClient::Result r = ProbeClient::runInNamespace(m.ns,
            { QStringLiteral("initUuid"), QStringLiteral("stat:") + systemStore() }, env, victim);
        PROBE_REQUIRE(r);
        QCOMPARE(r.text(0), QString::fromLatin1(shared));
        QCOMPARE(r.text(1), QStringLiteral("0644 0 38"));
        QCOMPARE(settingsValue(m.home), r.text(0));
        QCOMPARE(QSettings(m.home + QStringLiteral("/.halvora/tolvane.cfg"), QSettings::IniFormat)
                     .value(QStringLiteral("config/userId"))
                     .toString(),
            QStringLiteral("42"));
        QCOMPARE(BrivonTest::readFile(m.home + QStringLiteral("/.brivon/.uuid_config")), shared);
        struct stat st;
        QVERIFY(
            ::lstat(QFile::encodeName(m.home + QStringLiteral("/.brivon/.uuid_config")).constData(),
                &st)
            == 0);
        QCOMPARE(st.st_uid, uid_t(65534));
        QCOMPARE(int(st.st_mode & 07777), 0644);
        QCOMPARE(BrivonTest::readFile(m.home + QStringLiteral("/front-end.log")), QByteArray());
        const QByteArray syncs = BrivonTest::readFile(trace);
        QVERIFY2(!syncs.contains("sync("), syncs.constData());
    }

    void makeIsLowerCaseAndRandom()
    {
        // Making a UUID involves no store, so the probe runs without a namespace or a made-up
        // home. Both come from the same process, so the comparison below also catches a generator
        // that repeats itself within a run.
        const ProbeClient::Result r
            = ProbeClient::runPlain({ QStringLiteral("makeUuid"), QStringLiteral("makeUuid") });
        PROBE_REQUIRE(r);
        const QRegularExpression lower(
            QStringLiteral("^\\{[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}\\}$"));
        QVERIFY2(lower.match(r.text(0)).hasMatch(), qPrintable(r.text(0)));
        QVERIFY(lower.match(r.text(1)).hasMatch());
        QVERIFY(r.text(0) != r.text(1));
        // The opening brace is at index 0, eight digits fill 1 to 8, a hyphen is at 9, four digits
        // fill 10 to 13 and a hyphen is at 14. Index 15 is therefore the first digit of the third
        // group, which holds the version.
        QCOMPARE(r.text(0).at(15), QLatin1Char('4')); // version 4
    }

    // Each row removes the front end preferred in the row before, which fixes the order hoistrun,
    // pkexec, kdesudo. In the last row nothing is left to call, and "used" is not looked at.
    void frontEnd_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<bool>("ran");
        QTest::addColumn<QString>("used");
        QTest::newRow("hoistrun first") << QStringList { hoistrun(), "/usr/bin/pkexec",
            "/usr/bin/kdesudo" } << true << hoistrun();
        QTest::newRow("then pkexec")
            << QStringList { "/usr/bin/pkexec", "/usr/bin/kdesudo" } << true << "/usr/bin/pkexec";
        QTest::newRow("then kdesudo")
            << QStringList { "/usr/bin/kdesudo" } << true << "/usr/bin/kdesudo";
        QTest::newRow("none") << QStringList() << false << "";
    }
    void frontEnd()
    {
        QFETCH(QStringList, present);
        QFETCH(bool, ran);
        QFETCH(QString, used);
        // The runner is left out here, so hoistrun is present only in the row that lists it.
        Machine m = machine(QByteArray(), QByteArray(), QByteArray(), false);
        for (const QString &p : present)
            m.ns << QStringLiteral("--put") << p << ProbeClient::hoistrunStandIn();
        const QString marker = m.home + QStringLiteral("/ran as root");
        // The quotes, the && and the redirection need a shell to work, and the marker's name holds
        // a blank. The marker appears under its exact name only if the command line arrives whole
        // and is run by a shell.
        const QString commandLine
            = QStringLiteral("touch '%1' && echo \"$0\" >/dev/null").arg(marker);
        // Only this test sets the variable. The others check the recorded calls alone, while here
        // the command must also take effect and create the marker.
        m.env << QStringLiteral("BRIVON_HOISTRUN_EXEC=1");
        const ProbeClient::Result r = ProbeClient::runInNamespace(
            m.ns, { QStringLiteral("execRoot:") + commandLine }, m.env);
        PROBE_REQUIRE(r);
        QCOMPARE(r.at(0).toBool(), ran);
        QCOMPARE(BrivonTest::readFile(m.log), ran ? frontEndCall(used, commandLine) : QByteArray());
        // Checked in both directions: the marker must exist after a reported success, and must be
        // absent when no front end was there to run the command.
        QCOMPARE(QFileInfo::exists(marker), ran);
    }
};

BRIVON_TEST_MAIN(TestComputerInfoUuid)
#include "tst_computerinfo_uuid.moc"
