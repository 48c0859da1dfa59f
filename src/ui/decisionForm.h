#pragma once

// The mode chooser: a borderless window in which the user picks an exercise,
// a test or the end of the program, with the author's two contact links.
// It starts nothing itself: a pick is recorded in frmMain->mode and the
// window closes; the caller then calls frmMain->RunChosenMode(). Exit asks
// the application to end.

#include "form.h"
#include "formpointer.h"

#include <memory>

namespace Ui {
class TfrmDecision;
}

class TfrmDecision : public TForm
{
    Q_OBJECT

public:
    explicit TfrmDecision(QWidget *parent = nullptr);
    ~TfrmDecision() override;

    // Copies the selected choice into frmMain->mode (1 exercise, 2 test).
    void ApplyChoice();

    // Event handlers, connected in the constructor.
    void rbExitClick();
    void rbExerciseClick();
    void rbTestClick();
    void StaticText2Click();
    void StaticText3Click();
    void StaticText2MouseMove();
    void StaticText3MouseMove();
    void Panel2MouseMove();

private:
    void setLook();
    void placeWindow();
    void showContactLinks();
    void connectHandlers();

    std::unique_ptr<Ui::TfrmDecision> ui;
};

// The chooser of the start-up and of the options dialog's Confirm; it stands
// alone, as it comes before the main window at start-up.
extern FormPointer<TfrmDecision> frmDecision;
