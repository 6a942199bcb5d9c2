// SPDX-License-Identifier: LGPL-2.1-or-later
// Every machine-information call that runs a tool, driven through tools that hang,
// flood, print binary, stop short or are killed mid-output. Each row runs the call
// in a fresh probe process, in a private mount and PID namespace (so that nothing a
// row leaves behind outlives it), and checks that the call returns within its time
// limit, that memory stays bounded, that the answer is the documented one, and that
// no process the tool started is left.

#include "boundedvalue.h"
#include "probeclient.h"
#include "testharness.h"
#include "toolrun_p.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <unistd.h>

using BrivonTest::ToolMode;

namespace {

// Time a call may take beyond the limits of the tools it runs: start-up of the
// probe, the namespace and the fake tools, under the sanitizers too.
const int SlackMs = 4000;
// Peak memory a call may add: 100 MiB for a call that runs one tool, 64 MiB more for
// each further tool it runs at the same time. The runner reads at most 16 MiB from a
// tool; the text it decodes and the caller's parse of it (with the sanitizers' own
// bookkeeping) cost a few times that.
const qint64 MemoryPerToolKb = 64 * 1024;
const qint64 MemoryBaseKb = 36 * 1024;

QJsonObject device(int card, const QString &cardName, int number, const QString &name)
{
    return QJsonObject { { QStringLiteral("card"), card }, { QStringLiteral("cardName"), cardName },
        { QStringLiteral("device"), number }, { QStringLiteral("deviceName"), name } };
}

QJsonValue placeholderDevices()
{
    return QJsonArray { device(0, QStringLiteral("None"), 0, QStringLiteral("None")) };
}

QJsonObject fileSystem(const QString &name, const QString &total, const QString &used,
    const QString &available, int percent, const QString &mountedOn)
{
    return QJsonObject { { QStringLiteral("fileSystem"), name }, { QStringLiteral("total"), total },
        { QStringLiteral("used"), used }, { QStringLiteral("available"), available },
        { QStringLiteral("percent"), percent }, { QStringLiteral("mountedOn"), mountedOn } };
}

QJsonValue kernel(int major, int minor, int patch, const QString &text)
{
    return QJsonObject { { QStringLiteral("major"), major }, { QStringLiteral("minor"), minor },
        { QStringLiteral("patch"), patch }, { QStringLiteral("version"), text },
        { QStringLiteral("release"), text }, { QStringLiteral("name"), text },
        { QStringLiteral("full"), text } };
}

QString sha224(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha224).toHex());
}

QString trimmedText(const QByteArray &printed)
{
    return QString::fromUtf8(printed).trimmed();
}

QJsonValue lines(const QString &text, const QString &prefix = QString())
{
    QJsonArray list;
    for (const QString &line : text.split(QLatin1Char('\n')))
        list.append(prefix + line);
    return list;
}

// One machine-information call and the tool it runs.
struct Call
{
    QString name; // row label
    QString query; // probe query
    QString tool; // the tool that misbehaves
    QByteArray output; // its regular output
    // Answers when the tool prints its output, the first half of it, or binary noise.
    QJsonValue whenPrinted;
    QJsonValue whenTruncated;
    QJsonValue whenBinary;
    QJsonValue notFound; // the documented answer when the tool gives none
    int limitMs = BrivonPrivate::QUICK_TOOL_LIMIT_MS;
    int toolsAtOnce = 1; // runs of the tool that the call starts together
    // A row for a hung tool, left out where the limit is so long that the row would
    // hold up the whole test.
    bool hangRow = true;
    QMap<QString, QByteArray> others; // further tools the call runs, printing these
    QStringList nsrun;

    Call &limit(int ms)
    {
        limitMs = ms;
        return *this;
    }
    Call &together(int runs)
    {
        toolsAtOnce = runs;
        return *this;
    }
    Call &withoutHangRow()
    {
        hangRow = false;
        return *this;
    }
    Call &alsoRunning(const QMap<QString, QByteArray> &tools)
    {
        others = tools;
        others.remove(tool);
        return *this;
    }
    Call &on(const QStringList &machine)
    {
        nsrun += machine;
        return *this;
    }
};

Call call(const char *name, const char *query, const char *tool, const QByteArray &output,
    const QJsonValue &whenPrinted, const QJsonValue &whenTruncated, const QJsonValue &whenBinary,
    const QJsonValue &notFound)
{
    Call c;
    c.name = QLatin1String(name);
    c.query = QLatin1String(query);
    c.tool = QLatin1String(tool);
    c.output = output;
    c.whenPrinted = whenPrinted;
    c.whenTruncated = whenTruncated;
    c.whenBinary = whenBinary;
    c.notFound = notFound;
    return c;
}

struct Row
{
    Call call;
    ToolMode mode;
    QJsonValue expected;
};

const char *modeName(ToolMode mode)
{
    switch (mode) {
    case ToolMode::Prints:
        return "prints";
    case ToolMode::Hangs:
        return "hangs";
    case ToolMode::Floods:
        return "floods";
    case ToolMode::Binary:
        return "binary";
    case ToolMode::Truncated:
        return "truncated";
    case ToolMode::Killed:
        return "killed";
    }
    return "?";
}

QList<Call> calls()
{
    const QByteArray noise = BrivonTest::misbehavingToolOutput(ToolMode::Binary, QByteArray());
    const QString noiseText = trimmedText(noise);
    const QStringList osRelease { QStringLiteral("--put"), QStringLiteral("/etc/os-release"),
        BrivonTest::fixturePath(QStringLiteral("os/os-release-uos")), QStringLiteral("--hide"),
        QStringLiteral("/etc/lsb-release") };
    const QStringList recorderMachine { QStringLiteral("--tmpfs"), QStringLiteral("/opt"),
        QStringLiteral("--hide"), QStringLiteral("/usr/bin/pkexec"), QStringLiteral("--hide"),
        QStringLiteral("/usr/bin/kdesudo") };
    const QStringList oneDisk { QStringLiteral("--bind"),
        BrivonTest::fixturePath(QStringLiteral("block/sys-block")), QStringLiteral("/sys/block") };
    // The recorder runs all of these; the ones not under test print nothing.
    const QMap<QString, QByteArray> recorderTools { { QStringLiteral("uname"), QByteArray() },
        { QStringLiteral("lscpu"), QByteArray() }, { QStringLiteral("udevadm"), QByteArray() },
        { QStringLiteral("lspci"), QByteArray() } };
    const QByteArray properties = "DEVNAME=/dev/sda\nMAJOR=8\nMINOR=0\nID_SERIAL=HOSTILE-1\n";
    const QByteArray lspci
        = "00:02.0 VGA compatible controller: Intel UHD 630\n00:1f.3 Audio device: Intel\n";
    // A tool whose trimmed output is the answer.
    const auto listing
        = [&noiseText](const char *name, const char *tool, const QByteArray &output) {
              return call(name, tool, tool, output, trimmedText(output),
                  trimmedText(output.left(output.size() / 2)), noiseText, QString());
          };
    const QString none;
    return {
        call("architecture", "archName", "uname", "x86_64\n", QStringLiteral("x86_64"),
            QStringLiteral("x86"), none /* not one line of printable characters */, none),
        call("kernel", "kernel", "uname", "5.10.0-28-amd64\n",
            kernel(5, 10, 0, QStringLiteral("5.10.0-28-amd64")),
            kernel(5, 10, 0, QStringLiteral("5.10.0-2")), kernel(0, 0, 0, noiseText),
            kernel(0, 0, 0, none))
            .together(3) // uname -s, -v and -r
            .on(osRelease),
        call("cpu model", "model", "lscpu",
            "Architecture:        x86_64\nModel name:          Hostile CPU 9000\n",
            QStringLiteral("Hostile CPU 9000"), none, none, none)
            .on({ QStringLiteral("--bind"),
                BrivonTest::fixturePath(QStringLiteral("cpu/cpuinfo-without-model")),
                QStringLiteral("/proc/cpuinfo") }),
        call("desktop", "desktop", "update-alternatives",
            "link currently points to /usr/bin/gnome-session\n/usr/bin/startkde - priority 40\n",
            1 /* KDE */, 0 /* GNOME */, 9, 9),
        call("block properties", "blockProps:/dev/sda", "udevadm", properties,
            lines(QString::fromUtf8(properties)),
            lines(QString::fromUtf8(properties.left(properties.size() / 2))),
            lines(QString::fromUtf8(noise)), lines(none)),
        call("disk fingerprint", "fingerprint", "udevadm", properties, sha224("HOSTILE-1 "),
            sha224("") /* no MINOR line: no device */, sha224(""), sha224(""))
            .on(oneDisk),
        call("file systems", "df", "df",
            "Filesystem     1K-blocks  Used Available Use% Mounted on\n"
            "/dev/sda1          100    40        60  40% /\n"
            "tmpfs               10     0        10   0% /run\n",
            QJsonArray {
                fileSystem(QStringLiteral("/dev/sda1"), QStringLiteral("102400"),
                    QStringLiteral("40960"), QStringLiteral("61440"), 40, QStringLiteral("/")),
                fileSystem(QStringLiteral("tmpfs"), QStringLiteral("10240"), QStringLiteral("0"),
                    QStringLiteral("10240"), 0, QStringLiteral("/run")) },
            QJsonArray(), QJsonArray(), QJsonArray())
            .limit(BrivonPrivate::DF_LIMIT_MS),
        call("capture devices", "arecord", "arecord",
            "**** List of CAPTURE Hardware Devices ****\n"
            "card 1: PCH [HDA Intel PCH], device 2: ALC3246 Analog [ALC3246 Analog]\n"
            "  Subdevices: 1/1\n",
            QJsonArray { device(1, QStringLiteral("PCH [HDA Intel PCH]"), 2,
                QStringLiteral("ALC3246 Analog [ALC3246 Analog]")) },
            placeholderDevices(), placeholderDevices(), placeholderDevices())
            .limit(BrivonPrivate::ARECORD_LIMIT_MS),
        call("sinks", "pacmd", "pacmd",
            "1 sink(s) available.\n  * index: 0\n\tname: <alsa_output.pci>\n\tproperties:\n"
            "\t\talsa.card = \"0\"\n\t\talsa.card_name = \"HDA Intel\"\n\t\talsa.device = \"3\"\n"
            "\tports:\n\t\thdmi-output-0: HDMI / DisplayPort (priority 5900)\n"
            "\tactive port: <hdmi-output-0>\n",
            QJsonArray {
                device(0, QStringLiteral("HDA Intel"), 3, QStringLiteral("HDMI / DisplayPort")) },
            QJsonArray { device(0, QStringLiteral("HDA I"), 0, QStringLiteral("None")) },
            placeholderDevices(), placeholderDevices()),
        listing("pci listing", "lspci", lspci),
        listing("hardware listing", "lshw", "hostile\n    description: Computer\n")
            .limit(BrivonPrivate::SLOW_TOOL_LIMIT_MS),
        listing("glx listing", "glxinfo", "name of display: :0\nOpenGL renderer string: llvmpipe\n")
            .limit(BrivonPrivate::SLOW_TOOL_LIMIT_MS)
            .withoutHangRow(),
        call("gpu", "gpu", "lspci", lspci, QStringLiteral("Intel UHD 630"), QStringLiteral("Int"),
            none, none),
        call("recorder gpu", "recorderField:gpuType", "lspci", lspci,
            QStringLiteral("Intel UHD 630"), QStringLiteral("Int"), none, none)
            .alsoRunning(recorderTools)
            .on(recorderMachine),
        call("common recorder disk", "commonRecorderField:hardDiskHash", "udevadm", properties,
            sha224("HOSTILE-1 "), sha224(""), sha224(""), sha224(""))
            .alsoRunning(recorderTools)
            .on(recorderMachine + oneDisk),
    };
}

QJsonValue expectedAnswer(const Call &call, ToolMode mode)
{
    switch (mode) {
    case ToolMode::Prints:
        return call.whenPrinted;
    case ToolMode::Truncated:
        return call.whenTruncated;
    case ToolMode::Binary:
        return call.whenBinary;
    case ToolMode::Floods:
    case ToolMode::Hangs:
    case ToolMode::Killed:
        break;
    }
    return call.notFound;
}

QList<Row> rows()
{
    QList<Row> list;
    for (const Call &call : calls()) {
        for (ToolMode mode : { ToolMode::Prints, ToolMode::Hangs, ToolMode::Floods,
                 ToolMode::Binary, ToolMode::Truncated, ToolMode::Killed }) {
            if (mode != ToolMode::Hangs || call.hangRow)
                list.append(Row { call, mode, expectedAnswer(call, mode) });
        }
    }
    return list;
}

QString rowName(const Row &row)
{
    return row.call.name + QLatin1Char(' ') + QLatin1String(modeName(row.mode));
}

// A first thread creates the recorder while lspci hangs; a second asks for it 300 ms later.
Row twoThreadsRow()
{
    Call call;
    for (const Call &c : calls()) {
        if (c.name == QLatin1String("recorder gpu"))
            call = c;
    }
    call.name = QStringLiteral("two threads");
    call.query = QStringLiteral("twoThreads:300");
    return Row { call, ToolMode::Hangs, QJsonValue() };
}

struct Outcome
{
    ProbeClient::Result result;
    qint64 wallMs = 0;
};

// The time the wrapper lets a row run before it kills the row's whole PID namespace:
// only a call that never returns meets it, also on a machine under heavy load. The
// call's own time, measured in the probe, is what the row checks against the limit.
int rowDeadlineMs(const Call &call)
{
    return 2 * call.limitMs + 60000;
}

Outcome runRow(const Row &row, const QString &dir)
{
    QDir().mkpath(dir);
    const QString pidLog = dir + QStringLiteral("/pids");
    BrivonTest::writeMisbehavingTool(row.call.tool, row.mode, row.call.output, pidLog, dir);
    for (auto it = row.call.others.constBegin(); it != row.call.others.constEnd(); ++it)
        BrivonTest::writeMisbehavingTool(it.key(), ToolMode::Prints, it.value(), pidLog, dir);
    // The PID namespace's own /proc is mounted by nsrun, in the private mount namespace
    // that it also makes where the root is no mount point (a chroot).
    QStringList pidNamespace { QStringLiteral("/usr/bin/unshare"), QStringLiteral("--pid"),
        QStringLiteral("--kill-child") };
    if (geteuid() != 0)
        pidNamespace << QStringLiteral("--user") << QStringLiteral("--map-root-user");
    Outcome o;
    int rc = -1;
    BrivonTest::runChild(pidNamespace.first(), pidNamespace.mid(1) << QStringLiteral("true"), &rc);
    if (rc != 0) {
        o.result.unavailable = QStringLiteral("no private PID namespace here (%1 failed)")
                                   .arg(pidNamespace.join(QLatin1Char(' ')));
        return o;
    }
    const QStringList launcher
        = QStringList { QStringLiteral("/usr/bin/timeout"), QStringLiteral("-s"),
              QStringLiteral("KILL"), QString::number(rowDeadlineMs(row.call) / 1000.0, 'f', 1) }
        + pidNamespace;
    const QStringList env { QStringLiteral("PATH=") + dir + QLatin1Char(':')
            + qEnvironmentVariable("PATH"),
        QStringLiteral("BRIVON_TOOL_PIDS=") + pidLog,
        // Under the address sanitizer freed memory counts as freed, not as held in quarantine.
        QStringLiteral("ASAN_OPTIONS=") + qEnvironmentVariable("ASAN_OPTIONS")
            + QStringLiteral(":quarantine_size_mb=1") };
    QElapsedTimer clock;
    clock.start();
    o.result = ProbeClient::runLaunched(launcher,
        QStringList { QStringLiteral("--proc") } + row.call.nsrun,
        { QStringLiteral("measured:") + row.call.query }, env, rowDeadlineMs(row.call) + 30000);
    o.wallMs = clock.elapsed();
    return o;
}

} // namespace

class TestComputerInfoHostile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void misbehavingTool_data();
    void misbehavingTool();
    void secondCallerWhileGathering();

private:
    QHash<QString, Outcome> m_outcomes;
};

// Rows take seconds each when a tool hangs, so all of them run at once up front; the
// rows that hang only sleep, the others take turns in a few slots.
void TestComputerInfoHostile::initTestCase()
{
    const QList<Row> all = rows() << twoThreadsRow();
    QMutex mutex;
    QSemaphore busySlots(4);
    QList<QThread *> threads;
    int n = 0;
    for (const Row &row : all) {
        const QString dir = BrivonTest::homeDir() + QStringLiteral("/../rows/%1").arg(n++);
        threads.append(QThread::create([this, row, dir, &mutex, &busySlots] {
            const bool busy = row.mode != ToolMode::Hangs;
            if (busy)
                busySlots.acquire();
            const Outcome o = runRow(row, dir);
            if (busy)
                busySlots.release();
            QMutexLocker locker(&mutex);
            m_outcomes.insert(rowName(row), o);
        }));
        threads.constLast()->start();
    }
    for (QThread *t : threads) {
        t->wait();
        delete t;
    }
}

void TestComputerInfoHostile::misbehavingTool_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<qint64>("memoryCapKb");
    QTest::addColumn<QString>("expected");
    for (const Row &row : rows()) {
        const QString name = rowName(row);
        QTest::newRow(qPrintable(name))
            << name << row.call.limitMs << MemoryBaseKb + row.call.toolsAtOnce * MemoryPerToolKb
            << boundedForm(row.expected);
    }
}

void TestComputerInfoHostile::misbehavingTool()
{
    QFETCH(QString, name);
    QFETCH(int, limitMs);
    QFETCH(qint64, memoryCapKb);
    QFETCH(QString, expected);
    QVERIFY(m_outcomes.contains(name));
    const Outcome o = m_outcomes.value(name);
    if (!o.result.unavailable.isEmpty())
        BRIVON_SKIP_FOR_WANT_OF(o.result.unavailable);
    QVERIFY2(o.result.ok,
        qPrintable(QStringLiteral("no answer within %1 ms; the row was ended after %2 ms (%3)")
                       .arg(limitMs + SlackMs)
                       .arg(o.wallMs)
                       .arg(o.result.error)));
    const QJsonObject m = o.result.at(0).toObject();
    QVERIFY2(!m.contains(QStringLiteral("memoryCapKb")),
        qPrintable(QStringLiteral("memory grew by %1 KiB before the call returned")
                       .arg(m.value(QStringLiteral("memoryCapKb")).toDouble())));
    const qint64 ms = static_cast<qint64>(m.value(QStringLiteral("ms")).toDouble());
    QVERIFY2(ms <= limitMs + SlackMs,
        qPrintable(QStringLiteral("took %1 ms, limit %2 ms").arg(ms).arg(limitMs)));
    const qint64 growthKb = static_cast<qint64>(m.value(QStringLiteral("hwmGrowthKb")).toDouble());
    qInfo("%s: returned after %lld ms (limit %d ms), peak memory +%lld KiB", qPrintable(name), ms,
        limitMs, growthKb);
    QVERIFY2(growthKb < memoryCapKb,
        qPrintable(QStringLiteral("peak memory grew by %1 KiB").arg(growthKb)));
    QCOMPARE(m.value(QStringLiteral("value")).toString(), expected);
    const QStringList left = m.value(QStringLiteral("left")).toVariant().toStringList();
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral(", "))));
}

// While a first thread creates the recorder and its collection waits on a hung tool,
// a second thread asking for the recorder is not held past the collection's limits,
// and both get the same recorder.
void TestComputerInfoHostile::secondCallerWhileGathering()
{
    const Row row = twoThreadsRow();
    const Outcome o = m_outcomes.value(rowName(row));
    const Call &call = row.call;
    PROBE_REQUIRE(o.result);
    const QJsonObject m = o.result.at(0).toObject();
    QVERIFY2(m.contains(QStringLiteral("value")),
        qPrintable(QStringLiteral("no answer after %1 ms: %2").arg(o.wallMs).arg(o.result.error)));
    const QJsonObject answer
        = QJsonDocument::fromJson(m.value(QStringLiteral("value")).toString().toUtf8())
              .array()
              .at(0)
              .toObject();
    const qint64 firstMs = static_cast<qint64>(answer.value(QStringLiteral("firstMs")).toDouble());
    const qint64 secondMs
        = static_cast<qint64>(answer.value(QStringLiteral("secondMs")).toDouble());
    QVERIFY2(
        firstMs >= 0 && firstMs <= call.limitMs + SlackMs, qPrintable(QString::number(firstMs)));
    QVERIFY2(
        secondMs >= 0 && secondMs <= call.limitMs + SlackMs, qPrintable(QString::number(secondMs)));
    QVERIFY(answer.value(QStringLiteral("bothSet")).toBool());
    QVERIFY(answer.value(QStringLiteral("same")).toBool());
}

BRIVON_TEST_MAIN(TestComputerInfoHostile)

#include "tst_computerinfo_hostile.moc"
