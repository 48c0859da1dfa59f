// The result window: its four lines from the main window's figures, the
// rating, line widths, and closing only with the close box.

#include "windowchecks.h"

#include "application.h"
#include "mainForm.h"
#include "resultForm.h"

#include <QLabel>
#include <QtTest>

// Each test fills or runs the shared frmResult and then reads its labels back. ShowResult takes
// only the kind, so the tests first put speed, accuracy and time into frmMain, then call it, then
// look at the text. It fills the labels without showing the window. The closing test needs the
// window open, so it goes through exec() and acts from a ModalCatcher callback.
class TestResultForm : public WindowTestCase
{
    Q_OBJECT

public:
    // clang-format off
    TestResultForm()
        : WindowTestCase({.title = "测试结果",
                          .places = {{"client", "TfrmResult",  QRect(379, 223, 247, 191)},
                                     {"title",  "StaticText1", QRect(0, 0, 247, 24)}},
                          .anyControlReachable = false})
    {
    }
    // clang-format on

protected:
    QWidget *window() const override { return frmResult; }

private slots:
    void resultLines_data();
    void resultLines();
    void resultUnknownKindKeepsRating();
    void resultLinesSizeToTheirText();
    void resultClosesOnlyWithCloseBox();
};

void TestResultForm::resultLines_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("corrRate");
    // The values in a row must have exactly the type of their column and of the QFETCH that reads
    // it, hence the u suffix on the times below.
    QTest::addColumn<uint>("timeLimit");
    QTest::addColumn<int>("speedKind");
    // In the order in which resultLines() indexes them: speed, accuracy, time, rating.
    QTest::addColumn<QStringList>("lines");

    // clang-format off
    QTest::newRow("keystroke drill")   << 135 << 96  << 600u        << 1 << QStringList{"速度: 135/分", "正确率: 96%", "时间: 600秒", "击键速度还可以,继续努力!"};
    QTest::newRow("word drill")        << 110 << 100 << 300u        << 2 << QStringList{"速度: 110/分", "正确率: 100%", "时间: 300秒", "单词速度很棒,继续发扬!"};
    // At 0% the rating speaks of the accuracy and says nothing about the speed of 40.
    QTest::newRow("nothing confirmed") << 40  << 0   << 0u          << 1 << QStringList{"速度: 40/分", "正确率: 0%", "时间: 0秒", "正确率太差!"};
    // The speed keeps its minus sign, and the time is the largest 32-bit unsigned value, which
    // would print as -1 if it passed through a signed int.
    QTest::newRow("figures in full")   << -7  << 90  << 4294967295u << 2 << QStringList{"速度: -7/分", "正确率: 90%", "时间: 4294967295秒", "单词速度太慢了,赶快练吧!"};
    // clang-format on
}

void TestResultForm::resultLines()
{
    QFETCH(int, speed);
    QFETCH(int, corrRate);
    QFETCH(uint, timeLimit);
    QFETCH(int, speedKind);
    QFETCH(QStringList, lines);

    frmMain->speed = speed;
    frmMain->corrRate = corrRate;
    frmMain->timeLimit = timeLimit;
    frmResult->ShowResult(speedKind);
    QCOMPARE(child<QLabel>(frmResult, "stSpeed")->text(), lines[0]);
    QCOMPARE(child<QLabel>(frmResult, "stCorrRate")->text(), lines[1]);
    QCOMPARE(child<QLabel>(frmResult, "stTime")->text(), lines[2]);
    QCOMPARE(child<QLabel>(frmResult, "stOption")->text(), lines[3]);
    QVERIFY(!frmResult->isVisible()); // filled, not shown
}

void TestResultForm::resultUnknownKindKeepsRating()
{
    auto *rating = child<QLabel>(frmResult, "stOption");
    frmMain->speed = 200;
    frmMain->corrRate = 95;
    frmMain->timeLimit = 60;
    frmResult->ShowResult(0);
    QCOMPARE(child<QLabel>(frmResult, "stSpeed")->text(), QString("速度: 200/分"));
    // Kind 0 leaves the label's initial text. This holds only if no earlier ShowResult(1) or
    // ShowResult(2) has set the rating of this window, although resultLines() runs before this
    // test.
    QCOMPARE(rating->text(), QString("评 价："));

    // A known kind sets a rating first, so that the call with kind 3 shows the old rating being
    // kept, not put back to the initial text.
    frmResult->ShowResult(1);
    QCOMPARE(rating->text(), QString("击键速度太棒了,希望保持!"));
    frmMain->corrRate = 10;
    frmMain->timeLimit = 120;
    frmResult->ShowResult(3);
    QCOMPARE(child<QLabel>(frmResult, "stCorrRate")->text(), QString("正确率: 10%"));
    QCOMPARE(child<QLabel>(frmResult, "stTime")->text(), QString("时间: 120秒"));
    QCOMPARE(rating->text(), QString("击键速度太棒了,希望保持!"));
}

void TestResultForm::resultLinesSizeToTheirText()
{
    auto *rating = child<QLabel>(frmResult, "stOption");
    frmMain->corrRate = 95;
    frmMain->speed = 100;
    frmResult->ShowResult(2);
    // Copied now, because the next ShowResult resizes this same label.
    const int longWidth = rating->width();
    QVERIFY(longWidth >= rating->fontMetrics().horizontalAdvance(rating->text()));
    // Only the accuracy changes, and it leads to a shorter rating. The label has to shrink with it
    // and not just grow to the longest text so far.
    frmMain->corrRate = 50;
    frmResult->ShowResult(2);
    QVERIFY(rating->width() < longWidth);
    QVERIFY(rating->width() >= rating->fontMetrics().horizontalAdvance(rating->text()));
    QCOMPARE(rating->height(), 24);
    QCOMPARE(rating->palette().color(rating->foregroundRole()), QColor(Qt::red));
}

void TestResultForm::resultClosesOnlyWithCloseBox()
{
    int step = 0;
    bool openAfterKeys = false;
    // exec() blocks until the window closes, so the catcher has to exist before it and do all the
    // work from inside.
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != frmResult)
            return false;
        // The keys go out in the first call and their effect is read in a later one. If a key
        // closed the window, exec() would return without that later call and openAfterKeys would
        // stay false.
        if (step++ == 0) {
            typeKey(frmResult, Qt::Key_Escape);
            typeKey(frmResult, Qt::Key_Return);
        } else {
            openAfterKeys = frmResult->isVisible();
            // This ends exec(); without it the test would never return.
            frmResult->close();
        }
        return true;
    });
    frmResult->exec();
    QVERIFY(openAfterKeys);
}

// QTEST_MAIN creates the application object that widgets need.
QTEST_MAIN(TestResultForm)
#include "tst_resultform.moc"
