// The clerical face that the program carries is cut down to the characters
// it sets in that face. Every text a window shows in it, and the clock in any
// locale, must find its characters there; a missing one would be drawn in
// another face.

#include "testsupport.h"

#include "application.h"
#include "decisionForm.h"
#include "generator.h"
#include "look.h"
#include "mainForm.h"
#include "timeofday.h"

#include <QLabel>
#include <QRawFont>
#include <QtTest>

class TestClericalFace : public TestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void windowTextsAreInTheFace_data();
    void windowTextsAreInTheFace();
    void clockIsInTheFace_data();
    void clockIsInTheFace();

private:
    QRawFont m_face;
};

void TestClericalFace::initTestCase()
{
    freshConfigHome();
    SeedRand(1);
    Application::InstallFontSubstitutes();
    m_face = carriedFace(QStringLiteral(":/fonts/clerical.ttf"));
    QVERIFY(m_face.isValid());
    QCOMPARE(m_face.familyName(), QStringLiteral("Moravel Clerical"));
    CreateForms();
    // The carried cut is what the windows draw with, even where the whole
    // face is installed.
    QCOMPARE(QFontInfo(frmDecision->findChild<QLabel *>("titleName")->font()).family(),
             QStringLiteral("Moravel Clerical"));
}

void TestClericalFace::cleanupTestCase()
{
    DestroyForms();
}

void TestClericalFace::windowTextsAreInTheFace_data()
{
    QTest::addColumn<QString>("speedOT");
    QTest::addColumn<bool>("flag");

    QTest::newRow("as designed") << QString() << true;
    QTest::newRow("keystroke drill") << "1" << false;
    QTest::newRow("word drill") << "2" << false;
}

void TestClericalFace::windowTextsAreInTheFace()
{
    QFETCH(QString, speedOT);
    QFETCH(bool, flag);
    if (!speedOT.isEmpty()) {
        writeOptions(storedOptions({{"speedOT", speedOT}}));
        frmMain->StartTest();
        frmMain->hitCount = 1234567;
        frmMain->wordCount = 89;
        frmMain->startTick -= 61000; // a minute and more has passed
        frmMain->UpdateStatus(frmMain->speedKind);
        frmMain->Timer2Timer();
    }
    int checked = 0;
    for (QWidget *window : {static_cast<QWidget *>(frmMain), static_cast<QWidget *>(frmDecision)}) {
        for (QLabel *label : window->findChildren<QLabel *>()) {
            if (label->font().family() != Look::Clerical || (label->objectName() == "stFlagError" && !flag))
                continue;
            ++checked;
            QVERIFY2(lackingCharacters(m_face, label->text()).isEmpty(),
                     qPrintable(label->objectName() + ": " + label->text() + " lacks "
                                + lackingCharacters(m_face, label->text())));
        }
    }
    QCOMPARE(checked, flag ? 9 : 8); // the two titles, the prompt, the five status texts (and the flag)
}

void TestClericalFace::clockIsInTheFace_data()
{
    QTest::addColumn<QString>("locale");
    // Scripts the face has (it has no Hangul, say: a Korean clock never was
    // drawn in it).
    for (const char *name : {"C", "zh_CN", "zh_TW", "zh_HK", "ja_JP", "en_US", "de_DE", "fr_FR", "vi_VN"})
        QTest::newRow(name) << name;
}

void TestClericalFace::clockIsInTheFace()
{
    QFETCH(QString, locale);
    // In every form the clock may take where the long one does not fit.
    const QLocale clockLocale(locale);
    for (const QString &format : ClockFormats(clockLocale))
        for (const QTime &time : {QTime(9, 5, 7), QTime(21, 48, 36)}) {
            const QString text = clockLocale.toString(time, format);
            QVERIFY2(lackingCharacters(m_face, text).isEmpty(),
                     qPrintable(text + " lacks " + lackingCharacters(m_face, text)));
        }
}

QTEST_MAIN(TestClericalFace)
#include "tst_clericalface.moc"
