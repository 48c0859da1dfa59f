// The options dialog on its own: what Confirm stores, the fresh chooser it
// shows, the close box, a refused write, a failed drill start, the loaded
// options it shows, and the input methods' width key in its number boxes.

#include "windowchecks.h"

#include "Korlib.h"
#include "application.h"
#include "decisionForm.h"
#include "mainForm.h"
#include "otForm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

// Drives the options dialog as a person would and compares what it shows with what the options
// store holds. The dialog runs modally, so a test sets up its catcher first, then calls exec(),
// and the catcher's callback works the dialog from inside that call. Confirm writes the options,
// hides the dialog and shows a temporary chooser, which the callback must end before exec() can
// return. Tests that press Confirm once share confirmOptions; those that must see the dialog a
// second time, still open, count the sightings with their own catcher.
class TestOtForm : public WindowTestCase
{
    Q_OBJECT

public:
    // clang-format off
    TestOtForm()
        : WindowTestCase({.title = "选项设置",
                          .places = {{"client",      "TfrmOtSet",   QRect(245, 177, 362, 329)},
                                     {"confirm",     "btnConfirm",  QRect(136, 296, 75, 25)},
                                     {"speed group", "GroupBox2",   QRect(181, 1, 180, 151)},
                                     {"test length", "edtTimeTest", QRect(88, 185, 121, 21)}}})
    {
    }
    // clang-format on

protected:
    // The test object is built before its first test function runs, so the dialog is reached
    // through this call when it is wanted and not handed to the constructor.
    QWidget *window() const override { return frmOtSet; }

private slots:
    void confirmStoresWhatIsShown_data();
    void confirmStoresWhatIsShown();
    void confirmShowsAFreshChooserWithNoPick();
    void closeBoxStoresNothing();
    void refusedWriteKeepsDialogOpen();
    void failedDrillStartStillEndsTheShowing();
    void loadedOptionsAreShown();
    void widthKeyTypesNothing_data();
    void widthKeyTypesNothing();

private:
    QStringList confirmOptions(const std::function<void()> &edit, const std::function<void(TfrmDecision *)> &inChooser);
};

// Shows the options dialog, lets `edit` change it and press Confirm, and
// hands each chooser that Confirm shows to `inChooser` (which must end it).
// Returns the texts of the message boxes seen.
QStringList TestOtForm::confirmOptions(const std::function<void()> &edit,
                                       const std::function<void(TfrmDecision *)> &inChooser)
{
    // The catcher can be handed the same dialog more than once; this flag keeps the edit and the
    // press of Confirm to the first time.
    bool edited = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal == frmOtSet && !edited) {
            edited = true;
            // The press of Confirm leads to the chooser, which the same catcher has to handle.
            // Handing the work to later() lets this callback return first. `edit` is captured by
            // copy, so the postponed call does not lean on the callback's own variables.
            later([edit] {
                edit();
                QTest::mouseClick(child<QPushButton>(frmOtSet, "btnConfirm"), Qt::LeftButton);
            });
            return true;
        }
        // Recognised by type and not by comparing with frmDecision, because Confirm shows a
        // chooser of its own.
        if (auto *chooser = qobject_cast<TfrmDecision *>(modal)) {
            inChooser(chooser);
            return true;
        }
        // Other modal windows are not claimed here; the texts of message boxes are gathered in
        // catcher.messages.
        return false;
    });
    // Blocks until the dialog's showing has ended, so the callbacks may use the caller's local
    // variables by reference.
    frmOtSet->exec();
    // Only a warning, since QVERIFY leaves with a plain return and cannot stand in a function that
    // returns a value. The caller's own checks have to fail the test.
    if (!edited)
        qWarning("the options dialog was not shown");
    return catcher.messages;
}

void TestOtForm::confirmStoresWhatIsShown_data()
{
    QTest::addColumn<QString>("format"); // radio button to pick, or none
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("testText");
    QTest::addColumn<QString>("delayText");
    // Compared as text, not as numbers, so blanks and leading zeros count.
    QTest::addColumn<QStringList>("stored"); // dataOT, speedOT, tmTest, tmDelay

    // clang-format off
    QTest::newRow("form selections, empty boxes keep stored times") << ""                   << ""             << ""    << ""    << QStringList{"1", "1", "111", "222"};
    QTest::newRow("part with dot")                                  << "rbPartNumWithDot"   << ""             << ""    << ""    << QStringList{"2", "1", "111", "222"};
    QTest::newRow("all with dot")                                   << "rbAllNumWithDot"    << ""             << ""    << ""    << QStringList{"3", "1", "111", "222"};
    QTest::newRow("all with .5")                                    << "rbAllNumWithDot5"   << ""             << ""    << ""    << QStringList{"4", "1", "111", "222"};
    QTest::newRow("part with .5")                                   << "rbPartNumWithDot5"  << ""             << ""    << ""    << QStringList{"5", "1", "111", "222"};
    QTest::newRow("word speed")                                     << ""                   << "rbWordSpeed"  << ""    << ""    << QStringList{"1", "2", "111", "222"};
    // Clicks the buttons for the two values the other rows get without a click, so these codes are
    // also tied to their buttons.
    QTest::newRow("keystroke speed again")                          << "rbAllNumWithoutDot" << "rbClickSpeed" << ""    << ""    << QStringList{"1", "1", "111", "222"};
    QTest::newRow("times as typed")                                 << ""                   << ""             << "45"  << "150" << QStringList{"1", "1", "45", "150"};
    // The blank comes back with the digits: Confirm does not trim what was typed.
    QTest::newRow("leading blank kept")                             << ""                   << ""             << ""    << " 30" << QStringList{"1", "1", "111", " 30"};
    // Confirm does not check that a time is a number; such text fails later, when the options are
    // loaded.
    QTest::newRow("text that is no number kept")                    << ""                   << ""             << "abc" << ""    << QStringList{"1", "1", "abc", "222"};
    // Full-width digits are the one kind of text here that is changed on the way: "３０" in the box
    // is stored as "30".
    QTest::newRow("full-width digits pasted, stored as digits")     << ""                   << ""             << "３０" << "２００" << QStringList{"1", "1", "30", "200"};
    // clang-format on
}

void TestOtForm::confirmStoresWhatIsShown()
{
    QFETCH(QString, format);
    QFETCH(QString, speed);
    QFETCH(QString, testText);
    QFETCH(QString, delayText);
    QFETCH(QStringList, stored);

    // No row expects "9", so finding "1" to "5" afterwards proves that Confirm wrote the code. The
    // two times differ from each other, so a mix-up between them would show as well.
    store("dataOT", "9");
    store("speedOT", "9");
    store("tmTest", "111");
    store("tmDelay", "222");
    int choosers = 0;
    const QStringList messages = confirmOptions(
        [&] {
            // An empty name stands for no click; looking up a button by it would make no sense.
            if (!format.isEmpty())
                child<QRadioButton>(frmOtSet, format.toLatin1().constData())->click();
            if (!speed.isEmpty())
                child<QRadioButton>(frmOtSet, speed.toLatin1().constData())->click();
            // Set even when the row's text is empty, so that the box is truly blank and not left
            // with an earlier value.
            child<QLineEdit>(frmOtSet, "edtTimeTest")->setText(testText);
            child<QLineEdit>(frmOtSet, "edtTimeDelay")->setText(delayText);
        },
        [&](TfrmDecision *chooser) {
            ++choosers;
            chooser->close(); // left without a pick: mode 0 starts nothing
        });

    QCOMPARE(messages, QStringList());
    // One press of Confirm must lead to exactly one chooser.
    QCOMPARE(choosers, 1);
    QVERIFY(!frmOtSet->isVisible());
    // The column fetched above is also called `stored`, so the helper function needs the leading
    // colons.
    QCOMPARE(::stored("dataOT"), stored[0]);
    QCOMPARE(::stored("speedOT"), stored[1]);
    QCOMPARE(::stored("tmTest"), stored[2]);
    QCOMPARE(::stored("tmDelay"), stored[3]);
    QVERIFY(!frmMain->Timer1.isActive());
}

void TestOtForm::confirmShowsAFreshChooserWithNoPick()
{
    // Closing the chooser makes no pick, so a mode left by an earlier drill could otherwise still
    // be in force.
    frmMain->mode = 0;
    // A list and not a single flag: comparing it with one `false` also checks that the chooser was
    // seen exactly once.
    QList<bool> anyPicked;
    // Kept for its address alone. The chooser is gone once confirmOptions returns, so the pointer
    // may be compared but not followed.
    TfrmDecision *shown = nullptr;
    const QStringList messages = confirmOptions([] {},
                                                [&](TfrmDecision *chooser) {
                                                    shown = chooser;
                                                    // Read at the moment the chooser appears, before it
                                                    // is closed, so a button preselected from an earlier
                                                    // choice would be noticed.
                                                    anyPicked
                                                        << (child<QRadioButton>(chooser, "rbExercise")->isChecked()
                                                            || child<QRadioButton>(chooser, "rbTest")->isChecked()
                                                            || child<QRadioButton>(chooser, "rbExit")->isChecked());
                                                    QVERIFY(!frmOtSet->isVisible()); // hidden before the chooser shows
                                                    QCOMPARE(chooser->parent(), nullptr);
                                                    QCOMPARE(chooser->pos(), QPoint(299, 177));
                                                    chooser->close();
                                                });
    QCOMPARE(messages, QStringList());
    QCOMPARE(anyPicked, QList<bool>{false});
    QVERIFY(shown != frmDecision);
    QCOMPARE(liveWindows<TfrmDecision>(), QList<TfrmDecision *>{frmDecision}); // the temporary one is gone
}

void TestOtForm::closeBoxStoresNothing()
{
    // Counts how often the catcher is handed the dialog: the first time it edits and sends the
    // keys, the next time it closes the dialog.
    int step = 0;
    bool chooserShown = false;
    bool openAfterKeys = false;
    ModalCatcher catcher([&](QWidget *modal) {
        // No chooser is expected, but one that did appear has to be closed, or exec() would wait
        // for it and the test would hang instead of failing.
        if (qobject_cast<TfrmDecision *>(modal)) {
            chooserShown = true;
            modal->close();
            return true;
        }
        if (modal != frmOtSet)
            return false;
        // The keys go to the window with the cursor in a number box, where Return would trigger a
        // default button if there were one.
        if (step++ == 0) {
            child<QRadioButton>(frmOtSet, "rbWordSpeed")->click();
            child<QLineEdit>(frmOtSet, "edtTimeTest")->setText("30");
            child<QLineEdit>(frmOtSet, "edtTimeTest")->setFocus();
            typeKey(frmOtSet, Qt::Key_Escape); // does nothing
            typeKey(frmOtSet, Qt::Key_Return); // no default button: nothing in a box
        } else {
            // Looked at on the second sighting, after the keys have taken effect. Had a key closed
            // the dialog, this line would not be reached and the flag would stay false.
            openAfterKeys = frmOtSet->isVisible();
            frmOtSet->close();
        }
        return true;
    });
    frmOtSet->exec();
    QVERIFY(openAfterKeys);
    QVERIFY(!chooserShown);
    // The edits above reached the dialog's controls only; closing must not have written even one
    // of them.
    QVERIFY(!optionsStored());
    // The unconfirmed choice stays visible until a drill start reloads the options.
    QVERIFY(child<QRadioButton>(frmOtSet, "rbWordSpeed")->isChecked());
    QCOMPARE(child<QLineEdit>(frmOtSet, "edtTimeTest")->text(), QString("30"));
}

void TestOtForm::refusedWriteKeepsDialogOpen()
{
    // Held in an optional so that the block can be lifted before the checks below, and is lifted
    // by its destructor too if the function is left early.
    auto blocked = std::make_optional<BlockedOptionsStore>();
    // Copied now because the text is needed for the last check, when the blocking object no longer
    // exists.
    const QString where = blocked->where();

    int step = 0;
    bool openAfterError = false;
    bool choosers = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (qobject_cast<TfrmDecision *>(modal)) {
            choosers = true;
            modal->close();
            return true;
        }
        if (modal != frmOtSet)
            return false;
        // The first sighting presses Confirm with the dialog unchanged. The refused write raises a
        // message box, and after it the dialog is handed over again, which is the second sighting.
        if (step++ == 0) {
            later([] { QTest::mouseClick(child<QPushButton>(frmOtSet, "btnConfirm"), Qt::LeftButton); });
        } else {
            // The dialog must still be open after the error, so that the person's choices are not
            // lost; closing it here lets exec() return.
            openAfterError = frmOtSet->isVisible();
            frmOtSet->close();
        }
        return true;
    });
    frmOtSet->exec();
    // Lifts the block before the first check, which may leave the function.
    blocked.reset();

    QVERIFY(openAfterError);
    QVERIFY(!choosers);
    // The size is checked first because a failed QCOMPARE returns, so messages[0] below is known
    // to exist.
    QCOMPARE(catcher.messages.size(), 1);
    QVERIFY2(catcher.messages[0].contains(where), qPrintable(catcher.messages[0]));
}

// Confirm stores a test length that is no number and picks a test: loading the
// options fails. The error is shown, and yet the dialog's showing ends and the
// temporary chooser goes.
void TestOtForm::failedDrillStartStillEndsTheShowing()
{
    // Done before Confirm. Otherwise the drill start would be the first use, and its defaults
    // could take the place of the "abc" this test needs to be loaded.
    frmMain->LoadSettings(); // a first use stores the defaults
    bool picked = false;
    const QStringList messages = confirmOptions([] { child<QLineEdit>(frmOtSet, "edtTimeTest")->setText("abc"); },
                                                [&](TfrmDecision *chooser) {
                                                    picked = true;
                                                    // The pick starts a test, which loads the options,
                                                    // and "abc" cannot be converted. The error therefore
                                                    // arises inside the chooser's handling, while the
                                                    // options dialog's exec() is still waiting.
                                                    clickChoice(child<QRadioButton>(chooser, "rbTest"));
                                                });
    QVERIFY(picked);
    QCOMPARE(messages.size(), 1); // the conversion error, shown by the guard
    QVERIFY2(messages[0].contains("abc"), qPrintable(messages[0]));
    // The pick is recorded before the options are loaded, and the failure does not take it back.
    QCOMPARE(frmMain->mode, 2);
    QVERIFY(!frmOtSet->isVisible());
    // Loading failed before the drill's timer was started, so no drill is running on half-loaded
    // options.
    QVERIFY(!frmMain->Timer1.isActive());
    QCOMPARE(liveWindows<TfrmDecision>(), QList<TfrmDecision *>{frmDecision});
    // The failed load leaves the stored text as it was, so the same text would be met again at the
    // next load.
    QCOMPARE(stored("tmTest"), QString("abc"));
}

void TestOtForm::loadedOptionsAreShown()
{
    // Marks the options as already in use, so LoadSettings reads the values below instead of
    // storing its defaults.
    store("isFirstUse", "false");
    store("dataOT", "5");
    store("speedOT", "2");
    // "0090" and "+40" are valid numbers that would come out as 90 and 40 if the boxes were filled
    // from the converted values. Expecting them unchanged shows that the boxes take the stored
    // text.
    store("tmTest", "0090");
    store("tmDelay", "+40");
    frmMain->LoadSettings();
    QVERIFY(child<QRadioButton>(frmOtSet, "rbPartNumWithDot5")->isChecked());
    QVERIFY(!child<QRadioButton>(frmOtSet, "rbAllNumWithoutDot")->isChecked());
    QVERIFY(child<QRadioButton>(frmOtSet, "rbWordSpeed")->isChecked());
    QVERIFY(!child<QRadioButton>(frmOtSet, "rbClickSpeed")->isChecked());
    QCOMPARE(child<QLineEdit>(frmOtSet, "edtTimeTest")->text(), QString("0090"));
    QCOMPARE(child<QLineEdit>(frmOtSet, "edtTimeDelay")->text(), QString("+40"));

    // The two groups are separate: a format pick leaves the speed measure.
    child<QRadioButton>(frmOtSet, "rbAllNumWithDot")->click();
    QVERIFY(child<QRadioButton>(frmOtSet, "rbWordSpeed")->isChecked());
    QVERIFY(!child<QRadioButton>(frmOtSet, "rbPartNumWithDot5")->isChecked());
}

void TestOtForm::widthKeyTypesNothing_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>(
        "keys"); // keypad digits; ' ' Space, 'S' Shift+Space, 'K' Shift+keypad Space, 'B' Shift+Backspace
    QTest::addColumn<QString>("typed");

    // clang-format off
    QTest::newRow("Shift+Space between digits")     << "edtTimeTest"  << "30S50" << "3050";
    QTest::newRow("Shift+Space first")              << "edtTimeDelay" << "S200"  << "200";
    // The keypad modifier comes on top of Shift here, so a comparison with Shift alone would miss
    // this key.
    QTest::newRow("Shift+Space of a keypad")        << "edtTimeDelay" << "1K5"   << "15";
    // Guards the other side: Space without Shift is ordinary typing and must still reach the box.
    QTest::newRow("Space still types a blank")      << "edtTimeTest"  << "30 50" << "30 50";
    // Shift by itself must not swallow keys: after 3 and 0, Shift+Backspace takes the 0 away, and
    // 5 makes it "35".
    QTest::newRow("another shifted key still acts")  << "edtTimeTest" << "30B5"  << "35";
    // clang-format on
}

// Typed through the window as a person types; Confirm stores what the box holds.
void TestOtForm::widthKeyTypesNothing()
{
    QFETCH(QString, box);
    QFETCH(QString, keys);
    QFETCH(QString, typed);

    // None of the typed results equals 111 or 222, so the final check cannot pass on a value that
    // was there before.
    store("tmTest", "111");
    store("tmDelay", "222");
    QString shown;
    const QStringList messages = confirmOptions(
        [&] {
            auto *edit = child<QLineEdit>(frmOtSet, box);
            // The box may still hold a time, and the keys would be added to it.
            edit->clear();
            edit->setFocus();
            // Four marks stand for special keys and anything else is taken as a digit: '5' has the
            // digit value 5, and Key_0 + 5 is Key_5. A character that is no digit has the value -1
            // and would give a wrong key, so a new mark needs its own branch.
            for (QChar key : keys) {
                if (key == 'S')
                    typeKey(frmOtSet, Qt::Key_Space, Qt::ShiftModifier);
                else if (key == 'K')
                    typeKey(frmOtSet, Qt::Key_Space, Qt::ShiftModifier | Qt::KeypadModifier);
                else if (key == 'B')
                    typeKey(frmOtSet, Qt::Key_Backspace, Qt::ShiftModifier);
                else if (key == ' ')
                    typeKey(frmOtSet, Qt::Key_Space);
                else
                    typeKey(frmOtSet, Qt::Key(Qt::Key_0 + key.digitValue()), Qt::KeypadModifier);
            }
            // Read before Confirm is pressed, so the box's text and the stored text are checked
            // separately.
            shown = edit->text();
        },
        [](TfrmDecision *chooser) { chooser->close(); });

    QCOMPARE(messages, QStringList());
    QCOMPARE(shown, typed);
    // The box decides which option to read back, as the test length and the error flag's time are
    // stored under different names.
    QCOMPARE(::stored(box == "edtTimeTest" ? "tmTest" : "tmDelay"), typed);
}

QTEST_MAIN(TestOtForm)
#include "tst_otform.moc"
