// The mode chooser on its own: a pick sets the mode and closes it, Esc and
// leaving without a pick keep the mode, and its contact links.

#include "windowchecks.h"

#include "decisionForm.h"
#include "mainForm.h"
#include "platform/application.h"

#include <QRadioButton>
#include <QtTest>

class TestDecisionForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void everyControlHasAName();
    void windowFrame();

    void chooserPickSetsModeAndCloses_data();
    void chooserPickSetsModeAndCloses();
    void chooserLeftWithoutPickKeepsMode();
    void linksOpenContactUrls_data();
    void linksOpenContactUrls();
    void handCursorOverLinks();
};

void TestDecisionForm::initTestCase()
{
    Application::InstallFontSubstitutes();
}

void TestDecisionForm::init()
{
    freshConfigHome();
    CreateForms();
}

void TestDecisionForm::cleanup()
{
    DestroyForms();
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestDecisionForm::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry"); // screen position of the window's client area, else within the window

    // clang-format off
    QTest::newRow("client")  << "TfrmDecision" << QRect(299, 177, 471, 349);
    QTest::newRow("surface") << "Panel2"       << QRect(0, 41, 471, 308);
    QTest::newRow("test")    << "rbTest"       << QRect(176, 169, 113, 17);
    QTest::newRow("prompt")  << "StaticText1"  << QRect(96, 81, 102, 31);
    // clang-format on
}

void TestDecisionForm::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    checkPlacement(frmDecision, name, geometry);
}

void TestDecisionForm::everyControlHasAName()
{
    checkEveryControlHasAName(frmDecision, true);
}

void TestDecisionForm::windowFrame()
{
    checkWindowFrame(frmDecision, true, "Moravel");
}

void TestDecisionForm::chooserPickSetsModeAndCloses_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("byKeyboard");
    QTest::addColumn<int>("mode");

    QTest::newRow("exercise clicked") << "rbExercise" << false << 1;
    QTest::newRow("test clicked") << "rbTest" << false << 2;
    QTest::newRow("space on the first button") << "rbTest" << true << 2;
}

void TestDecisionForm::chooserPickSetsModeAndCloses()
{
    QFETCH(QString, button);
    QFETCH(bool, byKeyboard);
    QFETCH(int, mode);

    frmMain->mode = 0;
    TfrmDecision chooser;
    bool openAfterEscape = false;
    int step = 0;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != &chooser)
            return false;
        if (step++ == 0) {
            typeKey(&chooser, Qt::Key_Escape);
        } else {
            openAfterEscape = chooser.isVisible() && frmMain->mode == 0;
            if (byKeyboard)
                typeKey(&chooser, Qt::Key_Space);
            else
                clickChoice(child<QRadioButton>(&chooser, button.toLatin1().constData()));
        }
        return true;
    });
    chooser.exec();
    QVERIFY(openAfterEscape);
    QVERIFY(!chooser.isVisible());
    QCOMPARE(frmMain->mode, mode);
    QVERIFY(!Application::Terminated());
}

void TestDecisionForm::chooserLeftWithoutPickKeepsMode()
{
    frmMain->mode = 2;
    TfrmDecision chooser;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != &chooser)
            return false;
        chooser.close(); // Alt+F4
        return true;
    });
    chooser.exec();
    QCOMPARE(frmMain->mode, 2);
    QVERIFY(!frmMain->Timer1.isActive());
}

void TestDecisionForm::linksOpenContactUrls_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QByteArray>("url");

    // clang-format off
    QTest::newRow("mail") << "StaticText2" << "Email: " + QString::fromUtf8(MORAVEL_EMAIL) << expectedMailUrl();
    QTest::newRow("web")  << "StaticText3" << "网址: " + QString::fromUtf8(MORAVEL_WEB)    << expectedWebUrl();
    // clang-format on
}

void TestDecisionForm::linksOpenContactUrls()
{
    QFETCH(QString, link);
    QFETCH(QString, caption);
    QFETCH(QByteArray, url);

    frmMain->mode = 1;
    TfrmDecision chooser;
    checkLinkOpens(&chooser, link, caption, url);
    QCOMPARE(frmMain->mode, 1);
}

void TestDecisionForm::handCursorOverLinks()
{
    TfrmDecision chooser;
    checkHandCursorOverLinks(&chooser, "Panel2", "rbTest");
}

QTEST_MAIN(TestDecisionForm)
#include "tst_decisionform.moc"
