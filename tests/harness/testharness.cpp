// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdlib>
#include <unistd.h>

namespace {

// Gives each test process a private directory tree and supplies the fakes and probes that tests
// use to observe child programs. prepareProcess() creates the tree and stores its path in g_root,
// which the home, the fake bin directory and the recorder logs are all built from, so it has to
// run before them. Fake tools are shell scripts written into that bin directory; they report back
// through log or pid files, which the C++ side later reads and parses. Recorders rewrite their
// script whenever a setting changes, while misbehaving tools are written once for a chosen
// failure.
QString g_root;

void removeRoot()
{
    // An empty path must never reach QDir, which would take it for the current directory and
    // delete that. A BRIVON_KEEP_TEST_HOME set to nothing counts as unset.
    if (!g_root.isEmpty() && qEnvironmentVariableIsEmpty("BRIVON_KEEP_TEST_HOME"))
        QDir(g_root).removeRecursively();
}

} // namespace

namespace BrivonTest {

void prepareProcess()
{
    // A second call keeps the first root, so paths already handed out stay valid.
    if (!g_root.isEmpty())
        return;
    // mkdtemp() replaces the six X's in place, so the buffer holds the real path afterwards.
    QByteArray tmpl = QDir::tempPath().toLocal8Bit() + "/brivon-test-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        qFatal("cannot create the temporary test root");
    // This has to be set before homeDir() and fakeBinDir() are used below, because both are built
    // from it.
    g_root = QString::fromLocal8Bit(tmpl);
    QDir root(g_root);
    root.mkpath(QStringLiteral("home"));
    root.mkpath(QStringLiteral("bin"));
    root.mkpath(QStringLiteral("runtime"));
    // The runtime directory is for its owner alone, as XDG_RUNTIME_DIR demands; Qt checks this
    // too.
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", QFile::encodeName(homeDir()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.filePath(QStringLiteral("runtime"))));
    // Nothing of the developer's own desktop may leak into a test.
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CACHE_HOME");
    // The old PATH stays behind the fake directory, so a tool without a fake is still found.
    qputenv("PATH", QFile::encodeName(fakeBinDir()) + ':' + qgetenv("PATH"));
    // Registered during the run, after g_root was constructed, so the handler runs before g_root
    // is destroyed.
    std::atexit(removeRoot);
}

// Before prepareProcess() this would be plain "/home", outside the test tree.
QString homeDir()
{
    return g_root + QStringLiteral("/home");
}

QString settingsFileOf(const QString &home)
{
    return home + QStringLiteral("/.halvora/tolvane.cfg");
}

QString defaultStoreOf(const QString &home)
{
    return home + QStringLiteral("/.halvora/brivon-clUsrBhv");
}

QString fakeBinDir()
{
    return g_root + QStringLiteral("/bin");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

// A file that cannot be opened reads the same as an empty one. The pid helpers below count on
// that: no file yet simply parses as no pid.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QString writeFakeTool(const QString &name, const QByteArray &script, const QString &dir)
{
    const QString path = (dir.isEmpty() ? fakeBinDir() : dir) + QLatin1Char('/') + name;
    // Unlinking first gives the script a new inode: a shell still running the old script keeps its
    // own text, and a symbolic link at this path is replaced instead of written through.
    QFile::remove(path);
    if (!writeFile(path, script))
        return QString();
    QFile::setPermissions(path,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther);
    return path;
}

QString fixturePath(const QString &relative)
{
    return QStringLiteral(BRIVON_FIXTURES_DIR "/") + relative;
}

QString nsrunPath()
{
    return QStringLiteral(BRIVON_HARNESS_DIR "/nsrun");
}

bool inNamespace()
{
    return qgetenv("BRIVON_NSRUN_ACTIVE") == "1";
}

QString namespaceUnavailableReason()
{
    // A reason passed in the environment wins over the general one, and is returned even if the
    // active flag is set.
    const QString reason = qEnvironmentVariable("BRIVON_NSRUN_UNAVAILABLE");
    if (!reason.isEmpty())
        return reason;
    if (!inNamespace())
        return QStringLiteral("not started through tests/harness/nsrun");
    return QString();
}

bool isMachineRoot()
{
    if (::geteuid() != 0)
        return false;
    // The initial user namespace maps every id onto itself.
    const QList<QByteArray> map
        = readFile(QStringLiteral("/proc/self/uid_map")).simplified().split(' ');
    // The whole map must be one line reading 0 0 4294967295. A namespace made for user 1000 could
    // read "0 1000 1", which fails at the second field; a map of several lines gives more than
    // three fields.
    return map.size() == 3 && map.at(0) == "0" && map.at(1) == "0" && map.at(2) == "4294967295";
}

bool underCi()
{
    return qgetenv("CI") == "true";
}

QByteArray runChild(const QString &program, const QStringList &arguments, int *exitCode,
    const QStringList &extraEnvironment)
{
    QProcess p;
    if (!extraEnvironment.isEmpty()) {
        // Starting from the full system environment matters, because the set passed to QProcess
        // replaces the inherited one entirely.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &kv : extraEnvironment) {
            // Only the first equals sign separates, so "A=b=c" sets A to "b=c".
            const int eq = kv.indexOf(QLatin1Char('='));
            env.insert(kv.left(eq), kv.mid(eq + 1));
        }
        p.setProcessEnvironment(env);
    }
    p.start(program, arguments);
    // There is no time limit here: a child that never ends blocks the test.
    p.waitForFinished(-1);
    // A child ended by a signal is reported as -1, which no normal exit code can be.
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

bool waitForLeftChild(const QString &pidFile)
{
    QElapsedTimer timer;
    timer.start();
    bool ok = false;
    int pid = 0;
    // Polls because the tool may not have written its pid yet. The file must hold a single number:
    // "123 120" fails to parse and counts as 0. Both loops share the one 30 second timer.
    while (timer.elapsed() < 30000 && (pid = readFile(pidFile).trimmed().toInt(&ok)) <= 0)
        QTest::qWait(20);
    if (pid <= 0)
        return false;
    // A zombie still has its /proc entry, so the entry vanishes only once the parent has reaped
    // the child.
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    while (timer.elapsed() < 30000 && QFileInfo::exists(proc))
        QTest::qWait(20);
    // The process object deletes itself later, from the event loop.
    QTest::qWait(100);
    return !QFileInfo::exists(proc);
}

bool childIsGone(const QString &pidFile)
{
    bool ok = false;
    const int pid = readFile(pidFile).trimmed().toInt(&ok);
    // A missing or unreadable pid gives false, so a tool that never started is not mistaken for
    // one that has gone.
    return ok && pid > 0 && !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

namespace {

    // Makes one shell word of any text. A single quote closes the string, adds an escaped quote
    // and reopens it: a'b becomes 'a'\''b'.
    QByteArray shellQuoted(const QString &text)
    {
        QByteArray bytes = QFile::encodeName(text);
        bytes.replace('\'', "'\\''");
        return '\'' + bytes + '\'';
    }

    // The fields of a recorder's log line are separated by tabs; these three bytes
    // stand escaped inside a field, so that one line holds one call whatever its
    // arguments are.
    const char RecorderFieldFunction[] = R"sh(brivon_field() {
    brivon_s=$1
    case $brivon_s in
    *\\* | *"$brivon_nl"* | *"$brivon_tab"*)
        brivon_e=
        while [ -n "$brivon_s" ]; do
            brivon_c=${brivon_s%"${brivon_s#?}"}
            brivon_s=${brivon_s#?}
            case $brivon_c in
            \\) brivon_e="$brivon_e\\\\" ;;
            "$brivon_nl") brivon_e="$brivon_e\\n" ;;
            "$brivon_tab") brivon_e="$brivon_e\\t" ;;
            *) brivon_e=$brivon_e$brivon_c ;;
            esac
        done
        brivon_s=$brivon_e
        ;;
    esac
    brivon_line=$brivon_line$brivon_tab$brivon_s
}
)sh";

    // Reverses brivon_field for one field. It must run after the line is split at tabs, since it
    // can bring real tabs and newlines back.
    QByteArray unescapedField(const QByteArray &field)
    {
        QByteArray out;
        out.reserve(field.size());
        for (int i = 0; i < field.size(); ++i) {
            const char c = field.at(i);
            // A lone backslash at the very end has nothing to escape and is kept as it is.
            if (c != '\\' || i + 1 == field.size()) {
                out += c;
                continue;
            }
            const char next = field.at(++i);
            out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        }
        return out;
    }

} // namespace

FakeToolRecorder::FakeToolRecorder(const QString &name, const QByteArray &then)
    : m_name(name), m_log(g_root + QLatin1Char('/') + name + QStringLiteral(".calls")), m_then(then)
{
    // A log left by an earlier recorder of the same name would otherwise count as calls of this
    // one.
    QFile::remove(m_log);
    writeTool();
}

FakeToolRecorder::~FakeToolRecorder()
{
    // With the fake gone, a real tool of that name further along PATH is found again.
    QFile::remove(m_tool);
    QFile::remove(m_log);
}

FakeToolRecorder &FakeToolRecorder::recordEnvironment(const QStringList &names)
{
    // Set this before the first call: recorded() splits old lines by the current number of names
    // too.
    m_environment = names;
    writeTool();
    return *this;
}

FakeToolRecorder &FakeToolRecorder::printFile(const QString &path)
{
    m_printed = path;
    writeTool();
    return *this;
}

FakeToolRecorder &FakeToolRecorder::then(const QByteArray &script)
{
    m_then = script;
    writeTool();
    return *this;
}

void FakeToolRecorder::writeTool()
{
    // The line starts with the script's base name, so even a call without arguments leaves a
    // non-empty line.
    QByteArray script = "#!/bin/sh\nbrivon_nl='\n'\nbrivon_tab='\t'\nbrivon_line=${0##*/}\n";
    script += RecorderFieldFunction;
    for (const QString &variable : qAsConst(m_environment)) {
        const QByteArray v = variable.toLatin1();
        // The name is pasted into the script as it stands, so it must be a valid shell variable
        // name.
        script += "brivon_field \"" + v + "=${" + v + "-}\"\n";
    }
    // The loop does not shift the arguments, so "$@" is still complete for the text that runs
    // last. The call is logged before anything is printed, so it is on record even if that text
    // never returns.
    script += "for brivon_a in \"$@\"; do brivon_field \"$brivon_a\"; done\n"
              "printf '%s\\n' \"$brivon_line\" >>"
        + shellQuoted(m_log) + '\n';
    // The absolute path keeps a fake cat on PATH from being run here.
    if (!m_printed.isEmpty())
        script += "/bin/cat " + shellQuoted(m_printed) + " 2>/dev/null\n";
    script += m_then + '\n';
    m_tool = writeFakeTool(m_name, script);
}

QList<FakeToolRecorder::Call> FakeToolRecorder::recorded() const
{
    QList<Call> calls;
    const QList<QByteArray> lines = readFile(m_log).split('\n');
    for (const QByteArray &line : lines) {
        // The newline ending the last call leaves an empty piece after the split, which is no
        // call.
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split('\t');
        Call call;
        for (int i = 1; i < fields.size(); ++i) {
            const QString field = QString::fromUtf8(unescapedField(fields.at(i)));
            // Field 0 is the tool's name. With one recorded variable, the fields tool, A=1, x, y
            // give A=1 as environment and x, y as arguments.
            if (i <= m_environment.size())
                call.environment << field;
            else
                call.arguments << field;
        }
        calls << call;
    }
    return calls;
}

int FakeToolRecorder::calls() const
{
    return recorded().size();
}

bool FakeToolRecorder::anyRun() const
{
    // The first call creates the log and the constructor removed any older one, so existence alone
    // is enough.
    return QFileInfo::exists(m_log);
}

QStringList FakeToolRecorder::arguments() const
{
    // Boundaries between calls are lost: "a b" followed by "c" gives a, b, c.
    QStringList all;
    for (const Call &call : recorded())
        all << call.arguments;
    return all;
}

QList<QStringList> FakeToolRecorder::callArguments() const
{
    QList<QStringList> all;
    for (const Call &call : recorded())
        all << call.arguments;
    return all;
}

QStringList FakeToolRecorder::callLines() const
{
    QStringList lines;
    for (const Call &call : recorded())
        lines << (call.environment + call.arguments).join(QLatin1Char(' '));
    return lines;
}

namespace {

    // Bytes no parser of tool output can take for a key or a value: no printable ASCII
    // at all, lines of 61 bytes. Always the same bytes, so that a failure repeats.
    QByteArray binaryNoise()
    {
        QByteArray bytes;
        bytes.reserve(64 * 1024);
        quint32 state = 12345;
        while (bytes.size() < 64 * 1024) {
            // Unsigned arithmetic wraps by definition, so the sequence is the same on every
            // machine.
            state = state * 1103515245u + 12345u;
            char c = static_cast<char>((state >> 16) & 0xff);
            // Positions 60, 121 and so on get the newline. Elsewhere printable bytes and stray
            // newlines get the high bit: 0x41 becomes 0xC1, 0x0A becomes 0x8A.
            if (bytes.size() % 61 == 60)
                c = '\n';
            else if ((c >= 0x20 && c < 0x7f) || c == '\n')
                c = static_cast<char>(static_cast<unsigned char>(c) | 0x80);
            bytes.append(c);
        }
        return bytes;
    }

    QByteArray firstHalf(const QByteArray &output)
    {
        // Rounds down: 7 bytes give 3.
        return output.left(output.size() / 2);
    }

    QByteArray lastLine(const QByteArray &output)
    {
        const QList<QByteArray> lines = output.split('\n');
        // Searches backwards because output ending in a newline splits into a last piece that is
        // empty.
        for (int i = lines.size() - 1; i >= 0; --i) {
            if (!lines.at(i).isEmpty())
                return lines.at(i);
        }
        return QByteArrayLiteral("x");
    }

} // namespace

// Shares its helpers with writeMisbehavingTool(), so the expected bytes match what the script
// prints.
QByteArray misbehavingToolOutput(ToolMode mode, const QByteArray &output)
{
    switch (mode) {
    case ToolMode::Prints:
        return output;
    case ToolMode::Binary:
        return binaryNoise();
    case ToolMode::Truncated:
        return firstHalf(output);
    case ToolMode::Hangs:
    case ToolMode::Floods:
    case ToolMode::Killed:
        break;
    }
    return QByteArray();
}

QString writeMisbehavingTool(const QString &name, ToolMode mode, const QByteArray &output,
    const QString &pidLog, const QString &dir)
{
    const QString base = (dir.isEmpty() ? fakeBinDir() : dir) + QLatin1Char('/') + name;
    // The output goes through a file beside the tool, so bytes such as NUL need not pass through
    // shell text.
    const QString printedFile = base + QStringLiteral(".printed");
    QByteArray printed = output;
    if (mode == ToolMode::Binary)
        printed = binaryNoise();
    else if (mode == ToolMode::Truncated || mode == ToolMode::Killed)
        printed = firstHalf(output);
    if (!writeFile(printedFile, printed))
        return QString();
    const QByteArray log = shellQuoted(pidLog);
    // The fifth field of /proc/PID/stat is the process group. Both ids are logged before any
    // output, so a reader that has seen output can already find them.
    QByteArray script = "#!/bin/sh\n"
                        "read -r _ _ _ _ pgid _ < /proc/$$/stat\n"
                        "echo \"$$ $pgid\" >> "
        + log + "\n/bin/cat " + shellQuoted(printedFile) + "\n";
    switch (mode) {
    case ToolMode::Prints:
    case ToolMode::Binary:
    case ToolMode::Truncated:
        script += "exit 0\n";
        break;
    // Ignored signals stay ignored across fork and exec, so both sleeps inherit the trap. The
    // final exec keeps the process id, so the one logged at the start remains right.
    case ToolMode::Hangs:
        // The child keeps standard output open too, so a runner that waits for the
        // end of the output waits for it as well.
        script += "trap '' TERM INT HUP\n"
                  "/bin/sleep 100000 &\n"
                  "echo \"$! $pgid\" >> "
            + log + "\nexec /bin/sleep 100000\n";
        break;
    case ToolMode::Floods: {
        const QString lineFile = base + QStringLiteral(".line");
        if (!writeFile(lineFile, lastLine(output)))
            return QString();
        // The double dash keeps a line starting with a hyphen from being read as an option. head
        // stops after 256 * 1024 * 1024 = 268435456 bytes, and the closed pipe then ends yes.
        script += "/usr/bin/yes -- \"$(/bin/cat " + shellQuoted(lineFile)
            + ")\" | /usr/bin/head -c 268435456\nexit 0\n";
        break;
    }
    case ToolMode::Killed:
        // cat has finished by now, so the whole first half is written before the kill.
        script += "kill -KILL $$\n";
        break;
    }
    return writeFakeTool(name, script, dir);
}

// The old state is read before the new value is set. Only the pointer to the name is kept, so the
// name must outlive the object, as a literal does. Overrides of the same variable must end in
// reverse order to restore the first value.
EnvironmentOverride::EnvironmentOverride(const char *name, const QByteArray &value)
    : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
{
    qputenv(name, value);
}

EnvironmentOverride::EnvironmentOverride(const char *name, const QString &value)
    : EnvironmentOverride(name, QFile::encodeName(value))
{ }

EnvironmentOverride::EnvironmentOverride(const char *name, const char *value)
    : EnvironmentOverride(name, QByteArray(value))
{ }

EnvironmentOverride::~EnvironmentOverride()
{
    // A variable that was set but empty is put back as empty, not unset.
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

} // namespace BrivonTest
