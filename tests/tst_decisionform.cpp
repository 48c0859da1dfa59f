// The mode chooser on its own: a pick sets the mode and closes it, Esc and
// leaving without a pick keep the mode, the Tab and arrow keys, and its
// contact links, by mouse and by keyboard.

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
    void keysMoveFocus_data();
    void keysMoveFocus();
    void linksOpenByKeyboard_data();
    void linksOpenByKeyboard();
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

void TestDecisionForm::keysMoveFocus_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QStringList>("round"); // from 测试, where the chooser opens

    const Qt::KeyboardModifiers none;
    // clang-format off
    // The three choices are one stop, as a group of radio buttons is.
    QTest::newRow("Tab")       << int(Qt::Key_Tab)  << none                                      << QStringList{"StaticText2", "StaticText3", "rbTest"};
    QTest::newRow("Shift+Tab") << int(Qt::Key_Tab)  << Qt::KeyboardModifiers(Qt::ShiftModifier) << QStringList{"StaticText3", "StaticText2", "rbTest"};
    // The arrows go from choice to choice as they are placed, never to a
    // link, choosing nothing.
    QTest::newRow("Down")      << int(Qt::Key_Down) << none << QStringList{"rbExit", "rbExit"};
    QTest::newRow("Up")        << int(Qt::Key_Up)   << none << QStringList{"rbExercise", "rbExercise"};
    // clang-format on
}

void TestDecisionForm::keysMoveFocus()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QStringList, round);

    frmMain->mode = 0;
    TfrmDecision chooser;
    QString first;
    QStringList reached;
    bool ran = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != &chooser || ran)
            return modal == &chooser;
        ran = true;
        if (QTest::qWaitForWindowActive(&chooser)) {
            first = QApplication::focusWidget()->objectName();
            for (int press = 0; press < round.size(); ++press) {
                typeKey(&chooser, Qt::Key(key), modifiers);
                reached << QApplication::focusWidget()->objectName();
            }
        }
        chooser.close();
        return true;
    });
    chooser.exec();
    QCOMPARE(first, QString("rbTest"));
    QCOMPARE(reached, round);
    QCOMPARE(frmMain->mode, 0);
    QVERIFY(!Application::Terminated());
}

void TestDecisionForm::linksOpenByKeyboard_data()
{
    keyboardLinkRows();
}

void TestDecisionForm::linksOpenByKeyboard()
{
    QFETCH(QString, link);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QByteArray, url);

    frmMain->mode = 2;
    TfrmDecision chooser;
    bool ran = false, passed = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != &chooser || ran)
            return modal == &chooser;
        ran = true;
        checkLinkOpensByKey(&chooser, link, key, modifiers, url);
        passed = !QTest::currentTestFailed();
        chooser.close();
        return true;
    });
    chooser.exec();
    QVERIFY(passed);
    QCOMPARE(frmMain->mode, 2);
    QVERIFY(!Application::Terminated());
}

QTEST_MAIN(TestDecisionForm)
#include "tst_decisionform.moc"
