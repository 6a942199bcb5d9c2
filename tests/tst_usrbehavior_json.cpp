// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"

#include "BrivonUserBehavior.h"
#include "parse/commoninfoline_p.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <type_traits>

// Hosts link against these exact signatures: the map and JSON forms are non-const members.
static_assert(std::is_same<decltype(&UsrBehv_CommonInfo::toMap),
                  QMap<QString, QString> (UsrBehv_CommonInfo::*)()>::value,
    "UsrBehv_CommonInfo::toMap() is not const");
// A pointer to a const member function is a different type, so adding const to the declaration
// stops this file from compiling.
static_assert(std::is_same<decltype(&UsrBehv_CommonInfo::toJsonObject),
                  QJsonObject (UsrBehv_CommonInfo::*)()>::value,
    "UsrBehv_CommonInfo::toJsonObject() is not const");
static_assert(std::is_same<decltype(&BrivonUserBehavior::toJsonDocument),
                  QJsonDocument (BrivonUserBehavior::*)()>::value,
    "BrivonUserBehavior::toJsonDocument() is not const");
// A first virtual function would add a hidden pointer to these types and change their layout for
// code already compiled against them.
static_assert(!std::is_polymorphic<UsrBehv_CommonInfo>::value
        && !std::is_polymorphic<BrivonUserBehavior>::value
        && std::is_copy_constructible<UsrBehv_CommonInfo>::value,
    "the common-info record and its holder are plain values");

// The common-info record, its map and JSON forms, and the key=value lines of the
// common-info file.
class TestUsrBehaviorJson : public QObject
{
    Q_OBJECT

    static QStringList allKeys()
    {
        // The order here must match the field array in markedRecord(), which pairs the two by
        // index. The spelling is case-sensitive and mixed, as in CPUID and userid, and the list
        // holds 25 keys, the size the tests expect of the JSON object.
        return { QStringLiteral("ip"), QStringLiteral("username"), QStringLiteral("oems"),
            QStringLiteral("oemsType"), QStringLiteral("cpu"), QStringLiteral("cpuType"),
            QStringLiteral("architecture"), QStringLiteral("os"), QStringLiteral("osVersion"),
            QStringLiteral("brivonBigVersion"), QStringLiteral("brivonSmallVersion"),
            QStringLiteral("operators"), QStringLiteral("networkType"), QStringLiteral("country"),
            QStringLiteral("province"), QStringLiteral("city"), QStringLiteral("macAddress"),
            QStringLiteral("hardDiskHash"), QStringLiteral("gpuType"), QStringLiteral("CPUID"),
            QStringLiteral("mainboard"), QStringLiteral("memory"), QStringLiteral("userid"),
            QStringLiteral("UUID"), QStringLiteral("WindowSize") };
    }

    // A record whose every field holds its own key followed by a marker.
    static UsrBehv_CommonInfo markedRecord()
    {
        UsrBehv_CommonInfo r;
        // Entry i must be the field for key i of allKeys(). The loop below runs to the number of
        // keys, so a key added there without a pointer here would read past the end of this array.
        // For i = 0 it sets r.ip to "ip-value", so two fields swapped in the map show up as a
        // wrong value.
        QString *fields[] = { &r.ip, &r.username, &r.oems, &r.oemsType, &r.cpu, &r.cpuType,
            &r.architecture, &r.os, &r.osVersion, &r.brivonBigVersion, &r.brivonSmallVersion,
            &r.operators, &r.networkType, &r.country, &r.province, &r.city, &r.macAddress,
            &r.hardDiskHash, &r.gpuType, &r.CPUID, &r.mainboard, &r.memory, &r.userid, &r.UUID,
            &r.WindowSize };
        const QStringList keys = allKeys();
        for (int i = 0; i < keys.size(); ++i)
            *fields[i] = keys.at(i) + QStringLiteral("-value");
        return r;
    }

private Q_SLOTS:
    void defaultRecordHasAllKeysEmpty()
    {
        const QJsonObject object = UsrBehv_CommonInfo().toJsonObject();
        QCOMPARE(object.size(), 25);
        QStringList keys = allKeys();
        // QJsonObject::keys() comes back sorted, while allKeys() is in field order, so the list is
        // sorted before the comparison.
        keys.sort();
        QCOMPARE(object.keys(), keys);
        for (const QString &key : keys) {
            // The type is checked first because toString() also gives an empty string for a
            // missing or null value, which the next comparison would accept.
            QVERIFY2(object.value(key).isString(), qPrintable(key));
            QCOMPARE(object.value(key).toString(), QString());
        }
    }

    void everyFieldUnderItsOwnKey()
    {
        UsrBehv_CommonInfo record = markedRecord();
        const QMap<QString, QString> map = record.toMap();
        const QJsonObject object = record.toJsonObject();
        // The size check catches extra keys, which the loop below would not notice since it looks
        // up known keys alone.
        QCOMPARE(map.size(), 25);
        for (const QString &key : allKeys()) {
            QCOMPARE(map.value(key), key + QStringLiteral("-value"));
            QCOMPARE(object.value(key).toString(), key + QStringLiteral("-value"));
        }
    }

    void valuesReadBackThroughJsonText_data()
    {
        QTest::addColumn<QString>("value");
        // A value that looks like a number has to stay a JSON string. The rows after it need
        // escaping or UTF-8 encoding on the way to text and decoding on the way back.
        QTest::newRow("number-like") << QStringLiteral("3");
        QTest::newRow("quotes") << QStringLiteral("say \"hi\"");
        QTest::newRow("backslashes") << QStringLiteral("C:\\dir\\file");
        QTest::newRow("non-ascii") << QStringLiteral("Zürich 北京 ✓");
        QTest::newRow("control") << QStringLiteral("tab\there\nline");
    }

    void valuesReadBackThroughJsonText()
    {
        QFETCH(QString, value);
        UsrBehv_CommonInfo record;
        record.brivonBigVersion = value;
        record.city = value;
        // The record is filled before the holder is built from it. The other 23 fields stay empty
        // but must still appear, hence the size of 25 below.
        BrivonUserBehavior behavior(record);
        const QByteArray text = behavior.toJsonDocument().toJson(QJsonDocument::Indented);
        QJsonParseError error;
        // A parse failure yields an empty document, so the error code is compared first to show
        // the cause.
        const QJsonDocument back = QJsonDocument::fromJson(text, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(back.isObject());
        QCOMPARE(back.object().size(), 25);
        QVERIFY(back.object().value(QStringLiteral("brivonBigVersion")).isString());
        QCOMPARE(back.object().value(QStringLiteral("brivonBigVersion")).toString(), value);
        QCOMPARE(back.object().value(QStringLiteral("city")).toString(), value);
    }

    void documentIsTheRecordsObject()
    {
        UsrBehv_CommonInfo record = markedRecord();
        BrivonUserBehavior behavior(record);
        // Resetting the events must leave the common info as it was: the document is still
        // expected to equal the full record.
        behavior.resetEvents();
        QCOMPARE(behavior.toJsonDocument().object(), record.toJsonObject());
        // The indented form puts a space after the colon, which the searched text relies on; the
        // compact form has none.
        QVERIFY(text(behavior).contains("\"WindowSize\": \"WindowSize-value\""));
    }

    void commonInfoLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "userName=bob"
                               << "userName"
                               << "bob";
        QTest::newRow("empty value") << "userName="
                                     << "userName"
                                     << "";
        QTest::newRow("no equals") << "lonely"
                                   << "lonely"
                                   << "";
        // The value ends at the second equals sign, so "=b" is dropped and not kept as part of the
        // value.
        QTest::newRow("second equals cuts") << "k=a=b"
                                            << "k"
                                            << "a";
        // Blanks go from both ends of the key and of the value, but the one inside "v w" stays.
        QTest::newRow("blanks trimmed") << "  k  =   v w   "
                                        << "k"
                                        << "v w";
        QTest::newRow("quotes removed") << "k=\"v\""
                                        << "k"
                                        << "v";
        // Quotes are removed from the key as well, and the two blanks inside the value are not
        // collapsed to one.
        QTest::newRow("hand-written quoted") << "\"user Name\" = \"bob  smith\""
                                             << "user Name"
                                             << "bob  smith";
        QTest::newRow("inner quotes removed") << "k=a\"b\"c"
                                              << "k"
                                              << "abc";
        QTest::newRow("empty line") << ""
                                    << ""
                                    << "";
    }

    void commonInfoLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, key);
        QFETCH(QString, value);
        // Both functions take the whole line, so each does its own splitting and neither depends
        // on the other being called first.
        QCOMPARE(BrivonPrivate::commonInfoKey(line), key);
        QCOMPARE(BrivonPrivate::commonInfoValue(line), value);
    }

private:
    static QByteArray text(BrivonUserBehavior &behavior)
    {
        // The parameter is a non-const reference because toJsonDocument() is a non-const member.
        return behavior.toJsonDocument().toJson(QJsonDocument::Indented);
    }
};

BRIVON_TEST_MAIN(TestUsrBehaviorJson)
#include "tst_usrbehavior_json.moc"
