// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testharness.h"

#include "modalanswer.h"

#include "ComputerInfo.h"
#include "common_functions.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTranslator>
#include <QXmlStreamReader>

using BrivonTest::ModalAnswerer;
using BrivonTest::whenModal;

namespace {

// One message of a translation file, joined with the name of the context around it. Context and
// source together identify a message; an empty type means that its translation is finished.
struct Message
{
    QString context;
    QString source;
    QString translation;
    QString type; // the translation's type attribute: "unfinished", "obsolete", ...
};

// Reads the file as a stream and returns its messages in file order. A file that cannot be opened
// or parsed gives an empty list, so callers have to check for that. The language is written only
// when a pointer was passed and the root element is met.
QList<Message> readTs(const QString &path, QString *language = nullptr)
{
    QList<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message m;
    while (!xml.atEnd()) {
        // Only element starts matter here, since readElementText() consumes the text and the end
        // tag itself.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("TS") && language)
            *language = xml.attributes().value(QStringLiteral("language")).toString();
        else if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("message"))
            m = Message { context, QString(), QString(), QString() };
        else if (xml.name() == QLatin1String("source"))
            m.source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation")) {
            // The attribute must be read first, because readElementText() moves the reader past
            // the start tag. It also reports an error at a child element, so a translation split
            // into plural forms empties the whole result.
            m.type = xml.attributes().value(QStringLiteral("type")).toString();
            m.translation = xml.readElementText();
            // A message is added when its translation is met; one without a translation element is
            // not listed.
            messages.append(m);
        }
    }
    // A list cut short by an error is dropped, so that a damaged file cannot pass for a short one.
    if (xml.hasError())
        messages.clear();
    return messages;
}

// Collects the distinct marks of a percent sign and one digit, ignoring order and repeats: "%2 of
// %1, %1" gives %1 and %2. A translation may therefore rearrange them but not lose or add one.
QSet<QString> placeholders(const QString &text)
{
    QSet<QString> result;
    QRegularExpressionMatchIterator it
        = QRegularExpression(QStringLiteral("%\\d")).globalMatch(text);
    while (it.hasNext())
        result.insert(it.next().captured());
    return result;
}

// Base name only; load() adds the separator and the locale, which gives
// "brivon-usr-behavior_zh_CN".
const QString g_catalogue = QStringLiteral("brivon-usr-behavior");

} // namespace

// The Simplified Chinese translation: complete against the template, compiled into
// the catalogue hosts load, and shown by the library's message boxes.
class TestTranslations : public QObject
{
    Q_OBJECT

    QTranslator m_translator;

private Q_SLOTS:
    // Stops the whole run if the template cannot be read, since comparing against an empty
    // template would prove little.
    void initTestCase() { QVERIFY(!readTs(QStringLiteral(BRIVON_TRANSLATION_TEMPLATE)).isEmpty()); }

    // The translator is shared by the tests and is taken out after each one, so no test depends on
    // a catalogue installed by another.
    void cleanup() { QCoreApplication::removeTranslator(&m_translator); }

    void complete()
    {
        const QList<Message> templ = readTs(QStringLiteral(BRIVON_TRANSLATION_TEMPLATE));
        QString language;
        const QList<Message> zh
            = readTs(QStringLiteral(BRIVON_TRANSLATIONS_SOURCE_DIR "/brivon-usr-behavior_zh_CN.ts"),
                &language);
        QCOMPARE(language, QStringLiteral("zh_CN"));
        // Together with the lookup of each template message below, the equal counts reveal entries
        // that exist only in the translation.
        QCOMPARE(zh.size(), templ.size());
        for (const Message &t : templ) {
            bool found = false;
            // The search continues after a match, so duplicate entries are checked as well.
            for (const Message &m : zh) {
                if (m.context != t.context || m.source != t.source)
                    continue;
                found = true;
                QVERIFY2(m.type.isEmpty(), qPrintable(m.source + QStringLiteral(": ") + m.type));
                QVERIFY2(!m.translation.isEmpty(), qPrintable(m.source));
                QCOMPARE(placeholders(m.translation), placeholders(m.source));
                // Chinese text, not the English left in place.
                QVERIFY2(m.translation.contains(
                             QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))),
                    qPrintable(m.translation));
            }
            QVERIFY2(found, qPrintable(t.context + QStringLiteral("|") + t.source));
        }
    }

    // The documented way for a host: the catalogue name and directory.
    void catalogueTranslatesEveryText()
    {
        // The locale is given explicitly, so the result does not depend on the language settings
        // of the machine.
        QVERIFY(m_translator.load(QLocale(QLocale::Chinese, QLocale::China), g_catalogue,
            QStringLiteral("_"), QStringLiteral(BRIVON_TRANSLATIONS_BUILD_DIR)));
        QVERIFY(QCoreApplication::installTranslator(&m_translator));
        const QList<Message> zh = readTs(
            QStringLiteral(BRIVON_TRANSLATIONS_SOURCE_DIR "/brivon-usr-behavior_zh_CN.ts"));
        // With an empty list the loop would compare nothing and the test would pass.
        QVERIFY(!zh.isEmpty());
        // translate() returns the source text when the catalogue has no entry, so a missing
        // message fails against its Chinese translation.
        for (const Message &m : zh)
            QCOMPARE(QCoreApplication::translate(
                         m.context.toUtf8().constData(), m.source.toUtf8().constData()),
                m.translation);
    }

    void messageBoxes_data()
    {
        // kind selects the dialog function in the switch of the test: 0 warning, 1 error, 2
        // information, 3 question.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("warning") << 0 << QStringLiteral("警告")
                                 << QStringList { QStringLiteral("是") };
        QTest::newRow("error") << 1 << QStringLiteral("错误")
                               << QStringList { QStringLiteral("是") };
        QTest::newRow("information")
            << 2 << QStringLiteral("提示") << QStringList { QStringLiteral("是") };
        QTest::newRow("question") << 3 << QStringLiteral("提示")
                                  << QStringList { QStringLiteral("是"), QStringLiteral("否") };
    }

    void messageBoxes()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QStringList, buttons);
        QVERIFY(m_translator.load(QLocale(QLocale::Chinese, QLocale::China), g_catalogue,
            QStringLiteral("_"), QStringLiteral(BRIVON_TRANSLATIONS_BUILD_DIR)));
        QCoreApplication::installTranslator(&m_translator);
        // Must exist before the dialog call, which does not return until its box has been closed.
        ModalAnswerer answerer({ QString() });
        const QString text = QStringLiteral("文本");
        switch (kind) {
        case 0:
            myWarningDialog(nullptr, text, false);
            break;
        case 1:
            myErrorDialog(nullptr, text, false);
            break;
        case 2:
            myInfoDialog(nullptr, text, false);
            break;
        default:
            QCOMPARE(myQuestionDialog(nullptr, text), int(QMessageBox::No));
            break;
        }
        // Checked before first() is used, which needs a list with at least one entry.
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen.first().title, title);
        QCOMPARE(answerer.seen.first().text, text);
        QStringList shown = answerer.seen.first().buttons;
        // Button order depends on the platform's style, so both lists are sorted and only their
        // contents are compared.
        std::sort(shown.begin(), shown.end());
        std::sort(buttons.begin(), buttons.end());
        QCOMPARE(shown, buttons);
    }

    // The report's first message, shown by the library itself (this program has no
    // collector script), in Chinese; the image is for a person to look at.
    void reportWarningInChinese()
    {
        // Without such a font the text comparisons could still succeed while the image showed no
        // readable characters.
        QVERIFY2(!QFontDatabase().families(QFontDatabase::SimplifiedChinese).isEmpty(),
            "no font with Chinese glyphs (scripts/setup installs fonts-wqy-microhei)");
        QVERIFY(m_translator.load(QLocale(QLocale::Chinese, QLocale::China), g_catalogue,
            QStringLiteral("_"), QStringLiteral(BRIVON_TRANSLATIONS_BUILD_DIR)));
        QCoreApplication::installTranslator(&m_translator);
        const QString dir = QStringLiteral(BRIVON_TEST_BINARY_DIR "/screenshots");
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + QStringLiteral("/zh_CN-report-warning-box.png");
        // An image from an earlier run would otherwise satisfy the size check at the end.
        QFile::remove(path);
        QString title;
        QString text;
        QStringList buttonTexts;
        bool saved = false;
        // Registered before the report call, because that call blocks while the box is open. The
        // lambda fills the local variables by reference during that time.
        whenModal([&](QWidget *modal) {
            QVERIFY(QTest::qWaitForWindowExposed(modal));
            // Leaves the box a moment to paint before it is captured.
            QTest::qWait(50);
            // With another kind of window the texts stay empty, and the comparisons below fail.
            if (QMessageBox *box = qobject_cast<QMessageBox *>(modal)) {
                title = box->windowTitle();
                text = box->text();
                for (QAbstractButton *b : box->buttons())
                    buttonTexts.append(b->text());
            }
            // The picture has to be taken while the window is still on screen, hence before
            // close(), which lets the blocked report call go on.
            saved = modal->screen()->grabWindow(modal->winId()).toImage().save(path, "PNG");
            modal->close();
        });
        // No report could be made, so the returned path is empty.
        QCOMPARE(ComputerInfo::generateReportFile(), QString());
        QCOMPARE(title, QStringLiteral("警告"));
        QCOMPARE(text, QStringLiteral("无法创建临时执行程序，未能生成报告！"));
        QCOMPARE(buttonTexts, QStringList { QStringLiteral("是") });
        QVERIFY(saved);
        QVERIFY(QFileInfo(path).size() > 0);
    }
};

BRIVON_TEST_GUI_MAIN(TestTranslations)
#include "tst_translations.moc"
