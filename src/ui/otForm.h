#pragma once

// The options dialog: number format, speed measure, test length and error
// flag time. It only writes: Confirm stores what is shown, unchecked, then
// lets the user pick the next drill in a fresh mode chooser. Loading goes the
// other way: every drill start shows the stored values here.

#include "form.h"
#include "formpointer.h"
#include <QString>

#include <memory>

namespace Ui {
class TfrmOtSet;
}

class TfrmOtSet : public TForm
{
    Q_OBJECT

public:
    explicit TfrmOtSet(QWidget *parent = nullptr);
    ~TfrmOtSet() override;

    // Show stored options (called while the settings load).
    void SelectDataKind(int kind);  // 1 to 5; other values select nothing new
    void SelectSpeedKind(int kind); // 1 or 2
    void SetTimeTestText(const QString &text);
    void SetTimeDelayText(const QString &text);

    // Event handler, connected in the constructor.
    void btnConfirmClick();

private:
    void setLook();
    void placeWindow();
    void watchNumberBoxes();
    void tieLabelsToBoxes();
    void connectHandlers();

    std::unique_ptr<Ui::TfrmOtSet> ui;
};

// The options dialog, made on first use and owned by the main window.
extern FormPointer<TfrmOtSet> frmOtSet;
