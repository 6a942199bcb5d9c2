// SPDX-License-Identifier: LGPL-2.1-or-later
// A host built against the first release calls eventCounters() through the symbol
// of that release's version node, with room for six counters where the result
// goes. The shared library is loaded as such a host finds it, and both symbols are
// called: the old one fills exactly the six, the default one all of them.
#include "UserBehaviorManager.h"
#include "testharness.h"

#include <QJsonObject>
#include <QTest>

#include <cstring>
#include <dlfcn.h>

namespace {

struct SixCounters
{
    quint64 values[6];
};

// The old result with guard words around it, as a caller's stack frame would hold
// its neighbours.
struct GuardedSix
{
    quint64 before[4];
    SixCounters counters;
    quint64 after[4];
};

const quint64 g_guard = 0x5a5a5a5a5a5a5a5aULL;

class NamedEvent : public UsrBehv_Event
{
public:
    QJsonObject toJsonObject() const override { return { { QStringLiteral("name"), 1 } }; }
    bool fromJsonObject(const QJsonObject &) override { return true; }
};

const char g_counters[] = "_ZN21UserBehaviorInterface13eventCountersEv";

} // namespace

class TestUsrBehaviorAbi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstReleaseCallersGetSixCounters()
    {
        void *library = ::dlopen(BRIVON_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(library, ::dlerror());
        using Instance = UserBehaviorManager *(*)();
        using Common = UserBehaviorInterface *(*)(UserBehaviorManager *);
        using Flush = bool (*)(UserBehaviorInterface *, int);
        using Old = SixCounters (*)(UserBehaviorInterface *);
        using Current = UsrBehv_EventCounters (*)(UserBehaviorInterface *);
        const auto instance = reinterpret_cast<Instance>(::dlvsym(
            library, "_ZN19UserBehaviorManager11getInstanceEv", "BRIVON_USR_BEHAVIOR_1.0"));
        const auto common = reinterpret_cast<Common>(::dlvsym(
            library, "_ZN19UserBehaviorManager18getCommonInterfaceEv", "BRIVON_USR_BEHAVIOR_1.0"));
        const auto flush = reinterpret_cast<Flush>(
            ::dlvsym(library, "_ZN21UserBehaviorInterface5flushEi", "BRIVON_USR_BEHAVIOR_1.0"));
        const auto old
            = reinterpret_cast<Old>(::dlvsym(library, g_counters, "BRIVON_USR_BEHAVIOR_1.0"));
        const auto current
            = reinterpret_cast<Current>(::dlvsym(library, g_counters, "BRIVON_USR_BEHAVIOR_1.1"));
        QVERIFY(instance && common && flush && old && current);
        // The default symbol a host links against today is the 1.1 one.
        QCOMPARE(reinterpret_cast<void *>(current), ::dlsym(library, g_counters));

        UserBehaviorInterface *recorder = common(instance());
        QVERIFY(recorder);
        for (int i = 0; i < 3; ++i)
            recorder->pushEvent(new NamedEvent);
        QVERIFY(flush(recorder, 30000));

        GuardedSix guarded;
        std::fill(std::begin(guarded.before), std::end(guarded.before), g_guard);
        std::fill(std::begin(guarded.after), std::end(guarded.after), g_guard);
        guarded.counters = old(recorder);
        for (quint64 word : guarded.before)
            QCOMPARE(word, g_guard);
        for (quint64 word : guarded.after)
            QCOMPARE(word, g_guard);
        const UsrBehv_EventCounters all = current(recorder);
        QCOMPARE(all.written, quint64(3));
        const quint64 firstSix[6] = { all.written, all.droppedAtTeardown, all.droppedWriteError,
            all.droppedUnsafeDirectory, all.droppedTooLarge, all.droppedRecordingOff };
        QVERIFY(std::memcmp(guarded.counters.values, firstSix, sizeof firstSix) == 0);
        // Left loaded: the library's manager goes at the process's exit, as in a host.
    }
};

BRIVON_TEST_MAIN(TestUsrBehaviorAbi)
#include "tst_usrbehavior_abi.moc"
