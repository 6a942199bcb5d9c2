// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"
#include "toolboxtestutil.h"

#include "common_functions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

using BrivonTest::CurrentDir;
using BrivonTest::currentUmask;
using BrivonTest::MessageCapture;
using BrivonTest::modeOf;

} // namespace

// The value helpers and the line-oriented file helpers of common_functions, with
// real files in the test's temporary home.
class TestCommonFunctions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls the slot with the _data suffix first and then runs prependChar() once for each
    // row added here. The rows show that length is a minimum: text that already has that many
    // characters, and any length of 0 or below, comes back unchanged.
    void prependChar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<char>("pad");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pads to length") << "7" << '0' << 3 << "007";
        QTest::newRow("longer text is not cut") << "12345" << '0' << 3 << "12345";
        QTest::newRow("exact length") << "123" << '0' << 3 << "123";
        QTest::newRow("empty text") << "" << 'x' << 2 << "xx";
        QTest::newRow("length 0") << "ab" << 'x' << 0 << "ab";
        QTest::newRow("negative length") << "ab" << 'x' << -4 << "ab";
        // The pad byte becomes one Latin-1 character, so two of them bring "a" to length 3. The
        // expected literal is split before its "a" because a hex escape takes in all hex digits
        // that follow, and "a" is one.
        QTest::newRow("pad byte as Latin-1") << "a" << '\xe9' << 3
                                             << QString::fromUtf8("\xc3\xa9\xc3\xa9"
                                                                  "a");
        // The character lies outside the BMP and takes two UTF-16 units, so length 3 leaves room
        // for a single dash.
        QTest::newRow("length in UTF-16 units") << QString::fromUtf8("\xf0\x9f\x99\x82") << '-' << 3
                                                << QString::fromUtf8("-\xf0\x9f\x99\x82");
    }

    void prependChar()
    {
        QFETCH(QString, text);
        QFETCH(char, pad);
        QFETCH(int, length);
        QFETCH(QString, expected);
        // The leading :: is needed here and in the slots below: inside the class the bare name
        // would find the test slot and hide the free function.
        QCOMPARE(::prependChar(text, pad, length), expected);
    }

    // A valid address has four decimal parts of one to three digits, each at most 255, with no
    // other characters around them. Each failing row breaks this in one place, so a failure names
    // the check that was lost.
    void isValidIp_data()
    {
        QTest::addColumn<QByteArray>("ip");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << QByteArray("1.2.3.4") << true;
        QTest::newRow("all 255") << QByteArray("255.255.255.255") << true;
        QTest::newRow("zeros") << QByteArray("0.0.0.0") << true;
        QTest::newRow("leading zeros") << QByteArray("01.002.03.4") << true;
        QTest::newRow("documentation net") << QByteArray("192.0.2.10") << true;
        QTest::newRow("part above 255") << QByteArray("256.1.1.1") << false;
        QTest::newRow("last part above 255") << QByteArray("1.1.1.256") << false;
        QTest::newRow("three parts") << QByteArray("1.2.3") << false;
        QTest::newRow("five parts") << QByteArray("1.2.3.4.5") << false;
        QTest::newRow("empty part") << QByteArray("1..2.3") << false;
        QTest::newRow("empty last part") << QByteArray("1.2.34.") << false;
        QTest::newRow("letter") << QByteArray("1.2.3.a") << false;
        QTest::newRow("trailing blank") << QByteArray("1.2.3.4 ") << false;
        QTest::newRow("leading blank") << QByteArray(" 1.2.3.4") << false;
        QTest::newRow("sign") << QByteArray("1.2.3.-1") << false;
        QTest::newRow("plus sign") << QByteArray("1.2.3.+1") << false;
        QTest::newRow("four digits") << QByteArray("1234.1.1.1") << false;
        // The value of the part is 0 and so within range. It is the count of four digits that
        // makes it invalid, while "002" above still passes with three.
        QTest::newRow("four-digit zero part") << QByteArray("0000.1.1.1") << false;
        QTest::newRow("too short") << QByteArray("1.2.3.") << false;
        QTest::newRow("too long") << QByteArray("100.100.100.1000") << false;
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("hostname") << QByteArray("example.org") << false;
    }

    void isValidIp()
    {
        QFETCH(QByteArray, ip);
        QFETCH(bool, valid);
        QCOMPARE(::isValidIp(ip.constData()), valid);
    }

    // Month and day are padded to two digits, but the year is written as it is, so 999 stays three
    // digits wide and a negative year keeps its sign.
    void qDateToString_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        QTest::newRow("padded month and day") << QDate(2021, 3, 7) << "2021-03-07";
        QTest::newRow("two-digit month and day") << QDate(2020, 12, 31) << "2020-12-31";
        QTest::newRow("three-digit year") << QDate(999, 1, 2) << "999-01-02";
        QTest::newRow("negative year") << QDate(-44, 3, 15) << "-44-03-15";
        // QDate returns 0 for year, month and day when the date is not valid. The null date and 30
        // February below therefore give the same text, and the function has no separate result for
        // failure.
        QTest::newRow("null date") << QDate() << "0-00-00";
        QTest::newRow("invalid date") << QDate(2021, 2, 30) << "0-00-00";
    }

    void qDateToString()
    {
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        QCOMPARE(::qDateToString(date), expected);
    }

    void stringToQDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("unpadded") << "2021-3-7" << true << QDate(2021, 3, 7);
        QTest::newRow("padded") << "2021-03-07" << true << QDate(2021, 3, 7);
        // The first three fields make the date and what follows them is ignored, so a longer name
        // that begins with a date can be passed whole.
        QTest::newRow("fourth field ignored") << "2021-03-07-09" << true << QDate(2021, 3, 7);
        QTest::newRow("no such day") << "2021-02-30" << false << QDate();
        QTest::newRow("empty") << "" << false << QDate();
        QTest::newRow("field not a number") << "2021-x-07" << false << QDate();
        QTest::newRow("missing day") << "2021-03" << false << QDate();
        // The text is what qDateToString() gives for the same date, so the unpadded year must be
        // readable again.
        QTest::newRow("round trip of a three-digit year")
            << "999-01-02" << true << QDate(999, 1, 2);
    }

    void stringToQDate()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QDate, expected);
        // The variable starts as a valid date that no row expects. A failing conversion must
        // overwrite it with a null date; if it left the variable alone, the comparison below would
        // see 1999.
        QDate date(1999, 9, 9);
        QCOMPARE(::stringToQDate(text, &date), ok);
        QCOMPARE(date, expected);
        // This ties the two results together: the date is null exactly when the function returned
        // false.
        QCOMPARE(date.isNull(), !ok);
    }

    // All rows format the one moment set in datetimeString(), 7 March 2021 at 09:05:03.042.
    void datetimeString_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("event file time") << "yyyy-MM-dd-hh-mm-ss-zzz"
                                         << "2021-03-07-09-05-03-042";
        QTest::newRow("day directory") << "yyyy-MM-dd"
                                       << "2021-03-07";
        QTest::newRow("unpadded") << "d.M.yy h:m"
                                  << "7.3.21 9:5";
        // Text between single quotes is copied and not read as format letters; without them the
        // "a" and "t" of "at" could be taken as part of the format.
        QTest::newRow("literal text") << "'at' hh:mm"
                                      << "at 09:05";
    }

    void datetimeString()
    {
        QFETCH(QString, format);
        QFETCH(QString, expected);
        // Month, day, hour, minute and second are single digits and the milliseconds have two, so
        // a lost leading zero shows: "zzz" must turn 42 into "042".
        const QDateTime when(QDate(2021, 3, 7), QTime(9, 5, 3, 42));
        QCOMPARE(::datetimeString(when, format), expected);
    }

    // The result is what follows the last separator. Without a separator it is the whole text, and
    // with a separator at the end it is empty, so callers can tell these two cases apart.
    void rightStringCutByString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("expected");
        QTest::newRow("after the last slash") << "a/b/c"
                                              << "/"
                                              << "c";
        QTest::newRow("no separator") << "abc"
                                      << "/"
                                      << "abc";
        QTest::newRow("separator at the end") << "a/b/"
                                              << "/"
                                              << "";
        QTest::newRow("case-sensitive") << "aXbxc"
                                        << "x"
                                        << "c";
        QTest::newRow("upper case only") << "aXb"
                                         << "x"
                                         << "aXb";
        QTest::newRow("long separator") << "a::b"
                                        << "::"
                                        << "b";
        // The separator matches at index 1 and at index 2. The later match counts and ends at
        // index 4, which leaves "b"; cutting at the first match would leave ":b".
        QTest::newRow("overlapping separators") << "a:::b"
                                                << "::"
                                                << "b";
    }

    void rightStringCutByString()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(QString, expected);
        QCOMPARE(::rightStringCutByString(text, separator), expected);
    }

    // The result is the run of ASCII digits at the very start. Nothing is skipped to find it, so a
    // leading blank or letter gives an empty text.
    void leftNumberString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("digits then letters") << "123abc"
                                             << "123";
        QTest::newRow("no digits") << "abc"
                                   << "";
        QTest::newRow("decimal point ends it") << "12.5"
                                               << "12";
        QTest::newRow("all digits") << "2021"
                                    << "2021";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("leading blank") << " 12"
                                       << "";
        // The third character is a digit of another script, which QChar::isDigit() would accept.
        // It must end the run, and the "4" behind it is not picked up again.
        QTest::newRow("other digit characters end it") << QString::fromUtf8("12\xd9\xa3"
                                                                            "4")
                                                       << "12";
        QTest::newRow("full-width digit") << QString::fromUtf8("\xef\xbc\x91"
                                                               "2")
                                          << "";
    }

    void leftNumberString()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(::leftNumberString(text), expected);
    }

    // Both directions of the codec, each row one text and what it turns into.
    void base64_data()
    {
        // The flag picks the direction for base64(): false encodes the input, true decodes it.
        QTest::addColumn<bool>("decode");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // The prefix keeps row names apart, since both directions have rows called "abc" and
        // "empty". The joined name is a temporary that lives until the end of the statement, long
        // enough for newRow().
        const auto encodes = [](const char *name, const QString &text, const QString &base64) {
            QTest::newRow((QByteArray("encode: ") + name).constData()) << false << text << base64;
        };
        const auto decodes = [](const char *name, const QString &base64, const QString &text) {
            QTest::newRow((QByteArray("decode: ") + name).constData()) << true << base64 << text;
        };
        encodes("abc", "abc", "YWJj");
        encodes("empty", "", "");
        // Two bytes are 16 bits and need three symbols of six bits, so one "=" fills the group of
        // four. A single byte, in the next row, needs two symbols and two "=".
        encodes("one padding", "ab", "YWI=");
        encodes("two paddings", "a", "YQ==");
        // The last six bits of the three bytes are all set, value 63, which the standard alphabet
        // writes as "/". The next row ends in value 62, written as "+". A URL-safe encoder would
        // give "_" and "-" there.
        encodes("slash of the standard alphabet", "???", "Pz8/");
        encodes("plus of the standard alphabet", "~~~", "fn5+");
        // The two characters are five bytes in UTF-8, which makes seven symbols and one padding.
        // Encoding by character or in Latin-1 would give another length.
        encodes("UTF-8 bytes", QString::fromUtf8("\xc3\xa9\xe2\x82\xac"), "w6nigqw=");
        // 33 groups of "xxx", then one "x" with two paddings.
        encodes("long text, no line breaks", QString(100, QLatin1Char('x')),
            QStringLiteral("eHh4").repeated(33) + "eA==");

        decodes("abc", "YWJj", "abc");
        decodes("line breaks inside", "YW\nJj\r\n", "abc");
        decodes("blanks inside", "Y W J j", "abc");
        // Three symbols carry 18 bits: two whole bytes and two bits that are dropped. The padding
        // adds nothing to that, so the result is the same with and without it.
        decodes("without padding", "YWI", "ab");
        decodes("with padding", "YWI=", "ab");
        // The minus and the underscore are passed over like blanks and are not read as 62 and 63.
        // What remains is "YWJj".
        decodes("URL-safe symbols are skipped", "YW-Jj_", "abc");
        // The fifth symbol brings six bits, too few for a byte, so it adds nothing to the three
        // bytes before it.
        decodes("leftover bits dropped", "YWJjZ", "abc");
        decodes("non-ASCII", "w6nigqw=", QString::fromUtf8("\xc3\xa9\xe2\x82\xac"));
        // The bytes are "ab", a zero and "cd". The text ends at the zero, so binary data does not
        // come through the decoder whole.
        decodes("cut at a decoded zero byte", "YWIAY2Q=", "ab");
        // Here the NUL is in the encoded text itself. Decoding stops there, and "ZGVm", which
        // would give "def", is not reached.
        decodes("cut at a NUL in the text",
            QString(QStringLiteral("YWJj") + QChar(0) + QStringLiteral("ZGVm")), "abc");
        decodes("empty", "", "");
        decodes("nothing of the alphabet", "!!==", "");
    }

    void base64()
    {
        QFETCH(bool, decode);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(decode ? ::decode_base64(input) : ::encode_base64(input), expected);
    }

    void base64RoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << "user behaviour";
        QTest::newRow("German") << QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                                                     "e");
        QTest::newRow("Chinese") << QString::fromUtf8(
            "\xe7\x94\xa8\xe6\x88\xb7\xe8\xa1\x8c\xe4\xb8\xba");
        QTest::newRow("outside the BMP") << QString::fromUtf8("smile \xf0\x9f\x99\x82");
        // These line breaks are part of the text and are encoded as bytes, so they must come back,
        // unlike breaks placed between the symbols, which the decoder skips.
        QTest::newRow("line breaks") << "a\nb\r\nc";
        QTest::newRow("empty") << "";
    }

    void base64RoundTrip()
    {
        QFETCH(QString, text);
        const QString encoded = ::encode_base64(text);
        // Qt's own encoder serves as an independent reference. Without it, an encoder and a
        // decoder that share the same mistake would still pass the round trip.
        QCOMPARE(encoded, QString::fromLatin1(text.toUtf8().toBase64()));
        QCOMPARE(::decode_base64(encoded), text);
        // Wrapped the way mail and PEM tools wrap it.
        QString wrapped;
        // Each step takes one group of four symbols, so the breaks fall between groups; the row
        // "line breaks inside" covers a break within a group. An empty text gives no groups and
        // leaves the wrapped text empty.
        for (int i = 0; i < encoded.size(); i += 4)
            wrapped += encoded.mid(i, 4) + QLatin1Char('\n');
        QCOMPARE(::decode_base64(wrapped), text);
    }

    // The digits after the point are the first digits, at most two, of the remainder counted in
    // the next smaller unit, not a decimal fraction. 1536 is 1 KB and 512 B, hence "1.51KB"; 2047
    // is 1 KB and 1023 B, hence "1.10KB". A remainder of 0 gives no point.
    void readableFilesize_data()
    {
        // The type has to match the values in the rows exactly, hence the ULL suffixes; Qt Test
        // refuses a value whose type differs from its column.
        QTest::addColumn<unsigned long long>("size");
        QTest::addColumn<QString>("expected");
        // The wide type carries the products below: 5 * k * k * k is over five billion and would
        // overflow an int.
        const unsigned long long k = 1024;
        QTest::newRow("0") << 0ULL << "0B";
        QTest::newRow("1023") << 1023ULL << "1023B";
        QTest::newRow("1024") << 1024ULL << "1KB";
        QTest::newRow("1025") << 1025ULL << "1.1KB";
        QTest::newRow("1100") << 1100ULL << "1.76KB";
        QTest::newRow("1536") << 1536ULL << "1.51KB";
        QTest::newRow("2047") << 2047ULL << "1.10KB";
        QTest::newRow("1 MiB - 1") << k * k - 1 << "1023.10KB";
        QTest::newRow("1 MiB") << k * k << "1MB";
        // The remainder is counted in whole KB, here 0, so the one extra byte does not show.
        QTest::newRow("1 MiB + 1") << k * k + 1 << "1MB";
        QTest::newRow("1025 KiB") << k * 1025 << "1.1MB";
        // 755 KB are left over after 117 MB, and their first two digits give ".75". The 277 bytes
        // have no effect.
        QTest::newRow("117.75MB") << 117 * k * k + 755 * k + 277 << "117.75MB";
        QTest::newRow("5 GiB") << 5 * k * k * k << "5GB";
        // PB is the largest unit, so larger sizes go on counting in it and 2^60 bytes become
        // 1024PB. The row after this expects 16384PB, which is 2^64 divided by 2^50, although the
        // size is one byte less.
        QTest::newRow("2^60") << (1ULL << 60) << "1024PB";
        QTest::newRow("2^64 - 1") << ~0ULL << "16384PB";
    }

    void readableFilesize()
    {
        QFETCH(unsigned long long, size);
        QFETCH(QString, expected);
        QCOMPARE(::readableFilesize(size), expected);
    }

    // The rows differ in the prefixes alone; fileLineStringList() writes the same file for each of
    // them.
    void fileLineStringList_data()
    {
        QTest::addColumn<QStringList>("prefixes");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("comment prefix") << QStringList { "#" } << QStringList { "a", "b" };
        QTest::newRow("no prefixes") << QStringList() << QStringList { "a", "#x", "b" };
        // Every text starts with the empty text, so this prefix drops all lines. An empty entry in
        // a prefix list is therefore not the same as an empty list.
        QTest::newRow("empty prefix matches every line") << QStringList { "" } << QStringList();
        QTest::newRow("case-sensitive prefix")
            << QStringList { "B" } << QStringList { "a", "#x", "b" };
        QTest::newRow("several prefixes") << QStringList { "a", "#" } << QStringList { "b" };
    }

    void fileLineStringList()
    {
        QFETCH(QStringList, prefixes);
        QFETCH(QStringList, expected);
        // The X characters are replaced to make a unique directory, and the object removes it with
        // its content when the slot returns, also after a failed check. Rows and tests therefore
        // do not see each other's files.
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/lines-XXXXXX"));
        const QString path = dir.filePath(QStringLiteral("list"));
        // The file has four lines: "a" with blanks around it, an empty one, "#x" with a carriage
        // return and "b" without a line feed. Trimming and the dropped empty line leave "a", "#x"
        // and "b" before the prefixes are applied.
        QVERIFY(BrivonTest::writeFile(path, "  a \t\n\n#x\r\nb"));
        QCOMPARE(::fileLineStringList(path, prefixes), expected);
    }

    void fileLineStringListDecodesLocaleAndStopsAtZero()
    {
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/lines-XXXXXX"));
        const QString path = dir.filePath(QStringLiteral("list"));
        const QByteArray umlaut("gr\xc3\xbc\xc3\x9f"
                                "e");
        // The zero byte is added as an array of length 1, because a literal would end at it when
        // turned into a QByteArray. The line is cut there, so "keep" stays and "lost" does not.
        QVERIFY(BrivonTest::writeFile(path, umlaut + "\nkeep" + QByteArray(1, '\0') + "lost\n"));
        // The expected text is decoded with fromLocal8Bit(), so the check holds in whatever locale
        // the test runs.
        QCOMPARE(::fileLineStringList(path, QStringList()),
            (QStringList { QString::fromLocal8Bit(umlaut), "keep" }));
    }

    // A missing file gives a null text, not just an empty one, so isNull() is what is tested. The
    // last check makes sure that reading did not create the file.
    void missingFileReadsAsNothing()
    {
        const QString path = BrivonTest::homeDir() + QStringLiteral("/no-such-file");
        QVERIFY(::fileLineStringList(path, QStringList()).isEmpty());
        QVERIFY(::fileString(path).isNull());
        QVERIFY(::getValueOfKeyFromFileLines(path, "a", "=", "#", Qt::CaseInsensitive).isNull());
        QVERIFY(!QFileInfo::exists(path));
    }

    void createNewFileEmptiesOrCreates()
    {
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/new-XXXXXX"));
        const QString existing = dir.filePath(QStringLiteral("existing"));
        QVERIFY(BrivonTest::writeFile(existing, "content"));
        ::createNewFile(existing);
        QVERIFY(QFileInfo::exists(existing));
        QCOMPARE(QFileInfo(existing).size(), 0);

        const QString fresh = dir.filePath(QStringLiteral("fresh"));
        ::createNewFile(fresh);
        QVERIFY(QFileInfo(fresh).isFile());
        QCOMPARE(QFileInfo(fresh).size(), 0);

        // The parent directory does not exist. The call must leave it that way and not create the
        // path on the way to the file.
        const QString unreachable = dir.filePath(QStringLiteral("missing/file"));
        ::createNewFile(unreachable);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
    }

    // The first call creates the file, and each call adds its text and one line feed, so callers
    // pass lines without their ending.
    void appendToFileAddsLines()
    {
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/append-XXXXXX"));
        const QString path = dir.filePath(QStringLiteral("log"));
        ::appendToFile(path, QStringLiteral("abc"));
        ::appendToFile(path, QStringLiteral("def"));
        QCOMPARE(BrivonTest::readFile(path), QByteArray("abc\ndef\n"));
        ::appendToFile(dir.filePath(QStringLiteral("missing/log")), QStringLiteral("x"));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
    }

    // Carriage returns are dropped but line feeds stay as they are: a final one is kept, and none
    // is added where the file has none.
    void fileStringReadsAll_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lines") << QByteArray("a\nb\n") << "a\nb\n";
        QTest::newRow("carriage returns dropped") << QByteArray("a\r\nb\r\n") << "a\nb\n";
        QTest::newRow("no final line feed") << QByteArray("x=1") << "x=1";
        QTest::newRow("locale encoding")
            << QByteArray("\xc3\xa9t\xc3\xa9") << QString::fromLocal8Bit("\xc3\xa9t\xc3\xa9");
    }

    void fileStringReadsAll()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/string-XXXXXX"));
        const QString path = dir.filePath(QStringLiteral("text"));
        QVERIFY(BrivonTest::writeFile(path, bytes));
        QCOMPARE(::fileString(path), expected);
    }

    void getValueOfKeyFromFileLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QString>("expected");
        // The key occurs three times: in a comment, in lower case with blanks and a quoted value,
        // and in upper case. The choice of case sensitivity decides whether the second or the
        // third line answers. Quotes and $HOME stay in the value, so expanding them is left to the
        // caller.
        const QByteArray userDirs("# XDG_DESKTOP_DIR=x\n"
                                  "xdg_desktop_dir = \"$HOME/Desk\"\n"
                                  "XDG_DESKTOP_DIR=y\n");
        QTest::newRow("case-insensitive takes the first match") << userDirs << "XDG_DESKTOP_DIR"
                                                                << "="
                                                                << "#" << false << "\"$HOME/Desk\"";
        QTest::newRow("case-sensitive") << userDirs << "XDG_DESKTOP_DIR"
                                        << "="
                                        << "#" << true << "y";
        // The second line has blanks before its marker and still counts as a comment, so lines are
        // trimmed before the marker is looked for.
        QTest::newRow("key only in a comment") << QByteArray("#only=1\n  # only = 2\n") << "only"
                                               << "="
                                               << "#" << false << QString();
        QTest::newRow("key not there") << userDirs << "XDG_MUSIC_DIR"
                                       << "="
                                       << "#" << false << QString();
        QTest::newRow("key is trimmed") << QByteArray("a=1\nkey=2\n") << "  key \t"
                                        << "="
                                        << "#" << true << "2";
        QTest::newRow("two-character separator") << QByteArray("a := b\n") << "a"
                                                 << ":="
                                                 << "#" << true << "b";
        // The line is split at the first separator, and the rest belongs to the value.
        QTest::newRow("value keeps further separators") << QByteArray("a = b = c\n") << "a"
                                                        << "="
                                                        << "#" << true << "b = c";
        QTest::newRow("line without separator skipped") << QByteArray("a\na=2\n") << "a"
                                                        << "="
                                                        << "#" << true << "2";
        QTest::newRow("carriage returns and blanks") << QByteArray("  a =  v  \r\n") << "a"
                                                     << "="
                                                     << "#" << true << "v";
        // An empty marker matches the start of every line, so all lines count as comments and the
        // result is null.
        QTest::newRow("empty comment marker finds nothing") << QByteArray("a=1\n") << "a"
                                                            << "="
                                                            << "" << true << QString();
        // A key with nothing behind its separator gives an empty text that is not null, which
        // tells it apart from a key that is not there.
        QTest::newRow("empty value") << QByteArray("a=\n") << "a"
                                     << "="
                                     << "#" << true << "";
    }

    void getValueOfKeyFromFileLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, key);
        QFETCH(QString, separator);
        QFETCH(QString, comment);
        QFETCH(bool, caseSensitive);
        QFETCH(QString, expected);
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/keys-XXXXXX"));
        const QString path = dir.filePath(QStringLiteral("user-dirs.dirs"));
        QVERIFY(BrivonTest::writeFile(path, content));
        const QString value = ::getValueOfKeyFromFileLines(
            path, key, separator, comment, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
        QCOMPARE(value, expected);
        // QCOMPARE treats a null and an empty QString as equal, so the difference between "no such
        // key" and "empty value" needs this second check.
        QCOMPARE(value.isNull(), expected.isNull());
    }

    void writeTextUsesPathAsGivenAndKeepsMode()
    {
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/write-XXXXXX"));
        {
            CurrentDir cwd(dir.path());
            QVERIFY(cwd.ok());
            // The name is relative and must land in the directory made current above. The block
            // ends the life of cwd before the file is looked up by its full path.
            QVERIFY(::writeText(QStringLiteral("script.sh"), QStringLiteral("echo hi\nexit 0")));
        }
        const QString path = dir.filePath(QStringLiteral("script.sh"));
        QCOMPARE(BrivonTest::readFile(path), QByteArray("echo hi\nexit 0"));
        // A new file gets the usual mode less the bits of the umask; with a umask of 022 that is
        // 0644. The text above was also written without an added line feed, unlike with
        // appendToFile().
        QCOMPARE(modeOf(path), 0666 & ~currentUmask());

        // Replacing keeps the mode the file had.
        QVERIFY(
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(::writeText(path, QStringLiteral("x")));
        QCOMPARE(BrivonTest::readFile(path), QByteArray("x"));
        // A file newly created with 0666 as its base could not have the execute bit, so 0700 shows
        // that the old mode was carried over.
        QCOMPARE(modeOf(path), 0700);
    }

    void writeTextEncodesWithLocale()
    {
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/write-XXXXXX"));
        const QString path = dir.filePath(QStringLiteral("text"));
        const QString text = QString::fromUtf8("caf\xc3\xa9");
        QVERIFY(::writeText(path, text));
        QCOMPARE(BrivonTest::readFile(path), text.toLocal8Bit());
    }

    void writeTextIntoMissingDirectory()
    {
        QTemporaryDir dir(BrivonTest::homeDir() + QStringLiteral("/write-XXXXXX"));
        QVERIFY(!::writeText(dir.filePath(QStringLiteral("missing/file")), QStringLiteral("x")));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
    }

    void emptyPathPrintsNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("result");
        QTest::newRow("createNewFile") << "createNewFile"
                                       << "nothing";
        QTest::newRow("appendToFile") << "appendToFile"
                                      << "nothing";
        QTest::newRow("fileString") << "fileString"
                                    << "null";
        QTest::newRow("fileLineStringList") << "fileLineStringList"
                                            << "empty";
        QTest::newRow("getValueOfKeyFromFileLines") << "getValueOfKeyFromFileLines"
                                                    << "null";
        QTest::newRow("writeText") << "writeText"
                                   << "false";
    }

    // An empty path must give the same result as a missing file, and without a warning, such as
    // the one QFile prints when it is opened with no name.
    void emptyPathPrintsNothing()
    {
        QFETCH(QString, operation);
        QFETCH(QString, result);
        const QString path;
        // The capture has to start before the operation and is finished before the checks, so that
        // it covers the call and nothing else.
        MessageCapture capture;
        // This stays null if a row names an operation that no branch handles, and the comparison
        // with the expected result then fails.
        QString actual;
        if (operation == QLatin1String("createNewFile")) {
            ::createNewFile(path);
            // The function returns nothing to compare, so this row and the one for appendToFile
            // rest on the check of the messages.
            actual = QStringLiteral("nothing");
        } else if (operation == QLatin1String("appendToFile")) {
            ::appendToFile(path, QStringLiteral("x"));
            actual = QStringLiteral("nothing");
        } else if (operation == QLatin1String("fileString")) {
            actual = ::fileString(path).isNull() ? QStringLiteral("null") : QStringLiteral("text");
        } else if (operation == QLatin1String("fileLineStringList")) {
            actual = ::fileLineStringList(path, QStringList()).isEmpty() ? QStringLiteral("empty")
                                                                         : QStringLiteral("lines");
        } else if (operation == QLatin1String("getValueOfKeyFromFileLines")) {
            actual = ::getValueOfKeyFromFileLines(path, "a", "=", "#", Qt::CaseInsensitive).isNull()
                ? QStringLiteral("null")
                : QStringLiteral("value");
        } else if (operation == QLatin1String("writeText")) {
            actual = ::writeText(path, QStringLiteral("x")) ? QStringLiteral("true")
                                                            : QStringLiteral("false");
        }
        const QStringList messages = capture.finish();
        QCOMPARE(actual, result);
        QCOMPARE(messages, QStringList());
    }
};

// The .moc file has to be included below because the Q_OBJECT class is defined in this source file
// and not in a header; without it the meta-object code would be missing at link time.
BRIVON_TEST_MAIN(TestCommonFunctions)
#include "tst_commonfunctions.moc"
