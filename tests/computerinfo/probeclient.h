// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_TEST_PROBECLIENT_H
#define BRIVON_TEST_PROBECLIENT_H

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Runs tests/computerinfo/probe.cpp as a real child process and reads its answers.
namespace ProbeClient {

struct Result
{
    bool ok = false; // the child ran and printed an answer
    QString unavailable; // why the namespace could not be made, when it could not
    QString error; // what went wrong otherwise
    QJsonObject answers; // "0", "1", ... in query order

    QJsonValue at(int i) const { return answers.value(QString::number(i)); }
    QString text(int i) const { return at(i).toString(); }
};

// Runs the probe inside tests/harness/nsrun with the given nsrun options (the probe
// refuses to answer when the namespace could not be made). A wrapper, such as
// {"unshare", "--net", "sh", "-c", "...", "sh"}, goes between nsrun and the probe.
Result runInNamespace(const QStringList &nsrunOptions, const QStringList &queries,
    const QStringList &extraEnvironment = QStringList(),
    const QStringList &wrapper = QStringList());

// Runs the probe in the namespace as runInNamespace does, started through `launcher`
// (a program and its leading arguments, such as a time limit and a PID namespace,
// that run nsrun and the probe as the rest of their command line). Waits for it at
// most timeoutMs.
Result runLaunched(const QStringList &launcher, const QStringList &nsrunOptions,
    const QStringList &queries, const QStringList &extraEnvironment, int timeoutMs);

// Runs the probe directly, on the real machine (and the test's fake tools on PATH).
Result runPlain(const QStringList &queries, const QStringList &extraEnvironment = QStringList());

// Path of the probe program and of the privileged-runner stand-in.
QString probePath();
QString hoistrunStandIn();

} // namespace ProbeClient

// Skips (under CI: fails) when the namespace could not be made, fails when the
// probe did not answer.
#define PROBE_REQUIRE(result)                                                                      \
    do {                                                                                           \
        if (!(result).unavailable.isEmpty())                                                       \
            BRIVON_SKIP_FOR_WANT_OF((result).unavailable);                                         \
        QVERIFY2((result).ok, qPrintable((result).error));                                         \
    } while (false)

#endif
