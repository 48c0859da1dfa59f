// Start-up: the six windows, the main window's layout and its timers.

#include "testsupport.h"

#include "About.h"
#include "application.h"
#include "decisionForm.h"
#include "generator.h"
#include "mainForm.h"
#include "otForm.h"
#include "resultForm.h"
#include "timeForm.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Checks the program's windows as start-up leaves them, against literal names, rectangles and
// texts. The forms are made once for the whole run and shared by the tests, so the tests depend on
// order. Qt Test runs the slots as declared: sixWindows comes first because it asks which dialogs
// do not exist yet, and the exit button comes last because it ends the application. The layout and
// caption tests take their rows from the functions ending in _data and look widgets up by object
// name, so renaming a widget fails its row.
class TestStartup : public TestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void sixWindows();
    void layoutOfTheMainWindow_data();
    void layoutOfTheMainWindow();
    void captions_data();
    void captions();
    void tabOrder();
    void windowHasNoMaximiseButton();
    void clockRunsAndDrillTimerWaits();
    void exitButtonEndsTheProgram();
};

void TestStartup::initTestCase()
{
    freshConfigHome();
    // A fixed seed, set before the forms exist, makes the random numbers repeat from run to run.
    SeedRand(1);
    CreateForms();
}

void TestStartup::cleanupTestCase()
{
    DestroyForms();
}

// Start-up makes the main window and the chooser only; each dialog is made
// when code first reaches it, owned by the main window, and every window is
// hidden until shown. The chooser, shown before the main window at start-up,
// stands alone.
void TestStartup::sixWindows()
{
    // Asking made() does not make a window, so these checks have to come before the list below,
    // which does.
    QVERIFY(frmMain.made());
    QVERIFY(frmDecision.made());
    QVERIFY(!frmOtSet.made());
    QVERIFY(!frmResult.made());
    QVERIFY(!frmTime.made());
    QVERIFY(!AboutBox.made());
    QVERIFY(frmMain->findChildren<QDialog *>(Qt::FindDirectChildrenOnly).isEmpty());

    // Turning the handles into widget pointers reaches the four dialogs and so makes them; they
    // exist for the rest of the run.
    const QList<QWidget *> dialogs{frmOtSet, frmResult, frmTime, AboutBox};
    for (QWidget *dialog : dialogs)
        QCOMPARE(dialog->parent(), frmMain.get());
    // Equal counts show that the main window owns these four dialogs and no further one.
    QCOMPARE(frmMain->findChildren<QDialog *>(Qt::FindDirectChildrenOnly).size(), dialogs.size());
    QCOMPARE(frmDecision->parent(), nullptr);
    for (QWidget *window : dialogs + QList<QWidget *>{frmMain, frmDecision})
        QVERIFY(!window->isVisible());
}

void TestStartup::layoutOfTheMainWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry"); // relative to the client area

    // This row differs from the rest: its x and y are the window's place on the screen, not an
    // offset inside it.
    QTest::newRow("client area") << "TfrmMain" << QRect(272, 217, 577, 382);
    // The three strips stack without gaps: 1 + 41 = 42 starts the drill area, 42 + 287 = 329
    // starts the button bar, and 329 + 52 = 381 leaves one pixel of the 382 below it.
    QTest::newRow("title strip") << "titleName" << QRect(1, 1, 575, 41);
    QTest::newRow("drill area") << "Panel1" << QRect(1, 42, 575, 287);
    QTest::newRow("button bar") << "Panel2" << QRect(1, 329, 575, 52);
    QTest::newRow("target 1") << "edtRONum1" << QRect(19, 138, 80, 25);
    QTest::newRow("target 5") << "edtRONum5" << QRect(475, 138, 80, 25);
    QTest::newRow("entry 3") << "edtNum3" << QRect(251, 202, 80, 25);
    QTest::newRow("error flag") << "stFlagError" << QRect(201, 250, 156, 41);
    QTest::newRow("exercise button") << "bbtnExercise" << QRect(33, 346, 80, 25);
    QTest::newRow("exit button") << "bbtnExit" << QRect(457, 346, 80, 25);
}

void TestStartup::layoutOfTheMainWindow()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    // findChild searches below the window and would not return the window itself, so its row is
    // handled apart.
    if (name == QLatin1String("TfrmMain")) {
        QCOMPARE(frmMain->size(), geometry.size());
        QCOMPARE(frmMain->pos(), geometry.topLeft()); // where it was designed, frame included
        return;
    }
    auto *widget = frmMain->findChild<QWidget *>(name);
    QVERIFY(widget);
    // A widget's own position is relative to its parent, which may be a panel; mapTo adds up the
    // offsets as far as the main window.
    QCOMPARE(QRect(widget->mapTo(frmMain, QPoint(0, 0)), widget->size()), geometry);
}

void TestStartup::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");

    // clang-format off
    QTest::newRow("title")    << "titleName"    << "Moravel";
    QTest::newRow("time")     << "stTime"       << "剩余时间:0 秒";
    QTest::newRow("speed")    << "stSpeed"      << "击键速度:0 字/分";
    QTest::newRow("rate")     << "stCorrRate"   << "正确率:0 %";
    QTest::newRow("count")    << "stWordNum"    << "击键数:0";
    QTest::newRow("flag")     << "stFlagError"  << "输入错误";
    QTest::newRow("exercise") << "bbtnExercise" << "练习";
    QTest::newRow("test")     << "bbtnTest"     << "测试";
    QTest::newRow("options")  << "bbtnOT"       << "选项";
    QTest::newRow("about")    << "bbtnAbout"    << "关于";
    QTest::newRow("exit")     << "bbtnExit"     << "退出";
    // clang-format on
}

void TestStartup::captions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QObject *widget = frmMain->findChild<QObject *>(name);
    QVERIFY(widget);
    // The rows name both labels and push buttons, which have no common text(), so the cast decides
    // which one is read.
    if (auto *label = qobject_cast<QLabel *>(widget))
        QCOMPARE(label->text(), caption);
    else
        QCOMPARE(qobject_cast<QPushButton *>(widget)->text(), caption);
    QCOMPARE(frmMain->windowTitle(), QStringLiteral("Moravel"));
}

// Tab runs backwards through the entry boxes and then over the buttons.
void TestStartup::tabOrder()
{
    const QStringList expected{"edtRONum1",    "edtRONum5", "edtRONum4", "edtRONum3", "edtRONum2",
                               "edtNum5",      "edtNum4",   "edtNum3",   "edtNum2",   "edtNum1",
                               "bbtnExercise", "bbtnTest",  "bbtnOT",    "bbtnExit",  "bbtnAbout"};
    QStringList chain;
    QWidget *widget = frmMain->findChild<QWidget *>(expected.first());
    // The focus chain is a ring that also holds widgets Tab does not stop at, so those are passed
    // over. The walk ends on coming back to the first name; the limit of 40 stops collecting
    // should that name not come round again.
    do {
        if (widget->focusPolicy() & Qt::TabFocus)
            chain << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget->objectName() != expected.first() && chain.size() < 40);
    QCOMPARE(chain, expected);
}

void TestStartup::windowHasNoMaximiseButton()
{
    const Qt::WindowFlags flags = frmMain->windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
}

void TestStartup::clockRunsAndDrillTimerWaits()
{
    // The clock's timer ticks ten times a second from start-up, while the drill's one-second timer
    // is set up but idle.
    QVERIFY(frmMain->Timer2.isActive());
    QCOMPARE(frmMain->Timer2.interval(), 100);
    QVERIFY(!frmMain->Timer1.isActive());
    QCOMPARE(frmMain->Timer1.interval(), 1000);
    auto *clock = frmMain->findChild<QLabel *>("stSysTime");
    // The label keeps its placeholder until Timer2 fires, which needs a running event loop.
    // QTRY_VERIFY runs one while it waits; a plain check would read the label too early.
    QTRY_VERIFY(clock->text() != QStringLiteral("系统时间"));
    QVERIFY2(QTime::fromString(clock->text(), QStringLiteral("HH:mm:ss")).isValid(), qPrintable(clock->text()));
}

// Last: asks the application to end.
void TestStartup::exitButtonEndsTheProgram()
{
    // click() works on a window that is not shown and returns after the button's handlers have
    // run, so the results can be read at once.
    frmMain->findChild<QPushButton *>("bbtnExit")->click();
    QVERIFY(Application::Terminated());
    QVERIFY(!frmMain->isVisible());
    QVERIFY(!optionsStored()); // nothing was saved
}

QTEST_MAIN(TestStartup)
#include "tst_main_startup.moc"
