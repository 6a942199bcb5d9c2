// SPDX-License-Identifier: LGPL-2.1-or-later
// The recorder's batch writer on its own: no thread, no queue, a real store in the
// test's home. Each case writes a list of events and checks the one outcome per
// event, the counters they make and the event files on disk.
#include "testharness.h"

#include "behaviortestutil.h"

#include "eventnameclock_p.h"
#include "recorderbatch_p.h"
#include "recorderstate_p.h"
#include "storestaging_p.h"

#include <QJsonDocument>

#include <memory>
#include <stdexcept>

using BrivonPrivate::BatchOutcome;
using BrivonPrivate::RecorderBatch;
using BrivonPrivate::RecorderState;
using BrivonPrivate::StoreLimits;

namespace {

// An event of a name and a payload of that many characters, or one whose
// toJsonObject() throws.
class BatchEvent : public UsrBehv_Event
{
public:
    BatchEvent(const QString &name, int payload, bool throws = false)
        : m_payload(payload), m_throws(throws)
    {
        m_eventName = name;
    }
    QJsonObject toJsonObject() const override
    {
        if (m_throws)
            throw std::runtime_error("no JSON for this one");
        return { { QStringLiteral("name"), m_eventName },
            { QStringLiteral("payload"), QString(m_payload, QLatin1Char('x')) } };
    }
    bool fromJsonObject(const QJsonObject &) override { return false; }
    // The bytes of its event file.
    QByteArray file() const
    {
        return QJsonDocument(toJsonObject()).toJson(QJsonDocument::Indented);
    }

private:
    int m_payload;
    bool m_throws;
};

using Events = std::vector<std::unique_ptr<BatchEvent>>;

// One event per word: "ok", "throws", "large" (its JSON over the limit of one event),
// "huge" (over twice the limit, refused before it is serialised), "big:N" (a
// payload of N characters).
Events makeEvents(const QStringList &words, qint64 maxEventBytes)
{
    Events events;
    for (const QString &word : words) {
        const QString name = QStringLiteral("e%1").arg(events.size());
        if (word == QLatin1String("throws"))
            events.emplace_back(new BatchEvent(name, 0, true));
        else if (word == QLatin1String("large"))
            events.emplace_back(new BatchEvent(name, int(maxEventBytes + 100)));
        else if (word == QLatin1String("huge"))
            events.emplace_back(new BatchEvent(name, int(3 * maxEventBytes)));
        else if (word.startsWith(QLatin1String("big:")))
            events.emplace_back(new BatchEvent(name, word.mid(4).toInt()));
        else
            events.emplace_back(new BatchEvent(name, 10));
    }
    return events;
}

QVector<UsrBehv_Event *> pointers(const Events &events)
{
    QVector<UsrBehv_Event *> result;
    for (const auto &event : events)
        result.append(event.get());
    return result;
}

QString nameOf(BatchOutcome outcome)
{
    switch (outcome) {
    case BatchOutcome::Written:
        return QStringLiteral("written");
    case BatchOutcome::WriteError:
        return QStringLiteral("write error");
    case BatchOutcome::UnsafeDirectory:
        return QStringLiteral("unsafe directory");
    case BatchOutcome::TooLarge:
        return QStringLiteral("too large");
    case BatchOutcome::EventError:
        return QStringLiteral("event error");
    case BatchOutcome::Requeue:
        return QStringLiteral("requeue");
    }
    return QString();
}

QStringList namesOf(const QVector<BatchOutcome> &outcomes)
{
    QStringList names;
    for (const BatchOutcome outcome : outcomes)
        names.append(nameOf(outcome));
    return names;
}

// What a recorder holds for writing, without the recorder.
struct Writer
{
    RecorderState state;
    explicit Writer(const StoreLimits &limits)
    {
        state.quota.reset(new BrivonPrivate::StoreQuota::Tracker(limits));
    }
};

// The event files of the store, by content, in name order.
QList<QByteArray> filesOf(const QString &store)
{
    QList<QByteArray> contents;
    for (const QString &path : BrivonTest::eventFiles(store))
        contents.append(BrivonTest::readAll(path));
    return contents;
}

} // namespace

class TestRecorderBatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesOneOutcomePerEvent_data();
    void writesOneOutcomePerEvent();
    void requeuedEventsAreWrittenLaterInOrder();
    void stopsAtTheByteBudget();
};

void TestRecorderBatch::writesOneOutcomePerEvent_data()
{
    QTest::addColumn<QStringList>("events");
    // "fine": a store of its own; "blocked": its parent is a regular file; "linked day":
    // today's day directory is a link to a directory elsewhere, which the writer sets
    // aside instead of writing through it.
    QTest::addColumn<QString>("store");
    // "none", "passed" (the batch's deadline), "teardown" (the state's teardown deadline).
    QTest::addColumn<QString>("deadline");
    QTest::addColumn<QStringList>("outcomes");

    const QString w = QStringLiteral("written");
    QTest::newRow("all fine") << QStringList { "ok", "ok", "ok" } << "fine"
                              << "none" << QStringList { w, w, w };
    QTest::newRow("one throws") << QStringList { "ok", "throws", "ok" } << "fine"
                                << "none" << QStringList { w, "event error", w };
    QTest::newRow("one over the limit") << QStringList { "ok", "large", "ok" } << "fine"
                                        << "none" << QStringList { w, "too large", w };
    QTest::newRow("one far over the limit") << QStringList { "huge", "ok" } << "fine"
                                            << "none" << QStringList { "too large", w };
    QTest::newRow("deadline passed") << QStringList { "ok", "throws", "ok" } << "fine"
                                     << "passed" << QStringList { "requeue", "requeue", "requeue" };
    QTest::newRow("teardown deadline passed") << QStringList { "ok", "ok" } << "fine"
                                              << "teardown" << QStringList { "requeue", "requeue" };
    QTest::newRow("day directory a link") << QStringList { "ok", "throws", "ok" } << "linked day"
                                          << "none" << QStringList { w, "event error", w };
    QTest::newRow("unwritable store")
        << QStringList { "ok", "throws", "large", "ok" } << "blocked"
        << "none" << QStringList { "write error", "event error", "too large", "write error" };
}

void TestRecorderBatch::writesOneOutcomePerEvent()
{
    QFETCH(QStringList, events);
    QFETCH(QString, store);
    QFETCH(QString, deadline);
    QFETCH(QStringList, outcomes);

    QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/batch-XXXXXX"));
    QVERIFY(dir.isValid());
    QString storeDir = dir.filePath(QStringLiteral("store"));
    if (store == QLatin1String("blocked")) {
        QVERIFY(BrivonTest::writeFile(dir.filePath(QStringLiteral("file")), "not a directory"));
        storeDir = dir.filePath(QStringLiteral("file/store"));
    }
    const StoreLimits limits;
    auto writer = std::make_unique<Writer>(limits);
    QCOMPARE(writer->state.writer.prepare(storeDir), store != QLatin1String("blocked"));
    if (store == QLatin1String("linked day")) {
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QFile::link(elsewhere,
            QDir(storeDir).filePath(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))));
    }
    const Events made = makeEvents(events, limits.maxEventBytes);

    qint64 until = RecorderBatch::kNoDeadline;
    if (deadline == QLatin1String("passed"))
        until = BrivonPrivate::monotonicMs() - 1;
    if (deadline == QLatin1String("teardown"))
        writer->state.writeDeadline.store(BrivonPrivate::monotonicMs() - 1);

    QVector<BatchOutcome> result;
    {
        std::lock_guard<std::mutex> locker(writer->state.writerMutex);
        RecorderBatch batch(writer->state, storeDir);
        result = batch.writeBatch(pointers(made), until);
    }
    QCOMPARE(namesOf(result), outcomes);

    // The files on disk: every written event's JSON, in the order pushed, and nothing else.
    QList<QByteArray> expected;
    for (int i = 0; i < outcomes.size(); ++i) {
        if (result.at(i) == BatchOutcome::Written)
            expected.append(made.at(size_t(i))->file());
    }
    QCOMPARE(filesOf(storeDir), expected);
    QCOMPARE(QDir(dir.filePath(QStringLiteral("elsewhere")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());

    // The counters count every outcome but a requeue, each under its own reason.
    BrivonPrivate::countOutcomes(writer->state, result);
    RecorderState &s = writer->state;
    QCOMPARE(int(s.written.loadAcquire()), outcomes.count(QStringLiteral("written")));
    QCOMPARE(int(s.droppedWriteError.loadAcquire()), outcomes.count(QStringLiteral("write error")));
    QCOMPARE(int(s.droppedTooLarge.loadAcquire()), outcomes.count(QStringLiteral("too large")));
    QCOMPARE(int(s.droppedEventError.loadAcquire()), outcomes.count(QStringLiteral("event error")));
    QCOMPARE(int(s.droppedUnsafeDirectory.loadAcquire()),
        outcomes.count(QStringLiteral("unsafe directory")));
    QCOMPARE(int(s.droppedAtTeardown.loadAcquire()), 0);

    // Once the writer is gone (its checkpoints behind it finished), no temporary is
    // left; the link set aside is the one further entry.
    writer.reset();
    QStringList setAside;
    for (const QString &name : BrivonPrivate::setAsideEntries(storeDir))
        setAside.append(QDir(storeDir).filePath(name));
    QCOMPARE(setAside.size(), store == QLatin1String("linked day") ? 1 : 0);
    QCOMPARE(BrivonTest::hiddenEntries(storeDir), setAside);
}

void TestRecorderBatch::requeuedEventsAreWrittenLaterInOrder()
{
    QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/batch-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString storeDir = dir.filePath(QStringLiteral("store"));
    Writer writer { StoreLimits() };
    QVERIFY(writer.state.writer.prepare(storeDir));
    const Events made = makeEvents({ "ok", "ok", "ok" }, StoreLimits().maxEventBytes);

    std::lock_guard<std::mutex> locker(writer.state.writerMutex);
    RecorderBatch batch(writer.state, storeDir);
    QCOMPARE(namesOf(batch.writeBatch(pointers(made), BrivonPrivate::monotonicMs() - 1)),
        QStringList({ "requeue", "requeue", "requeue" }));
    QCOMPARE(filesOf(storeDir), QList<QByteArray>());
    QCOMPARE(namesOf(batch.writeBatch(pointers(made), RecorderBatch::kNoDeadline)),
        QStringList({ "written", "written", "written" }));
    QCOMPARE(filesOf(storeDir),
        QList<QByteArray>({ made.at(0)->file(), made.at(1)->file(), made.at(2)->file() }));
}

void TestRecorderBatch::stopsAtTheByteBudget()
{
    QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/batch-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString storeDir = dir.filePath(QStringLiteral("store"));
    const StoreLimits limits;
    Writer writer(limits);
    QVERIFY(writer.state.writer.prepare(storeDir));
    // Events just under the limit of one: the batch takes events while the bytes
    // written so far are under its budget, the rest go back.
    const int payload = int(limits.maxEventBytes) - 1000;
    QStringList words;
    for (int i = 0; i < int(RecorderBatch::kMaxBytes / payload) + 3; ++i)
        words.append(QStringLiteral("big:%1").arg(payload));
    const Events made = makeEvents(words, limits.maxEventBytes);
    int fitting = 0;
    for (qint64 bytes = 0; bytes < RecorderBatch::kMaxBytes; ++fitting)
        bytes += made.at(size_t(fitting))->file().size();
    QVERIFY(fitting < words.size());

    std::lock_guard<std::mutex> locker(writer.state.writerMutex);
    RecorderBatch batch(writer.state, storeDir);
    const QVector<BatchOutcome> result
        = batch.writeBatch(pointers(made), RecorderBatch::kNoDeadline);
    QCOMPARE(result.count(BatchOutcome::Written), fitting);
    QCOMPARE(
        result.mid(fitting), QVector<BatchOutcome>(words.size() - fitting, BatchOutcome::Requeue));
    QCOMPARE(BrivonTest::eventFiles(storeDir).size(), fitting);
    // The writer's estimate of an event's size has moved towards what it wrote.
    QVERIFY(writer.state.eventBytesEstimate > 1024);
}

BRIVON_TEST_MAIN(TestRecorderBatch)
#include "tst_recorderbatch.moc"
