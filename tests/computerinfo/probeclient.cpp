// SPDX-License-Identifier: LGPL-2.1-or-later
#include "probeclient.h"

#include "testharness.h"

#include <QJsonDocument>
#include <QProcess>

namespace ProbeClient {

// Runs a probe program as a child process and turns the JSON object it prints into a Result. The
// three entry points differ only in the command line they build: the probe alone, the probe under
// nsrun, or nsrun itself under a launcher. Each hands that line to one shared helper, which blocks
// until the child ends or the time limit passes.
QString probePath()
{
    return QStringLiteral(BRIVON_PROBE_PATH);
}

QString hoistrunStandIn()
{
    return BrivonTest::fixturePath(QStringLiteral("privilege/hoistrun"));
}

namespace {

    Result run(const QString &program, const QStringList &arguments,
        const QStringList &extraEnvironment, int timeoutMs = 120000)
    {
        Result r;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &kv : extraEnvironment) {
            // Splits at the first '=', so "A=b=c" sets A to "b=c" and "A=" sets it empty, while a
            // bare "A" removes the inherited variable.
            const int eq = kv.indexOf(QLatin1Char('='));
            if (eq < 0)
                env.remove(kv);
            else
                env.insert(kv.left(eq), kv.mid(eq + 1));
        }
        p.setProcessEnvironment(env);
        p.start(program, arguments);
        // Also false when the program could not be started, hence errorString() in the message. On
        // this return, destroying p kills a child that is still running.
        if (!p.waitForFinished(timeoutMs)) {
            r.error = QStringLiteral("probe did not finish: ") + p.errorString();
            return r;
        }
        const QByteArray out = p.readAllStandardOutput();
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(out, &parseError);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !doc.isObject()) {
            // The last arg() call fills %2 and %3 in one pass, so a "%3" within the child's own
            // output stays as text.
            r.error = QStringLiteral("probe failed (exit %1): %2 %3")
                          .arg(p.exitCode())
                          .arg(QString::fromLocal8Bit(out),
                              QString::fromLocal8Bit(p.readAllStandardError()));
            return r;
        }
        r.answers = doc.object();
        // A reported reason leaves ok false and error empty, which is why PROBE_REQUIRE tests
        // unavailable first.
        r.unavailable = r.answers.value(QStringLiteral("unavailable")).toString();
        r.ok = r.unavailable.isEmpty();
        return r;
    }

    // The product's install tree is always a private, empty one, whether or not this
    // machine has one (a real machine UUID store, or one that scripts/demo left as
    // root, must not change a result): the scenario's own files are put on it. The
    // machine's recording switches are out of sight too.
    QStringList withPrivateInstall(const QStringList &options)
    {
        return QStringList { QStringLiteral("--tmpfs"), QStringLiteral("/opt"),
            QStringLiteral("--hide"), QStringLiteral("/etc/brivon") }
        + options;
    }

} // namespace

Result runInNamespace(const QStringList &nsrunOptions, const QStringList &queries,
    const QStringList &extraEnvironment, const QStringList &wrapper)
{
    QStringList args = withPrivateInstall(nsrunOptions);
    args << QStringLiteral("--") << wrapper << probePath() << QStringLiteral("--namespace")
         << queries;
    return run(BrivonTest::nsrunPath(), args, extraEnvironment);
}

Result runLaunched(const QStringList &launcher, const QStringList &nsrunOptions,
    const QStringList &queries, const QStringList &extraEnvironment, int timeoutMs)
{
    // A launcher of {"timeout", "60"} runs timeout with "60", the nsrun path, then nsrun's
    // options.
    QStringList args = launcher.mid(1) + QStringList { BrivonTest::nsrunPath() }
        + withPrivateInstall(nsrunOptions);
    args << QStringLiteral("--") << probePath() << QStringLiteral("--namespace") << queries;
    return run(launcher.value(0), args, extraEnvironment, timeoutMs);
}

Result runPlain(const QStringList &queries, const QStringList &extraEnvironment)
{
    return run(probePath(), queries, extraEnvironment);
}

} // namespace ProbeClient
