// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_FRESHPROCESS_H
#define BRIVON_FRESHPROCESS_H

#include "testharness.h"

#include <QString>
#include <QStringList>

// The one way a test function sees a made-up machine or a process of its own: it
// runs again, alone (with its data row), in a fresh child of the same test program,
// inside tests/harness/nsrun with the fixtures the function names next to its
// checks. The child does the checks; the parent passes or fails with it.
namespace BrivonTest {

struct FreshProcess
{
    // Options of tests/harness/nsrun that make the machine (--bind, --put, --hide,
    // --tmpfs); with inNamespace false the child runs on the real machine.
    QStringList nsrunOptions;
    bool inNamespace = true;
    // A program (and its options) that starts the child, for instance xvfb-run.
    QStringList wrapper;
};

struct FreshProcessOutcome
{
    bool isChild = false; // this process is that child: go on with the checks
    bool passed = false;
    QString unavailable; // why the namespace could not be made
    QString skipped; // the child skipped, with this reason
    QString output; // what the child printed
};

// A made-up machine: the nsrun options that make it.
FreshProcess machine(const QStringList &nsrunOptions);
// The real machine, in a process of its own.
FreshProcess ownProcess();

// In the parent: runs the current test function and data row in the fresh child
// and waits for it. In the child: returns at once with isChild set.
FreshProcessOutcome runInFreshProcess(const FreshProcess &how);

} // namespace BrivonTest

// Runs the rest of the current test function in a fresh child (see above); in the
// parent, passes or fails (or skips for want of a namespace) with the child.
#define BRIVON_RUN_IN_FRESH_PROCESS(how)                                                           \
    do {                                                                                           \
        const BrivonTest::FreshProcessOutcome brivonFresh_ = BrivonTest::runInFreshProcess(how);   \
        if (!brivonFresh_.isChild) {                                                               \
            if (!brivonFresh_.unavailable.isEmpty())                                               \
                BRIVON_SKIP_FOR_WANT_OF(brivonFresh_.unavailable);                                 \
            QVERIFY2(brivonFresh_.passed, qPrintable(brivonFresh_.output));                        \
            if (!brivonFresh_.skipped.isEmpty())                                                   \
                QSKIP(qPrintable(brivonFresh_.skipped));                                           \
            return;                                                                                \
        }                                                                                          \
    } while (false)

// The machine made of these nsrun options, in a fresh child.
#define BRIVON_RUN_ON_MACHINE(...)                                                                 \
    BRIVON_RUN_IN_FRESH_PROCESS(BrivonTest::machine(QStringList(__VA_ARGS__)))

// The real machine, in a fresh child: for what a process computes once.
#define BRIVON_RUN_IN_OWN_PROCESS() BRIVON_RUN_IN_FRESH_PROCESS(BrivonTest::ownProcess())

#endif
