// The exercise time dialog: its ten lengths, the conversion of the text to
// seconds, refused texts, and Enter, Esc and the close box.

#include "windowchecks.h"

#include "Korlib.h"
#include "application.h"
#include "mainForm.h"
#include "timeForm.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

// The tests run the dialog with exec() and drive it from a ModalCatcher callback, since exec()
// returns only once the dialog has closed. The outcome is read afterwards from the seconds field
// and from the messages the catcher collected. Tests of the dialog's opening state and of repeated
// showings use the shared frmTime. The others build their own TfrmTime and preset seconds, so that
// an unwanted store shows up.
class TestTimeForm : public WindowTestCase
{
    Q_OBJECT

public:
    // clang-format off
    TestTimeForm()
        : WindowTestCase({.title = "时间设置",
                          .places = {{"client",  "TfrmTime",   QRect(441, 291, 177, 109)},
                                     {"combo",   "cbxTime",    QRect(56, 20, 57, 21)},
                                     {"confirm", "btnConfirm", QRect(48, 72, 75, 25)}}})
    {
    }
    // clang-format on

protected:
    QWidget *window() const override { return frmTime; }

private slots:
    void timeDialogOpensOnConfirmWithTheTenLengths();
    void timeConfirmStoresSeconds_data();
    void timeConfirmStoresSeconds();
    void timeConfirmRefusesText_data();
    void timeConfirmRefusesText();
    void timeEnterConfirmsAlsoAfterAFailure();
    void timeEscapeAndCloseBoxKeepSeconds();
    void timeEnterOnFocusedConfirmConfirms();
    void timeTextStaysForTheNextShowing();
};

void TestTimeForm::timeDialogOpensOnConfirmWithTheTenLengths()
{
    auto *combo = child<QComboBox>(frmTime, "cbxTime");
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    QCOMPARE(items, QStringList({"50", "100", "150", "200", "250", "300", "350", "400", "500", "600"}));

    // Recorded in the callback and compared after exec(), because a failing QCOMPARE leaves only
    // the function it stands in.
    QWidget *focusAtStart = nullptr;
    QString textAtStart;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != frmTime)
            return false;
        // focusWidget() gives the dialog's own focus child, whether or not the window is active on
        // the desktop.
        focusAtStart = frmTime->focusWidget();
        textAtStart = combo->currentText();
        frmTime->close();
        return true;
    });
    frmTime->exec();
    QCOMPARE(focusAtStart, child<QPushButton>(frmTime, "btnConfirm"));
    QCOMPARE(textAtStart, QString("300"));
    // The box shows 300, but closing without confirming stores nothing.
    QCOMPARE(frmTime->seconds, 0u);
}

// The text is read as a floating-point number, cut toward zero and reduced to its low 32 bits.
void TestTimeForm::timeConfirmStoresSeconds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("seconds");

    QTest::newRow("a listed length") << "300" << 300u;
    QTest::newRow("fraction cut off") << "300.9" << 300u;
    QTest::newRow("exponent") << "1e2" << 100u;
    QTest::newRow("negative fraction toward zero") << "-0.5" << 0u;
    QTest::newRow("zero accepted") << "0" << 0u;
    // -1 becomes 2^32 - 1 = 4294967295.
    QTest::newRow("minus one wraps to 32 bits") << "-1" << 4294967295u;
    // 4294967396 is 2^32 + 100, so 100 is left.
    QTest::newRow("low 32 bits of a large count") << "4294967396" << 100u;
    // 1e30 does not fit a 64-bit integer, so there are no low bits to keep; the expected result is
    // 0, and no message appears.
    QTest::newRow("beyond 64 bits gives zero") << "1e30" << 0u;
}

void TestTimeForm::timeConfirmStoresSeconds()
{
    QFETCH(QString, text);
    QFETCH(uint, seconds);

    TfrmTime dialog;
    // No row expects 77, so a confirm that stored nothing would be noticed.
    dialog.seconds = 77;
    bool confirmed = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != &dialog || confirmed)
            return false;
        // Set before the click is handed to later(), so that another call for the same dialog
        // cannot click a second time.
        confirmed = true;
        // The lambda refers to the test function's variables, which live until exec() has
        // returned, and not to the callback's parameter.
        later([&] {
            child<QComboBox>(&dialog, "cbxTime")->setEditText(text);
            QTest::mouseClick(child<QPushButton>(&dialog, "btnConfirm"), Qt::LeftButton);
        });
        return true;
    });
    dialog.exec();
    QVERIFY(confirmed);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.seconds, seconds);
    // An accepted text closes the dialog without a word, even when the value wrapped or became 0.
    QVERIFY(catcher.messages.isEmpty());
}

// The whole text has to be a finite number. Trailing characters and a leading blank are refused,
// not trimmed, and "inf" is refused although common number parsers accept it.
void TestTimeForm::timeConfirmRefusesText_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("letters") << "abc";
    QTest::newRow("number with unit") << "300秒";
    QTest::newRow("leading blank") << " 300";
    QTest::newRow("infinity") << "inf";
}

void TestTimeForm::timeConfirmRefusesText()
{
    QFETCH(QString, text);

    TfrmTime dialog;
    dialog.seconds = 77;
    int attempts = 0;
    bool openAfterMessage = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != &dialog)
            return false;
        // The first call starts the attempt. Later calls do nothing until the message has been
        // recorded, and only then is the dialog checked and closed.
        if (attempts == 0) {
            ++attempts;
            later([&] {
                child<QComboBox>(&dialog, "cbxTime")->setEditText(text);
                QTest::mouseClick(child<QPushButton>(&dialog, "btnConfirm"), Qt::LeftButton);
            });
        } else if (catcher.messages.size() == 1) {
            openAfterMessage = dialog.isVisible();
            dialog.close();
        }
        return true;
    });
    dialog.exec();
    QVERIFY(openAfterMessage);
    QCOMPARE(catcher.messages, QStringList{"请确定你的输入是否合法!"});
    // A refused text leaves the earlier length in place.
    QCOMPARE(dialog.seconds, 77u);
    QCOMPARE(child<QComboBox>(&dialog, "cbxTime")->currentText(), text); // left for the user to correct
}

void TestTimeForm::timeEnterConfirmsAlsoAfterAFailure()
{
    TfrmTime dialog;
    auto *combo = child<QComboBox>(&dialog, "cbxTime");
    int step = 0;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != &dialog)
            return false;
        if (step == 0) {
            step = 1;
            later([&] {
                // The focus starts on the confirm button. It is moved to the box so that Enter is
                // tried while typing, not on the button.
                combo->setFocus();
                // Removes the opening text, which would otherwise mix with the typed characters.
                combo->clearEditText();
                QTest::keyClicks(combo, "12x");
                typeKey(&dialog, Qt::Key_Return);
            });
        } else if (step == 1 && catcher.messages.size() == 1) {
            // Moved on before the keys are sent, so that this step runs once.
            step = 2;
            later([&] {
                // Works on the text the refusal left behind: "12x" loses its x, becomes "12", and
                // with the 5 gives 125.
                QTest::keyClick(combo, Qt::Key_Backspace);
                QTest::keyClicks(combo, "5");
                // The keypad's Enter is a different key from Return. It is sent to the window, so
                // it reaches whichever widget has the focus after the message.
                QTest::keyClick(dialog.windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);
            });
        }
        return true;
    });
    dialog.exec();
    QCOMPARE(catcher.messages, QStringList{"请确定你的输入是否合法!"});
    QCOMPARE(dialog.seconds, 125u);
    QCOMPARE(combo->count(), 10); // a confirmed text is not added to the list
}

void TestTimeForm::timeEscapeAndCloseBoxKeepSeconds()
{
    TfrmTime dialog;
    dialog.seconds = 250;
    int step = 0;
    bool openAfterEscape = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != &dialog)
            return false;
        if (step++ == 0) {
            // A text that differs from the stored 250: if Esc or closing confirmed it, seconds
            // would become 90.
            child<QComboBox>(&dialog, "cbxTime")->setEditText("90");
            typeKey(&dialog, Qt::Key_Escape);
        } else {
            // Reached only if Esc left the dialog open; otherwise exec() would have returned and
            // the flag stayed false.
            openAfterEscape = dialog.isVisible();
            dialog.close(); // the close box
        }
        return true;
    });
    dialog.exec();
    QVERIFY(openAfterEscape);
    QCOMPARE(dialog.seconds, 250u);
    QVERIFY(catcher.messages.isEmpty());
}

// The focus starts on "确定", and Enter there presses it.
void TestTimeForm::timeEnterOnFocusedConfirmConfirms()
{
    bool pressed = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != frmTime || pressed)
            return false;
        pressed = true;
        later([] { typeKey(frmTime, Qt::Key_Return); });
        return true;
    });
    frmTime->exec();
    QVERIFY(pressed);
    // 300 is the text the box opens with; nothing is typed here, so the test needs frmTime in its
    // opening state.
    QCOMPARE(frmTime->seconds, 300u);
    QVERIFY(catcher.messages.isEmpty());
}

void TestTimeForm::timeTextStaysForTheNextShowing()
{
    auto *combo = child<QComboBox>(frmTime, "cbxTime");
    bool openAfterPick = false;
    // One catcher serves both exec() calls and uses the box's text as its state: "300" leads to
    // the pick and the confirm, any other text to closing.
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != frmTime)
            return false;
        if (combo->currentText() == "300") {
            // Index 1 is "100" in the list of ten.
            combo->setCurrentIndex(1); // picking from the list only changes the text
            openAfterPick = frmTime->isVisible() && combo->currentText() == "100";
            combo->setEditText("45");
            later([] { QTest::mouseClick(child<QPushButton>(frmTime, "btnConfirm"), Qt::LeftButton); });
        } else {
            frmTime->close();
        }
        return true;
    });
    frmTime->exec();
    QVERIFY(openAfterPick);
    QCOMPARE(frmTime->seconds, 45u);
    frmTime->exec();
    QCOMPARE(combo->currentText(), QString("45"));
    // The second showing was closed without confirming, so the value from the first remains.
    QCOMPARE(frmTime->seconds, 45u);
}

QTEST_MAIN(TestTimeForm)
#include "tst_timeform.moc"
