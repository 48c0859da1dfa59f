#pragma once

// The result window: the last measured speed and correct rate of the drill
// that has just ended, its configured length, and a one-line rating. The
// figures are the ones the live statistics last stored in frmMain.

#include "form.h"
#include "formpointer.h"

#include <memory>

class QLabel;

namespace Ui {
class TfrmResult;
}

class TfrmResult : public TForm
{
    Q_OBJECT

public:
    explicit TfrmResult(QWidget *parent = nullptr);
    ~TfrmResult() override;

    // Fills the four lines from frmMain's speed, corrRate and timeLimit; the
    // rating only for speed kind 1 (keystrokes) or 2 (words). Shows nothing.
    void ShowResult(int speedKind);

private:
    void setLook();
    void placeWindow();
    void setLine(QLabel *label, const QString &text);

    std::unique_ptr<Ui::TfrmResult> ui;
};

// The result window, made on first use and owned by the main window.
extern FormPointer<TfrmResult> frmResult;
