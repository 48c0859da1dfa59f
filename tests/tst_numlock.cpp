// NumLock off: the keypad sends navigation keys, so digits never arrive. The
// drill boxes, the length box and the options' number boxes then say so
// beside the box, once a drill start (once a showing for the dialogs), and
// take the key as they always did: nothing is typed in its place, nothing
// else changes.

#include "testsupport.h"

#include "clock.h"
#include "mainForm.h"
#include "numlockhint.h"
#include "otForm.h"
#include "timeForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {

// The hint as a person sees it: a visible top-level window of its text.
QLabel *shownHint()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *label = qobject_cast<QLabel *>(window);
        if (label && label->isVisible() && label->text() == NumLockHint::Text)
            return label;
    }
    return nullptr;
}

} // namespace

class TestNumLock : public TestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void drillBoxesTellOnceADrill_data();
    void drillBoxesTellOnceADrill();
    void dialogBoxesTellOnceAShowing_data();
    void dialogBoxesTellOnceAShowing();
};

void TestNumLock::initTestCase()
{
    freshConfigHome();
    CreateForms();
    showMainWindowWithoutDrill();
}

void TestNumLock::init()
{
    Clock::freeze(1000000);
    frmMain->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frmMain));
}

void TestNumLock::cleanupTestCase()
{
    DestroyForms();
}

void TestNumLock::drillBoxesTellOnceADrill_data()
{
    QTest::addColumn<int>("pair");
    QTest::addColumn<int>("key"); // what the keypad sends with NumLock off
    QTest::newRow("keypad 4 in box 1") << 1 << int(Qt::Key_Left);
    QTest::newRow("keypad 9 in box 3") << 3 << int(Qt::Key_PageUp);
    QTest::newRow("keypad 5 in box 5") << 5 << int(Qt::Key_Clear);
    QTest::newRow("keypad 0 in box 2") << 2 << int(Qt::Key_Insert);
}

void TestNumLock::drillBoxesTellOnceADrill()
{
    QFETCH(int, pair);
    QFETCH(int, key);
    writeOptions(storedOptions({{"speedOT", "1"}}));
    frmMain->StartTest();
    QLineEdit *entry = box(QStringLiteral("edtNum%1").arg(pair));
    entry->setFocus();
    const QStringList row = targets();

    // A whole row as a person types it with NumLock off, and Enter.
    for (int n = 0; n < 3; ++n)
        typeKey(frmMain, Qt::Key(key), Qt::KeypadModifier);
    QLabel *hint = shownHint();
    QVERIFY(hint);
    QVERIFY(hint->windowFlags().testFlag(Qt::ToolTip));
    // Beside its box, on the screen.
    const QRect boxPlace(entry->mapToGlobal(QPoint(0, 0)), entry->size());
    QVERIFY2(qAbs(hint->geometry().top() - boxPlace.bottom()) < 8 || qAbs(hint->geometry().bottom() - boxPlace.top()) < 8,
             qPrintable(QStringLiteral("hint at %1,%2").arg(hint->x()).arg(hint->y())));
    QVERIFY(entry->screen()->availableGeometry().contains(hint->geometry()));
    typeKey(frmMain, Qt::Key_Enter, Qt::KeypadModifier);

    // Nothing typed, counted or checked, the focus where it was.
    QCOMPARE(entry->text(), QString());
    QCOMPARE(frmMain->hitCount, 0.0);
    QCOMPARE(frmMain->wordCount, 0.0);
    QCOMPARE(targets(), row);
    QCOMPARE(QApplication::focusWidget(), entry);

    // NumLock pressed: digits again, and the hint goes.
    typeKey(frmMain, Qt::Key_NumLock, Qt::KeypadModifier);
    QVERIFY(!shownHint());
    typeKey(frmMain, Qt::Key_7, Qt::KeypadModifier);
    QCOMPARE(entry->text(), QStringLiteral("7"));
    // Off again in the same drill: told already.
    typeKey(frmMain, Qt::Key(key), Qt::KeypadModifier);
    QVERIFY(!shownHint());

    // The next drill start tells again.
    frmMain->StartTest();
    entry->setFocus();
    typeKey(frmMain, Qt::Key(key), Qt::KeypadModifier);
    QVERIFY(shownHint());
    typeKey(frmMain, Qt::Key_1, Qt::KeypadModifier);
    QVERIFY(!shownHint());
}

void TestNumLock::dialogBoxesTellOnceAShowing_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("length box") << QStringLiteral("cbxTime");
    QTest::newRow("test length") << QStringLiteral("edtTimeTest");
    QTest::newRow("error flag time") << QStringLiteral("edtTimeDelay");
}

void TestNumLock::dialogBoxesTellOnceAShowing()
{
    QFETCH(QString, box);
    TForm *dialog = box == "cbxTime" ? static_cast<TForm *>(frmTime) : static_cast<TForm *>(frmOtSet);
    QStringList texts;
    QList<bool> shown;
    for (int showing = 0; showing < 2; ++showing) {
        ModalCatcher catcher([&](QWidget *modal) {
            if (modal != dialog)
                return false;
            auto *widget = dialog->findChild<QWidget *>(box);
            widget->setFocus();
            const auto text = [&] {
                auto *combo = qobject_cast<QComboBox *>(widget);
                return combo ? combo->currentText() : static_cast<QLineEdit *>(widget)->text();
            };
            const QString before = text();
            // "4 5" with NumLock off, twice.
            for (Qt::Key key : {Qt::Key_Left, Qt::Key_Clear}) {
                QTest::keyClick(widget, key, Qt::KeypadModifier);
                shown << (shownHint() != nullptr);
            }
            texts << before << text();
            dialog->reject();
            return true;
        });
        dialog->exec();
        QVERIFY(!shownHint()); // gone with the dialog
    }
    // Told at the first key of each showing, and the box's text unchanged.
    QCOMPARE(shown, QList<bool>({true, true, true, true}));
    QCOMPARE(texts.size(), 4);
    QCOMPARE(texts[1], texts[0]);
    QCOMPARE(texts[3], texts[2]);
}

QTEST_MAIN(TestNumLock)
#include "tst_numlock.moc"
