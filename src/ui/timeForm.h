#pragma once

// The exercise time dialog: the user picks or types the length of the next
// exercise in seconds and confirms it. The length lives only here, for this
// run of the program; the exercise start reads `seconds` however the dialog
// was closed.

#include "form.h"
#include "formpointer.h"

#include <cstdint>
#include <memory>

namespace Ui {
class TfrmTime;
}

class TfrmTime : public TForm
{
    Q_OBJECT

public:
    explicit TfrmTime(QWidget *parent = nullptr);
    ~TfrmTime() override;

    std::uint32_t seconds = 0; // last length confirmed successfully; 0 before the first

    // Event handlers, connected in the constructor.
    void btnConfirmClick();
    void cbxTimeKeyDown(std::uint16_t &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setLook();
    void placeWindow();
    void keepTypedText();
    void connectHandlers();

    std::unique_ptr<Ui::TfrmTime> ui;
};

// The exercise time dialog, made on first use and owned by the main window.
extern FormPointer<TfrmTime> frmTime;
