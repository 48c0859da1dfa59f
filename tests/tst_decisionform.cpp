// The mode chooser on its own: a pick sets the mode and closes it, Esc and
// leaving without a pick keep the mode, and its contact links.

#include "windowchecks.h"

#include "application.h"
#include "decisionForm.h"
#include "mainForm.h"

#include <QRadioButton>
#include <QtTest>

class TestDecisionForm : public WindowTestCase
{
    Q_OBJECT

public:
    // clang-format off
    TestDecisionForm()
        : WindowTestCase({.title = "Moravel",
                          .places = {{"client",  "TfrmDecision", QRect(299, 177, 471, 349)},
                                     {"surface", "Panel2",       QRect(0, 41, 471, 308)},
                                     {"test",    "rbTest",       QRect(176, 169, 113, 17)},
                                     {"prompt",  "StaticText1",  QRect(96, 81, 102, 31)}},
                          .frameless = true})
    {
    }
    // clang-format on

protected:
    QWidget *window() const override { return frmDecision; }

private slots:
    void chooserPickSetsModeAndCloses_data();
    void chooserPickSetsModeAndCloses();
    void chooserLeftWithoutPickKeepsMode();
    void linksOpenContactUrls_data();
    void linksOpenContactUrls();
    void handCursorOverLinks();
};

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
    contactLinkRows();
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
