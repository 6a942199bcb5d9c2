// SPDX-License-Identifier: LGPL-2.1-or-later
#include "freshprocess.h"
#include "testharness.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <memory>
#include <vector>

#include <signal.h>

// Checks the test harness itself: the temporary HOME, the fake-tools PATH and the
// mount-namespace wrapper, seen through real child processes.
class TestHarness : public QObject
{
    Q_OBJECT

    // A machine with its own host name, without os-release, and with a tool in a
    // directory that does not exist on the real one.
    static QStringList fixtureMachine()
    {
        // The one fixture file serves twice, bound over /etc/hostname and as the content of the
        // put tool, so reading either path gives "fixture hostname\n". Tests below compare with
        // that text.
        const QString hostname = BrivonTest::fixturePath(QStringLiteral("harness/hostname"));
        return { QStringLiteral("--bind"), hostname, QStringLiteral("/etc/hostname"),
            QStringLiteral("--hide"), QStringLiteral("/etc/os-release"), QStringLiteral("--put"),
            QStringLiteral("/opt/brivon-harness-check/usr/bin/tool"), hostname };
    }

private Q_SLOTS:
    void homeIsPrivate()
    {
        const QString home = QDir::homePath();
        QCOMPARE(home, BrivonTest::homeDir());
        QVERIFY(QFileInfo(home).isDir());
        // Qt Test runs the slots in the order they are declared, and later tests write into this
        // directory (pids, recorded-output, jail). The check for an empty home therefore has to
        // stay ahead of them.
        QVERIFY(
            QDir(home).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
        int rc = -1;
        // printf %s adds no line feed, so the child's output must equal the path byte for byte.
        QCOMPARE(BrivonTest::runChild(QStringLiteral("sh"),
                     { QStringLiteral("-c"), QStringLiteral("printf %s \"$HOME\"") }, &rc),
            home.toLocal8Bit());
        QCOMPARE(rc, 0);
    }

    void fakeToolShadowsRealOne()
    {
        // The script echoes its arguments after a marker, so the output proves both which uname
        // ran and that its arguments got through: -m gives "fake-uname -m".
        BrivonTest::writeFakeTool(QStringLiteral("uname"), "#!/bin/sh\necho fake-uname \"$@\"\n");
        int rc = -1;
        QCOMPARE(BrivonTest::runChild(QStringLiteral("uname"), { QStringLiteral("-m") }, &rc),
            QByteArray("fake-uname -m\n"));
        QCOMPARE(rc, 0);
        // Here the shell looks uname up, not the harness, which shows that the changed PATH
        // reaches grandchildren too.
        QCOMPARE(BrivonTest::runChild(
                     QStringLiteral("sh"), { QStringLiteral("-c"), QStringLiteral("uname -r") }),
            QByteArray("fake-uname -r\n"));
    }

    void notInNamespaceWithoutWrapper()
    {
        // This test asks for no wrapper, so the two answers must agree: not in a namespace, and a
        // reason that can be shown.
        QVERIFY(!BrivonTest::inNamespace());
        QVERIFY(!BrivonTest::namespaceUnavailableReason().isEmpty());
    }

    void bindMountedFileSeenByChild()
    {
        BRIVON_RUN_ON_MACHINE(fixtureMachine());
        int rc = -1;
        // cat is a separate process, so this shows that the bind mount holds for children and not
        // just for the test process.
        QCOMPARE(
            BrivonTest::runChild(QStringLiteral("cat"), { QStringLiteral("/etc/hostname") }, &rc),
            QByteArray("fixture hostname\n"));
        QCOMPARE(rc, 0);
    }

    void overlaidFileIsAbsent()
    {
        BRIVON_RUN_ON_MACHINE(fixtureMachine());
        // The file is looked for twice, from this process and then from a child, where cat ends
        // with 1 for a file it cannot open.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/etc/os-release")));
        int rc = -1;
        BrivonTest::runChild(QStringLiteral("cat"), { QStringLiteral("/etc/os-release") }, &rc);
        QCOMPARE(rc, 1);
        // The rest of the directory is still the real one.
        QVERIFY(QFileInfo::exists(QStringLiteral("/etc/passwd")));
    }

    void putFileAppearsUnderMissingDirectories()
    {
        BRIVON_RUN_ON_MACHINE(fixtureMachine());
        int rc = -1;
        // The path's parent directories are not on the real machine, so a successful read means
        // they were made along with the file.
        QCOMPARE(BrivonTest::runChild(QStringLiteral("cat"),
                     { QStringLiteral("/opt/brivon-harness-check/usr/bin/tool") }, &rc),
            QByteArray("fixture hostname\n"));
        QCOMPARE(rc, 0);
        // The overlay is writable, and what is written stays inside the namespace.
        QVERIFY(BrivonTest::writeFile(QStringLiteral("/opt/brivon-harness-check/written"), "x"));
    }

    // An empty --tmpfs is made first, wherever it stands among the options: what is put
    // below it lands on it, and hiding what is not there is no error.
    void putBelowAnEmptyTmpfs()
    {
        const QString hostname = BrivonTest::fixturePath(QStringLiteral("harness/hostname"));
        // --tmpfs stands last on purpose. Handled in the order given, it would cover the tool
        // already put below /opt, and the listings below would come out empty.
        BRIVON_RUN_ON_MACHINE({ QStringLiteral("--put"), QStringLiteral("/opt/brivon/usr/bin/tool"),
            hostname, QStringLiteral("--hide"), QStringLiteral("/opt/brivon/.brivon"),
            QStringLiteral("--tmpfs"), QStringLiteral("/opt") });
        // QDir::Hidden makes dot files count as well. The single entry shows that the real content
        // of /opt is covered, and the next listing that hiding .brivon left no placeholder behind.
        QCOMPARE(QDir(QStringLiteral("/opt"))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("brivon") });
        QCOMPARE(QDir(QStringLiteral("/opt/brivon"))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("usr") });
        QCOMPARE(BrivonTest::readFile(QStringLiteral("/opt/brivon/usr/bin/tool")),
            QByteArray("fixture hostname\n"));
    }

    // A mount that fails leaves the command without the namespace's promise, with the
    // reason, instead of failing the test that asked for it.
    void failedMountIsReportedAsUnavailable()
    {
        // The command prints the two variables with a bar between them: "1|" inside a working
        // namespace, "|" and the reason without one.
        const QStringList show { QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral(
                "printf '%s|%s' \"$BRIVON_NSRUN_ACTIVE\" \"$BRIVON_NSRUN_UNAVAILABLE\"") };
        int rc = -1;
        // A run without mounts comes first, to learn whether this machine allows the namespace at
        // all. The last check needs that to tell a failed mount from a missing namespace.
        const QByteArray plain = BrivonTest::runChild(BrivonTest::nsrunPath(), show, &rc);
        QCOMPARE(rc, 0);
        const QString missing = BrivonTest::homeDir() + QStringLiteral("/no-such-file");
        const QString out = QString::fromLocal8Bit(BrivonTest::runChild(BrivonTest::nsrunPath(),
            QStringList { QStringLiteral("--bind"), missing, QStringLiteral("/etc/hostname") }
                + show,
            &rc));
        QCOMPARE(rc, 0);
        // A leading bar means that the active variable is empty, and more than one character means
        // that a reason follows. Both must hold whether or not the machine allows namespaces.
        QVERIFY2(out.startsWith(QLatin1Char('|')) && out.size() > 1, qPrintable(out));
        // The failed mount can be the reason only where the plain run had its namespace. Otherwise
        // plain is "|reason", and mid(1) drops the bar to leave the text for the skip.
        if (plain.startsWith("1|"))
            QVERIFY2(out.contains(QStringLiteral("cannot mount /etc/hostname")), qPrintable(out));
        else
            BRIVON_SKIP_FOR_WANT_OF(QString::fromLocal8Bit(plain.mid(1)));
    }

    // The root of a user namespace is not the machine's root.
    void machineRootOnlyOutsideUserNamespaces()
    {
        int rc = -1;
        int rc2 = -1;
        BrivonTest::runChild(
            QStringLiteral("unshare"), { QStringLiteral("-Ur"), QStringLiteral("true") }, &rc);
        // Not even root may make a user namespace in a chroot (whose root is no mount
        // point); elsewhere, under CI, the machine must allow them.
        BrivonTest::runChild(
            QStringLiteral("mountpoint"), { QStringLiteral("-q"), QStringLiteral("/") }, &rc2);
        // Both must fail for the plain skip: no user namespace, and a root that is no mount point.
        // If / is a mount point, the failure goes to the next check instead.
        if (rc != 0 && rc2 != 0)
            QSKIP("a chroot allows no user namespace");
        if (rc != 0)
            BRIVON_SKIP_FOR_WANT_OF(QStringLiteral("no user namespace here (unshare -Ur failed)"));
        BrivonTest::FreshProcess how = BrivonTest::ownProcess();
        // unshare -Ur maps the current user to uid 0 in a new user namespace, so this works for an
        // ordinary user as well.
        how.wrapper = QStringList { QStringLiteral("unshare"), QStringLiteral("-Ur") };
        BRIVON_RUN_IN_FRESH_PROCESS(how);
        // Uid 0 shows that the wrapper took effect. Without this check an ordinary user would pass
        // the next line without testing anything.
        QCOMPARE(::geteuid(), uid_t(0));
        QVERIFY(!BrivonTest::isMachineRoot());
    }

    // In a chroot the root is no mount point, so its propagation cannot be changed;
    // nsrun still makes its mounts, and they stay inside its namespace.
    void namespaceInAChroot()
    {
        BRIVON_REQUIRE_ROOT("making a chroot");
        const QString jail = BrivonTest::homeDir() + QStringLiteral("/jail");
        QVERIFY(QDir().mkpath(jail));
        // The script gets this directory as $2 and the jail as $1. It enters $t/root, a directory
        // inside the tmpfs and not the mount itself, which is what keeps / from being a mount
        // point. Links such as /bin are copied as links, and rslave keeps mounts made in the jail
        // from spreading back to the machine.
        const QString harness = QFileInfo(BrivonTest::nsrunPath()).absolutePath();
        // The chroot is a tmpfs directory with the machine's programs, /etc, /proc, /sys
        // and /dev bound in, as a container set-up makes one.
        const QString setUp = QStringLiteral(R"sh(set -e
[ "$BRIVON_NSRUN_ACTIVE" = 1 ] || { printf '%s' "$BRIVON_NSRUN_UNAVAILABLE"; exit 77; }
t=$1 harness=$2
mount -t tmpfs nsrun-check "$t"
r=$t/root
mkdir "$r" "$r/tmp"
for d in bin sbin lib lib32 lib64 libx32 usr etc proc sys dev; do
    if [ -L "/$d" ]; then cp -P "/$d" "$r/$d"
    elif [ -d "/$d" ]; then mkdir "$r/$d"; mount --rbind "/$d" "$r/$d"; mount --make-rslave "$r/$d"
    fi
done
# At a path of its own, so that a clone under /tmp leaves nothing in the jail's /tmp.
mkdir "$r/harness"
mount --bind "$harness" "$r/harness"
echo fake > "$r/tmp/fixture"
exec chroot "$r" /bin/sh -c '
cd /tmp
mountpoint -q / && echo "the root is a mount point"
unshare --mount --propagation private true 2>/dev/null && echo "the root can be made private"
"$1/nsrun" --put /etc/brivon-harness-check /tmp/fixture -- sh -c "echo \$BRIVON_NSRUN_ACTIVE \$BRIVON_NSRUN_UNAVAILABLE; cat /etc/brivon-harness-check"
[ -e /etc/brivon-harness-check ] && echo "the put file shows outside the namespace"
ls /tmp
' sh /harness
)sh");
        int rc = -1;
        // The set-up itself runs under nsrun, so its mounts are made in that namespace and not on
        // the machine. Exit code 77 means that there was no namespace, and the output is then the
        // reason.
        const QByteArray out = BrivonTest::runChild(BrivonTest::nsrunPath(),
            { QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), setUp,
                QStringLiteral("sh"), jail, harness },
            &rc);
        if (rc == 77)
            BRIVON_SKIP_FOR_WANT_OF(QString::fromLocal8Bit(out));
        QCOMPARE(rc, 0);
        // "1" is the active variable with no reason after it, "fake" the put file's content, and
        // "fixture" the one entry in the jail's /tmp. The script's other echo lines print only
        // when a condition is broken, so extra text here names what went wrong.
        QCOMPARE(out, QByteArray("1\nfake\nfixture\n"));
    }

    void misbehavingTool_data()
    {
        // The mode travels as an int, so ToolMode need not be made known to Qt's meta-type system;
        // the test casts it back.
        QTest::addColumn<int>("mode");
        QTest::newRow("prints") << int(BrivonTest::ToolMode::Prints);
        QTest::newRow("hangs") << int(BrivonTest::ToolMode::Hangs);
        QTest::newRow("floods") << int(BrivonTest::ToolMode::Floods);
        QTest::newRow("binary") << int(BrivonTest::ToolMode::Binary);
        QTest::newRow("truncated") << int(BrivonTest::ToolMode::Truncated);
        QTest::newRow("killed") << int(BrivonTest::ToolMode::Killed);
    }

    // The fake tools misbehave as their mode says, and log who they are.
    void misbehavingTool()
    {
        QFETCH(int, mode);
        const auto m = static_cast<BrivonTest::ToolMode>(mode);
        const QByteArray output = "first line\nsecond line\n";
        const QString pidLog = BrivonTest::homeDir() + QStringLiteral("/pids");
        // The rows share one log path, so lines left by the row before would upset the counts
        // below.
        QFile::remove(pidLog);
        const QString tool
            = BrivonTest::writeMisbehavingTool(QStringLiteral("lspci"), m, output, pidLog);
        QProcess p;
        p.start(tool, QStringList());
        QVERIFY(p.waitForStarted());
        if (m == BrivonTest::ToolMode::Hangs) {
            QByteArray printed;
            // The macro evaluates its expression again at each try, so += gathers output that
            // arrives in pieces.
            QTRY_COMPARE(printed += p.readAllStandardOutput(), output);
            // Both lines must be there before the pids are read: an empty log would parse as pid
            // 0, and kill() with 0 signals the caller's own process group.
            QTRY_COMPARE(BrivonTest::readFile(pidLog).count('\n'), 2);
            p.terminate();
            // terminate() sends SIGTERM, which the hanging tool must outlast. That is why the
            // logged processes then get SIGKILL.
            QVERIFY(!p.waitForFinished(300));
            for (const QByteArray &line : BrivonTest::readFile(pidLog).trimmed().split('\n'))
                ::kill(line.split(' ').value(0).toInt(), SIGKILL);
            QVERIFY(p.waitForFinished());
            return;
        }
        qint64 floodBytes = 0;
        QByteArray printed;
        // Output can still be buffered after the process has ended, so the loop goes on until both
        // are done.
        while (p.state() != QProcess::NotRunning || p.bytesAvailable() > 0) {
            p.waitForReadyRead(100);
            const QByteArray chunk = p.readAllStandardOutput();
            // A flood is counted, not stored. output has 23 bytes, so at most 87 are kept: a first
            // chunk of 4096 adds 87 to printed and 4009 to floodBytes, and later chunks are just
            // counted.
            const int keep = m == BrivonTest::ToolMode::Floods
                ? qBound(0, output.size() + 64 - printed.size(), chunk.size())
                : chunk.size();
            printed += chunk.left(keep);
            floodBytes += chunk.size() - keep;
        }
        QCOMPARE(BrivonTest::readFile(pidLog).count('\n'), 1);
        switch (m) {
        case BrivonTest::ToolMode::Floods:
            QCOMPARE(printed.left(output.size()), output);
            // Kept and counted bytes together, less the 23 of the output, must come to 256 MiB, or
            // 268435456 bytes.
            QCOMPARE(floodBytes + printed.size() - output.size(), qint64(256) * 1024 * 1024);
            // The two repeats take 24 bytes and so fit into the 64 kept beyond the output.
            QVERIFY(printed.mid(output.size()).startsWith("second line\nsecond line\n"));
            break;
        case BrivonTest::ToolMode::Binary:
            QCOMPARE(printed, BrivonTest::misbehavingToolOutput(m, output));
            QVERIFY(printed.contains('\0'));
            for (char c : printed)
                QVERIFY(c == '\n' || c < 0x20 || c >= 0x7f);
            break;
        case BrivonTest::ToolMode::Killed:
            // Half of 23 rounds down to 11 bytes, which is exactly "first line\n".
            QCOMPARE(printed, output.left(output.size() / 2));
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);
            QCOMPARE(p.exitCode(), int(SIGKILL));
            // The checks after the switch expect a normal end, which a killed tool does not have.
            return;
        // Prints and Truncated end up here, since Hangs has returned above. A truncated tool still
        // ends normally with 0, unlike a killed one.
        default:
            QCOMPARE(printed, BrivonTest::misbehavingToolOutput(m, output));
            break;
        }
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }

    // Arguments come back exactly as the tool got them, blanks, tabs, line feeds,
    // backslashes and pattern characters included, one list a call.
    void recorderKeepsEachArgument()
    {
        const BrivonTest::FakeToolRecorder tool(QStringLiteral("brivon-recorded"));
        QVERIFY(!tool.anyRun());
        // The list holds values that a line-based log could confuse: an empty argument, a real
        // line feed next to a literal backslash and n, a trailing backslash, and -n, which echo
        // might take as an option.
        const QStringList odd { QStringLiteral("plain"), QStringLiteral("two words"), QString(),
            QStringLiteral("tab\there"), QStringLiteral("line\nfeed\n"),
            QStringLiteral("back\\slash"), QStringLiteral("\\n not a line feed"),
            QStringLiteral("a*b?[c]\\"), QStringLiteral("-n"), QStringLiteral("ünï\tcode") };
        int rc = -1;
        BrivonTest::runChild(QStringLiteral("brivon-recorded"), odd, &rc);
        QCOMPARE(rc, 0);
        // A call without arguments and a call with one empty argument must stay distinct, as {}
        // and { "" } in callArguments().
        BrivonTest::runChild(QStringLiteral("brivon-recorded"), {}, &rc);
        BrivonTest::runChild(QStringLiteral("brivon-recorded"), { QString() }, &rc);
        QVERIFY(tool.anyRun());
        QCOMPARE(tool.calls(), 3);
        QCOMPARE(tool.callArguments(), (QList<QStringList> { odd, {}, { QString() } }));
        // arguments() joins the calls into one list: the ten odd values, nothing from the second
        // call, and one empty string from the third.
        QCOMPARE(tool.arguments(), odd + QStringList { QString() });
        QCOMPARE(tool.callLines().value(1), QString());
    }

    // Recorded variables stand ahead of the arguments; the tool prints its file as it
    // is when it runs, then ends as its last script says.
    void recorderRecordsEnvironmentPrintsAndEnds()
    {
        const QString output = BrivonTest::homeDir() + QStringLiteral("/recorded-output");
        BrivonTest::FakeToolRecorder tool(QStringLiteral("brivon-recorded"));
        tool.recordEnvironment({ QStringLiteral("LC_ALL"), QStringLiteral("BRIVON_UNSET_HERE") })
            .printFile(output)
            .then("exit 3");
        int rc = -1;
        // The output file does not exist yet. The tool then prints nothing and still ends with 3.
        QCOMPARE(BrivonTest::runChild(QStringLiteral("brivon-recorded"), { QStringLiteral("-l") },
                     &rc, { QStringLiteral("LC_ALL=C") }),
            QByteArray());
        QCOMPARE(rc, 3);
        QVERIFY(BrivonTest::writeFile(output, "first\n"));
        QCOMPARE(BrivonTest::runChild(QStringLiteral("brivon-recorded"), { QStringLiteral("a b") },
                     &rc, { QStringLiteral("LC_ALL=fr_FR.UTF-8") }),
            QByteArray("first\n"));
        QCOMPARE(rc, 3);
        // callLines() joins with blanks and shows the unset variable with an empty value, so "a b"
        // looks like two arguments there. callArguments() leaves the variables out and keeps it as
        // one.
        QCOMPARE(tool.callLines(),
            (QStringList { QStringLiteral("LC_ALL=C BRIVON_UNSET_HERE= -l"),
                QStringLiteral("LC_ALL=fr_FR.UTF-8 BRIVON_UNSET_HERE= a b") }));
        QCOMPARE(tool.callArguments(),
            (QList<QStringList> { { QStringLiteral("-l") }, { QStringLiteral("a b") } }));
    }

    // Calls from many processes at once, each with a long argument, leave one whole
    // line each in the log: no line holds parts of two calls.
    void recorderLinesStayWholeUnderConcurrentCalls()
    {
        const BrivonTest::FakeToolRecorder tool(QStringLiteral("brivon-recorded"));
        const int processes = 12;
        const int callsEach = 25;
        QList<QStringList> expected;
        std::vector<std::unique_ptr<QProcess>> running;
        for (int p = 0; p < processes; ++p) {
            const QString name = QStringLiteral("process-%1").arg(p);
            // Each process has its own letter, a to l, so a line mixed from two calls would match
            // no expected entry.
            const QString filler = QString(1500, QLatin1Char('a' + p));
            for (int i = 1; i <= callsEach; ++i)
                expected << QStringList { name, QString::number(i), filler };
            // QProcess cannot be copied, so the vector holds pointers. start() does not wait for
            // the shell to end, which lets the twelve overlap.
            running.emplace_back(new QProcess);
            running.back()->start(QStringLiteral("/bin/sh"),
                { QStringLiteral("-c"),
                    QStringLiteral("i=1; while [ $i -le %1 ]; do brivon-recorded \"$1\" $i \"$2\"; "
                                   "i=$((i + 1)); done")
                        .arg(callsEach),
                    QStringLiteral("sh"), name, filler });
        }
        for (const auto &p : running) {
            QVERIFY(p->waitForFinished(60000));
            // The shell's exit code is that of the loop's last assignment, not of the recorder, so
            // lost calls show up in the count of 300 below.
            QCOMPARE(p->exitCode(), 0);
        }
        QCOMPARE(tool.calls(), processes * callsEach);
        QList<QStringList> got = tool.callArguments();
        // Calls from different processes land in no fixed order, so both lists are sorted the same
        // way. No argument here holds a line feed, which keeps the joined text unambiguous; that
        // "10" sorts before "2" does no harm.
        const auto byText = [](const QStringList &a, const QStringList &b) {
            return a.join(QLatin1Char('\n')) < b.join(QLatin1Char('\n'));
        };
        std::sort(got.begin(), got.end(), byText);
        std::sort(expected.begin(), expected.end(), byText);
        // The sizes are compared first because the loop indexes expected by the length of got.
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i)
            QCOMPARE(got.at(i), expected.at(i));
    }
};

// The class has Q_OBJECT in a .cpp file, so the moc output must be included after it for the
// meta-object code to be built.
BRIVON_TEST_MAIN(TestHarness)
#include "tst_harness.moc"
