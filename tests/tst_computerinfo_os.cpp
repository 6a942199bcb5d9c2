// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"

#include "ComputerInfo.h"
#include "probeclient.h"

#include <QDir>
#include <QTemporaryDir>

#include <unistd.h>

// Distribution, kernel, desktop environment, desktop directory, user and privilege
// front end, each machine in a child process of its own.
class TestComputerInfoOs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_files;

    // A file of the made-up machine; a null content means "absent", and the string
    // "<dir>" a directory standing where the file should be (it cannot be read).
    QStringList placeFile(const QString &target, const QByteArray &content)
    {
        // Only a null array hides the target. An empty but non-null one, such as QByteArray(""),
        // goes on to the --put branch and leaves an empty file in place.
        if (content.isNull())
            return { QStringLiteral("--hide"), target };
        // Raising the counter before use gives every source its own name in the shared temporary
        // directory, so two files placed for one machine cannot overwrite each other.
        const QString source = m_files.filePath(QString::number(++m_serial));
        // mkpath creates the parents too, so source itself becomes a directory and can be put over
        // the target like a file.
        if (content == "<dir>")
            QDir().mkpath(source + QStringLiteral("/sub"));
        else
            BrivonTest::writeFile(source, content);
        return { QStringLiteral("--put"), target, source };
    }
    // Shared by the helpers and tests that need a fresh name in m_files, and not reset between
    // data rows. A row therefore does not find the files of the one before it.
    int m_serial = 0;

    // The release is spliced into a single-quoted shell string, so it must not contain a single
    // quote. An option other than the four handled here prints nothing.
    void writeFakeUname(const QByteArray &release)
    {
        // The -v answer ends in two blanks on purpose: releaseFiles() expects the kernel version
        // without them, which shows that the output is trimmed.
        BrivonTest::writeFakeTool(QStringLiteral("uname"),
            "#!/bin/sh\n"
            "case \"$1\" in\n"
            "  -s) echo Linux ;;\n"
            "  -v) echo '#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01)  ' ;;\n"
            "  -r) echo '"
                + release
                + "' ;;\n"
                  "  -m) echo x86_64 ;;\n"
                  "esac\n");
    }

private Q_SLOTS:
    // A null array in the first two columns hides that release file, while "<dir>" makes it
    // unreadable. The columns name and version are not fetched in the test but compared through
    // QTEST.
    void releaseFiles_data()
    {
        QTest::addColumn<QByteArray>("lsbRelease");
        QTest::addColumn<QByteArray>("osRelease");
        QTest::addColumn<QByteArray>("kernelRelease");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("kernelNumbers");

        const QByteArray none;
        // The numbers stay 0, 0, 0 because "5.15.0" ends right after the third number and the
        // release parser wants a non-digit there. The release text itself is still reported.
        QTest::newRow("os-release with quoted Ubuntu, bare kernel release")
            << none
            << QByteArray(
                   "PRETTY_NAME=\"Ubuntu 22.04.4 LTS\"\nNAME=\"Ubuntu\"\nVERSION_ID=\"22.04\"\n")
            << QByteArray("5.15.0") << "Ubuntu"
            << "22.04" << int(ComputerInfo::OS_UBUNTU) << QList<int> { 0, 0, 0 };
        // The type is unknown but a name was found, and that is enough for the kernel to be read.
        // This row separates "unknown distribution" from "no release file".
        QTest::newRow("KDE neon is unknown, kernel still read")
            << none << QByteArray("NAME=\"KDE neon\"\nVERSION_ID=\"22.04\"\n")
            << QByteArray("6.5.0-41-generic") << "KDE neon"
            << "22.04" << int(ComputerInfo::OS_UNKNOWN) << QList<int> { 6, 5, 0 };
        // A name in lsb-release ends the search. The version stays empty although os-release
        // offers 39, so the two files are not mixed.
        QTest::newRow("lsb-release name: os-release not read, not even the version")
            << QByteArray("DISTRIB_ID=Deepin\nDISTRIB_DESCRIPTION=\"Deepin 20\"\n")
            << QByteArray("NAME=Fedora\nVERSION_ID=39\n") << QByteArray("5.10.0-amd64-desktop")
            << "Deepin"
            << "" << int(ComputerInfo::OS_DEEPIN) << QList<int> { 5, 10, 0 };
        QTest::newRow("lsb-release name and release")
            << QByteArray("DISTRIB_ID=UOS\nDISTRIB_RELEASE=20\n") << none
            << QByteArray("4.19.0-arm64-desktop") << "UOS"
            << "20" << int(ComputerInfo::OS_UOS) << QList<int> { 4, 19, 0 };
        // The 7 from lsb-release must not survive: once os-release is consulted for the name, the
        // version comes from there as well, here 12.
        QTest::newRow("lsb-release without a name: os-release read")
            << QByteArray("DISTRIB_RELEASE=7\n")
            << QByteArray("NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n")
            << QByteArray("6.1.0-18-amd64") << "Debian GNU/Linux"
            << "12" << int(ComputerInfo::OS_DEBIAN) << QList<int> { 6, 1, 0 };
        QTest::newRow("unreadable lsb-release: os-release read")
            << QByteArray("<dir>") << QByteArray("NAME=\"openSUSE Leap\"\nVERSION_ID=\"15.5\"\n")
            << QByteArray("5.14.21-150500.53-default") << "openSUSE Leap"
            << "15.5" << int(ComputerInfo::OS_OPENSUSE_LEAP) << QList<int> { 5, 14, 21 };
        QTest::newRow("no release file: unknown, kernel not read")
            << none << none << QByteArray("6.1.0-18-amd64") << ""
            << "" << int(ComputerInfo::OS_UNKNOWN) << QList<int> { 0, 0, 0 };
        QTest::newRow("unreadable os-release counts as missing")
            << none << QByteArray("<dir>") << QByteArray("6.1.0-18-amd64") << ""
            << "" << int(ComputerInfo::OS_UNKNOWN) << QList<int> { 0, 0, 0 };
    }
    // Each row builds a machine from two release files and a fake uname, asks one probe process
    // four questions, and reads the answers by position in the order asked.
    void releaseFiles()
    {
        QFETCH(QByteArray, lsbRelease);
        QFETCH(QByteArray, osRelease);
        QFETCH(QByteArray, kernelRelease);
        QFETCH(int, type);
        QFETCH(QList<int>, kernelNumbers);
        writeFakeUname(kernelRelease);
        // Both files are always named, hidden or replaced, so the release files of the machine
        // running the tests cannot leak into the result.
        const QStringList ns = placeFile(QStringLiteral("/etc/lsb-release"), lsbRelease)
            + placeFile(QStringLiteral("/etc/os-release"), osRelease);
        const ProbeClient::Result r = ProbeClient::runInNamespace(ns,
            { QStringLiteral("osType"), QStringLiteral("osName"), QStringLiteral("osVersion"),
                QStringLiteral("kernel") });
        PROBE_REQUIRE(r);
        QCOMPARE(r.at(0).toInt(), type);
        QTEST(r.text(1), "name");
        QTEST(r.text(2), "version");
        const QJsonObject kernel = r.at(3).toObject();
        QCOMPARE((QList<int> { kernel.value("major").toInt(), kernel.value("minor").toInt(),
                     kernel.value("patch").toInt() }),
            kernelNumbers);
        // Kernel facts are expected when either a type or a name was found. "KDE neon" has type
        // unknown but a name, giving true; with both files hidden both parts are false and every
        // kernel text must be empty.
        const bool gathered = type != ComputerInfo::OS_UNKNOWN || !r.text(1).isEmpty();
        QCOMPARE(kernel.value("release").toString(),
            gathered ? QString::fromLatin1(kernelRelease) : QString());
        QCOMPARE(kernel.value("full").toString(), kernel.value("release").toString());
        QCOMPARE(kernel.value("name").toString(), gathered ? QStringLiteral("Linux") : QString());
        QCOMPARE(kernel.value("version").toString(),
            gathered ? QStringLiteral("#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01)")
                     : QString());
    }

    // The runs column is how often update-alternatives must be started for two questions: 1 when
    // the first answer is kept, 2 when an unknown desktop makes the second question look again.
    void desktopType_data()
    {
        QTest::addColumn<QByteArray>("listing");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("runs");
        QTest::newRow("DDE") << QByteArray("/usr/bin/startdde - priority 90\n")
                             << int(ComputerInfo::DESKTOP_DDE) << 1;
        QTest::newRow("nothing known: asked again")
            << QByteArray("/usr/bin/openbox-session - priority 90\n")
            << int(ComputerInfo::DESKTOP_UNKNOWN) << 2;
        QTest::newRow("no alternatives: asked again")
            << QByteArray() << int(ComputerInfo::DESKTOP_UNKNOWN) << 2;
    }
    // A recorder stands in for update-alternatives, so the test can check both the answers and how
    // many times the tool was called to get them.
    void desktopType()
    {
        QFETCH(QByteArray, listing);
        QFETCH(int, runs);
        const QString data = m_files.filePath(QStringLiteral("alternatives-%1").arg(++m_serial));
        BrivonTest::writeFile(data, listing);
        // The fake tool prints the prepared listing with cat. The recorder has to stay alive until
        // its arguments are compared at the end.
        const BrivonTest::FakeToolRecorder alternatives(
            QStringLiteral("update-alternatives"), "cat '" + data.toLocal8Bit() + "'");
        // Both questions go to one process, since an answer kept in memory could not show up
        // across two.
        const ProbeClient::Result r
            = ProbeClient::runPlain({ QStringLiteral("desktop"), QStringLiteral("desktop") });
        PROBE_REQUIRE(r);
        QTEST(r.at(0).toInt(), "type");
        QTEST(r.at(1).toInt(), "type");
        QStringList expected;
        // Each run adds two entries to the recorded arguments, so runs = 2 expects a list of four.
        for (int i = 0; i < runs; ++i)
            expected << QStringLiteral("--display") << QStringLiteral("x-session-manager");
        QCOMPARE(alternatives.arguments(), expected);
    }

    void desktopPath_data()
    {
        QTest::addColumn<QByteArray>("userDirs"); // null: no user-dirs file
        QTest::addColumn<QStringList>("dirs"); // made below the home directory
        QTest::addColumn<QString>("expected"); // "~" stands for the home directory
        const QByteArray none;
        // Only when user-dirs.dirs is absent does the Desktop folder below the home directory
        // serve as the answer, and then only if it exists.
        QTest::newRow("no file, Desktop present")
            << none << QStringList { "Desktop" } << "~/Desktop";
        QTest::newRow("no file, no Desktop") << none << QStringList() << "";
        // Both folders exist, so the result can only come from the configured line. The comment
        // and the download entry before it have to be skipped.
        QTest::newRow("usual line")
            << QByteArray(
                   "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                   "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n")
            << QStringList { "Schreibtisch", "Desktop" } << "~/Schreibtisch";
        // An existing file switches the fallback off: the configured folder is not there, and the
        // Desktop folder that is there must not be returned instead.
        QTest::newRow("configured folder missing: no fallback")
            << QByteArray("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n") << QStringList { "Desktop" }
            << "";
        // The commented-out line must not count as the key, even though it names a folder that
        // exists.
        QTest::newRow("key missing: no fallback")
            << QByteArray("XDG_MUSIC_DIR=\"$HOME/Music\"\n#XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n")
            << QStringList { "Desktop" } << "";
        // Key case is ignored here and the first match is kept, the reverse of the release files,
        // where keys compare exactly and a later line wins.
        QTest::newRow("key in lower case, first line wins")
            << QByteArray("xdg_desktop_dir=\"${HOME}/Bureau\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n")
            << QStringList { "Bureau", "Desktop" } << "~/Bureau";
        // Single quotes do not stop the expansion, unlike in a shell.
        QTest::newRow("variable from the environment")
            << QByteArray("XDG_DESKTOP_DIR='$BRIVON_TEST_DESK_BASE/d'\n")
            << QStringList { "base/d" } << "~/base/d";
        // The variable vanishes and leaves "/tmp", a directory outside the home directory, so the
        // row needs no folder of its own.
        QTest::newRow("unset variable expands to nothing")
            << QByteArray("XDG_DESKTOP_DIR=\"${BRIVON_UNSET_VARIABLE}/tmp\"\n") << QStringList()
            << "/tmp";
        QTest::newRow("leading tilde")
            << QByteArray("XDG_DESKTOP_DIR=~/桌面\n") << QStringList { "桌面" } << "~/桌面";
    }
    void desktopPath()
    {
        QFETCH(QByteArray, userDirs);
        QFETCH(QStringList, dirs);
        QFETCH(QString, expected);
        const QString home = m_files.filePath(QStringLiteral("home-%1").arg(++m_serial));
        QDir().mkpath(home);
        for (const QString &d : dirs)
            QDir(home).mkpath(d);
        // A null value must leave the file out altogether; writing an empty one would test a file
        // without the key, which has no fallback.
        if (!userDirs.isNull())
            BrivonTest::writeFile(home + QStringLiteral("/.config/user-dirs.dirs"), userDirs);
        // Only the first character is replaced, so "~/Desktop" becomes the temporary home plus
        // "/Desktop", while "/tmp" and the empty string stay as they are.
        if (expected.startsWith(QLatin1Char('~')))
            expected.replace(0, 1, home);
        // The home directory is changed for the child process alone. The entry without "=" names
        // the variable that one row needs to be unset.
        const ProbeClient::Result r = ProbeClient::runPlain({ QStringLiteral("desktopPath") },
            { QStringLiteral("HOME=") + home,
                QStringLiteral("BRIVON_TEST_DESK_BASE=") + home + QStringLiteral("/base"),
                QStringLiteral("BRIVON_UNSET_VARIABLE") });
        PROBE_REQUIRE(r);
        QCOMPARE(r.text(0), expected);
    }

    void sudoOperator_data()
    {
        QTest::addColumn<bool>("pkexec");
        QTest::addColumn<bool>("kdesudo");
        QTest::addColumn<QString>("expected");
        // With both tools present pkexec wins; kdesudo is the answer only in the row that hides
        // pkexec.
        QTest::newRow("both") << true << true << "/usr/bin/pkexec";
        QTest::newRow("pkexec absent, kdesudo present") << false << true << "/usr/bin/kdesudo";
        QTest::newRow("both absent") << false << false << "";
    }
    void sudoOperator()
    {
        QFETCH(bool, pkexec);
        QFETCH(bool, kdesudo);
        // The script would fail if it were run, yet its path is still the expected answer: being
        // there is what counts.
        const QByteArray tool("#!/bin/sh\nexit 1\n");
        // The null array for an absent tool makes placeFile() hide the path, so a pkexec installed
        // on the test machine does not disturb the row.
        const QStringList ns
            = placeFile(QStringLiteral("/usr/bin/pkexec"), pkexec ? tool : QByteArray())
            + placeFile(QStringLiteral("/usr/bin/kdesudo"), kdesudo ? tool : QByteArray());
        const ProbeClient::Result r = ProbeClient::runInNamespace(ns, { QStringLiteral("sudo") });
        PROBE_REQUIRE(r);
        QTEST(r.text(0), "expected");
    }

    void userName()
    {
        // The expected name is the last component of HOME. No account called alice has to exist.
        const QString home = m_files.filePath(QStringLiteral("alice"));
        QDir().mkpath(home);
        const ProbeClient::Result r = ProbeClient::runPlain(
            { QStringLiteral("userName") }, { QStringLiteral("HOME=") + home });
        PROBE_REQUIRE(r);
        QCOMPARE(r.text(0), QStringLiteral("alice"));
    }

    void linuxUserName_data()
    {
        QTest::addColumn<QByteArray>("passwd");
        QTest::addColumn<QString>("expected");
        // User id 0 deliberately has a name other than root, so a fixed "root" for that id would
        // fail the row.
        QTest::newRow("entry for the user id")
            << QByteArray("brivon-admin:x:0:0:root:/root:/bin/sh\n"
                          "daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n")
            << "brivon-admin";
        QTest::newRow("UTF-8 name") << QByteArray("j\xc3\xb6rg:x:0:0::/root:/bin/sh\n") << "jörg";
        QTest::newRow("no entry for the user id")
            << QByteArray("daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n") << "";
    }
    void linuxUserName()
    {
        QFETCH(QByteArray, passwd);
        // Inside the namespace the process runs as user id 0 (mapped when not root).
        const QString passwdFile = m_files.filePath(QStringLiteral("passwd-%1").arg(++m_serial));
        // The counter was already raised for the passwd file, so both files of a row carry the
        // same number.
        const QString nsswitch = m_files.filePath(QStringLiteral("nsswitch-%1").arg(m_serial));
        BrivonTest::writeFile(passwdFile, passwd);
        // Limiting the lookup to files keeps other account sources configured on the machine from
        // answering for user id 0, which would break the row without an entry.
        BrivonTest::writeFile(nsswitch, "passwd: files\ngroup: files\n");
        // The second question checks that the process counts as root in every row, even where the
        // id is named differently or has no entry: the id decides, not the name.
        const ProbeClient::Result r = ProbeClient::runInNamespace(
            { QStringLiteral("--put"), QStringLiteral("/etc/passwd"), passwdFile,
                QStringLiteral("--put"), QStringLiteral("/etc/nsswitch.conf"), nsswitch },
            { QStringLiteral("linuxUserName"), QStringLiteral("root") });
        PROBE_REQUIRE(r);
        QTEST(r.text(0), "expected");
        QCOMPARE(r.at(1).toBool(), true);
    }

    void notRootUser()
    {
        BRIVON_REQUIRE_ROOT("changing the user id");
        // The last list is a command put in front of the probe, which drops user and group before
        // it starts. setpriv wants to be told what to do with the supplementary groups when the
        // group changes, hence --clear-groups.
        const ProbeClient::Result r
            = ProbeClient::runInNamespace({}, { QStringLiteral("root") }, {},
                { QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                    QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups") });
        PROBE_REQUIRE(r);
        QCOMPARE(r.at(0).toBool(), false);
    }

    // Two questions are asked: which of two browsers wins, and what is returned when none is left.
    void existingBrowser()
    {
        // Hide the browsers this machine has, then make two appear.
        const QString tool = m_files.filePath(QStringLiteral("browser"));
        BrivonTest::writeFile(tool, "#!/bin/sh\n");
        QStringList ns;
        const QStringList candidates = { "/usr/bin/browser", "/usr/bin/uosbrowser",
            "/usr/bin/uos-browser", "/usr/bin/uos-browser-stable", "/usr/bin/firefox",
            "/usr/bin/google-chrome", "/usr/bin/google-chrome-stable", "/usr/bin/gnome-www-browser",
            "/usr/share/uosbrowser/uos-browser", "/usr/share/uosbrowser/uosbrowser" };
        // Only browsers present on this machine are hidden. The list must cover the paths the
        // lookup tries, or an installed browser could win over the two placed below.
        for (const QString &c : candidates) {
            if (QFileInfo::exists(c))
                ns << QStringLiteral("--hide") << c;
        }
        // The puts come after the hides because google-chrome-stable may be in both groups. It
        // must win although it is put second, so the order of placing does not matter.
        ns << QStringLiteral("--put") << QStringLiteral("/usr/share/uosbrowser/uosbrowser") << tool
           << QStringLiteral("--put") << QStringLiteral("/usr/bin/google-chrome-stable") << tool;
        const ProbeClient::Result r
            = ProbeClient::runInNamespace(ns, { QStringLiteral("browser") });
        PROBE_REQUIRE(r);
        QCOMPARE(r.text(0), QStringLiteral("/usr/bin/google-chrome-stable"));

        // The two puts take three entries each, so dropping the last six leaves the hides alone.
        // With two browsers hidden, the list has 4 + 6 entries and the first 4 remain.
        const ProbeClient::Result none
            = ProbeClient::runInNamespace(ns.mid(0, ns.size() - 6), { QStringLiteral("browser") });
        PROBE_REQUIRE(none);
        QCOMPARE(none.text(0), QString());
    }
};

// The moc file is included after this because the Q_OBJECT class is declared in a .cpp file;
// without it the meta-object code would be missing at link time.
BRIVON_TEST_MAIN(TestComputerInfoOs)
#include "tst_computerinfo_os.moc"
