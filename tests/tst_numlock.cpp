// NumLock off: the keypad sends navigation keys, so digits never arrive. The
// drill boxes, the length box and the options' number boxes then say so
// beside the box, once a drill start (once a showing for the dialogs), and
// take the key as they always did: nothing is typed in its place, nothing
// else changes. The hint keeps to its box when the window moves, and covers
// none of the window's texts: neither a label nor the error flag that a
// wrong Enter raises while it shows.

#include "testsupport.h"

#include "clock.h"
#include "mainForm.h"
#include "numlockhint.h"
#include "otForm.h"
#include "timeForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

namespace {

// Just under or just over the box, and in its column.
bool besideBox(const QRect &hint, const QWidget *box)
{
    const QRect place = onScreen(box);
    return (qAbs(hint.top() - place.bottom()) < 8 || qAbs(hint.bottom() - place.top()) < 8)
           && hint.left() <= place.right() && hint.right() >= place.left();
}

// The labels of the window that lie under the place, the hidden flag too.
QStringList labelsUnder(const QRect &place, const QWidget *window)
{
    QStringList names;
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->window() == window && place.intersects(onScreen(label)))
            names << label->objectName();
    return names;
}

QString where(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Shows a dialog and hands it to `act` once, while it is shown; returns
// when the dialog has closed.
void withDialog(QDialog *dialog, const std::function<void()> &act)
{
    bool done = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != dialog || done)
            return modal == dialog;
        done = true;
        act();
        dialog->reject();
        return true;
    });
    dialog->exec();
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
    void placeKeepsClear_data();
    void placeKeepsClear();
    void hintCoversNoText_data();
    void hintCoversNoText();
    void hintKeepsToItsBox_data();
    void hintKeepsToItsBox();
    void flagStaysInSight_data();
    void flagStaysInSight();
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
    QVERIFY2(qAbs(hint->geometry().top() - boxPlace.bottom()) < 8
                 || qAbs(hint->geometry().bottom() - boxPlace.top()) < 8,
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

void TestNumLock::placeKeepsClear_data()
{
    QTest::addColumn<QRect>("area"); // the screen's
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QList<QRect>>("texts");
    QTest::addColumn<QList<QRect>>("controls");
    QTest::addColumn<QRect>("place");

    const QRect screen(0, 0, 1000, 700);
    const QRect box(100, 300, 80, 25);
    const QRect under(100, 327, 300, 40);
    const QRect over(100, 258, 300, 40);
    const QRect textUnder(200, 340, 100, 40);
    const QRect textOver(100, 250, 50, 20);
    const QRect controlUnder(300, 360, 80, 25);
    const QRect controlOver(100, 270, 80, 25);
    using Rects = QList<QRect>;
    // clang-format off
    QTest::newRow("under the box")                      << screen << box << Rects{} << Rects{} << under;
    QTest::newRow("over it, a text being under")        << screen << box << Rects{textUnder} << Rects{} << over;
    QTest::newRow("over a control rather than a text")  << screen << box << Rects{textUnder} << Rects{controlOver} << over;
    QTest::newRow("under a control, a text being over") << screen << box << Rects{textOver} << Rects{controlUnder} << under;
    QTest::newRow("the less of the texts")              << screen << box << Rects{textUnder, textOver} << Rects{} << over;
    QTest::newRow("the less of the controls")           << screen << box << Rects{} << Rects{controlUnder, controlOver} << under;
    QTest::newRow("over it at the screen's foot")       << QRect(0, 0, 1000, 350) << box << Rects{} << Rects{} << over;
    QTest::newRow("at the foot over a text all the same") << QRect(0, 0, 1000, 350) << box << Rects{textOver} << Rects{} << over;
    QTest::newRow("pushed in from the screen's right")  << QRect(0, 0, 350, 700) << box << Rects{} << Rects{} << QRect(50, 327, 300, 40);
    QTest::newRow("on a second screen")                 << QRect(1000, 0, 800, 600) << box.translated(1000, 0) << Rects{} << Rects{} << under.translated(1000, 0);
    // clang-format on
}

void TestNumLock::placeKeepsClear()
{
    QFETCH(QRect, area);
    QFETCH(QRect, box);
    QFETCH(QList<QRect>, texts);
    QFETCH(QList<QRect>, controls);
    QFETCH(QRect, place);
    QCOMPARE(NumLockHint::Place(box, QSize(300, 40), area, texts, controls), place);
}

void TestNumLock::hintCoversNoText_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("clear"); // controls it must not cover either
    for (int n = 1; n <= 5; ++n)
        QTest::newRow(qPrintable(QStringLiteral("drill box %1").arg(n)))
            << "main" << QStringLiteral("edtNum%1").arg(n) << QStringList();
    QTest::newRow("test length") << "options"
                                 << "edtTimeTest" << QStringList{"edtTimeDelay"};
    QTest::newRow("error flag time") << "options"
                                     << "edtTimeDelay" << QStringList{"edtTimeTest"};
    QTest::newRow("exercise length") << "length"
                                     << "cbxTime" << QStringList{};
}

// In every window, beside its box and over none of the window's labels (the
// error flag included, though it is down), whichever box tells.
void TestNumLock::hintCoversNoText()
{
    QFETCH(QString, window);
    QFETCH(QString, box);
    QFETCH(QStringList, clear);
    QStringList covered;
    QRect hintPlace;
    bool beside = false;
    const auto look = [&](QWidget *watched) {
        QLabel *hint = shownHint();
        if (!hint)
            return;
        hintPlace = hint->geometry();
        beside = besideBox(hintPlace, watched);
        covered = labelsUnder(hintPlace, watched->window());
        for (const QString &name : clear)
            if (hintPlace.intersects(onScreen(watched->window()->findChild<QWidget *>(name))))
                covered << name;
    };
    if (window == "main") {
        frmMain->StartTest();
        QLineEdit *entry = ::box(box);
        entry->setFocus();
        typeKey(frmMain, Qt::Key_Left, Qt::KeypadModifier);
        look(entry);
    } else {
        TForm *dialog = window == "options" ? static_cast<TForm *>(frmOtSet) : static_cast<TForm *>(frmTime);
        withDialog(dialog, [&] {
            auto *watched = dialog->findChild<QWidget *>(box);
            watched->setFocus();
            QTest::keyClick(watched, Qt::Key_Left, Qt::KeypadModifier);
            look(watched);
        });
    }
    QVERIFY2(!hintPlace.isNull(), "no hint");
    QVERIFY2(beside, qPrintable(where(hintPlace)));
    QVERIFY2(covered.isEmpty(), qPrintable(where(hintPlace) + QStringLiteral(" covers ") + covered.join(' ')));
}

void TestNumLock::hintKeepsToItsBox_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("box");
    QTest::newRow("main window") << "main"
                                 << "edtNum1";
    QTest::newRow("options dialog") << "options"
                                    << "edtTimeTest";
    QTest::newRow("length dialog") << "length"
                                   << "cbxTime";
}

// The window moved by the person while the hint shows: the hint goes with
// its box, never left where the box was.
void TestNumLock::hintKeepsToItsBox()
{
    QFETCH(QString, window);
    QFETCH(QString, box);
    const QPoint by(-200, -60);
    QPoint before;
    QPoint after;
    bool windowMoved = false;
    bool shownAfter = false;
    bool beside = false;
    const auto moveWindow = [&](QWidget *watched) {
        QLabel *hint = shownHint();
        if (!hint)
            return;
        before = hint->pos() - watched->mapToGlobal(QPoint(0, 0));
        const QPoint boxBefore = watched->mapToGlobal(QPoint(0, 0));
        QWidget *moved = watched->window();
        moved->move(moved->pos() + by);
        windowMoved = QTest::qWaitFor([&] { return watched->mapToGlobal(QPoint(0, 0)) == boxBefore + by; }, 5000);
        // A hint left behind shows at once; give one that follows a moment.
        (void)QTest::qWaitFor([&] { return besideBox(hint->geometry(), watched); }, 1000);
        after = hint->pos() - watched->mapToGlobal(QPoint(0, 0));
        shownAfter = shownHint() == hint;
        beside = besideBox(hint->geometry(), watched);
    };
    if (window == "main") {
        const QPoint home = frmMain->pos();
        frmMain->StartTest();
        QLineEdit *entry = ::box(box);
        entry->setFocus();
        typeKey(frmMain, Qt::Key_Home, Qt::KeypadModifier);
        moveWindow(entry);
        frmMain->move(home);
    } else {
        TForm *dialog = window == "options" ? static_cast<TForm *>(frmOtSet) : static_cast<TForm *>(frmTime);
        const QPoint home = dialog->pos();
        withDialog(dialog, [&] {
            auto *watched = dialog->findChild<QWidget *>(box);
            watched->setFocus();
            QTest::keyClick(watched, Qt::Key_Home, Qt::KeypadModifier);
            moveWindow(watched);
        });
        dialog->move(home);
    }
    QVERIFY(windowMoved);
    QVERIFY(shownAfter);
    QVERIFY(beside);
    // As far over or under the box as before (across, the screen's edge may
    // have pushed it in before the move and not after).
    QCOMPARE(after.y(), before.y());
}

void TestNumLock::flagStaysInSight_data()
{
    QTest::addColumn<int>("pair");
    for (int n = 1; n <= 5; ++n)
        QTest::newRow(qPrintable(QStringLiteral("box %1").arg(n))) << n;
}

// Digits typed, NumLock switched off by mistake, a keypad key that tells,
// and Enter: the entry is wrong, and the flag comes up in full sight.
void TestNumLock::flagStaysInSight()
{
    QFETCH(int, pair);
    writeOptions(storedOptions({{"tmDelay", "40"}}));
    frmMain->StartTest();
    QLineEdit *entry = box(QStringLiteral("edtNum%1").arg(pair));
    entry->setFocus();
    box(QStringLiteral("edtRONum%1").arg(pair))->setText(QStringLiteral("5"));
    typeKey(frmMain, Qt::Key_1, Qt::KeypadModifier);
    typeKey(frmMain, Qt::Key_PageDown, Qt::KeypadModifier); // keypad 3, NumLock off
    QVERIFY(shownHint());

    bool bothUp = false;
    QRect hintPlace;
    QTimer::singleShot(0, this, [&] {
        bothUp = flag()->isVisible() && shownHint();
        if (shownHint())
            hintPlace = shownHint()->geometry();
        Clock::advance(40);
    });
    typeKey(frmMain, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(frmMain->errCount, 1.0);
    QVERIFY(bothUp);
    QVERIFY2(!hintPlace.intersects(onScreen(flag())),
             qPrintable(where(hintPlace) + " over " + where(onScreen(flag()))));
}

QTEST_MAIN(TestNumLock)
#include "tst_numlock.moc"
