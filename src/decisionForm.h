/*
 * Declares the modal chooser that sets the main window's mode.
 */
#pragma once

// placeholder window, completed with the dialogs

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>

namespace Ui {
class TfrmDecision;
}

class TfrmDecision : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDecision(QWidget *parent = nullptr);
    // Defined where Ui::TfrmDecision is complete, as unique_ptr's deletion needs.
    ~TfrmDecision() override;
    void ApplyChoice();

private:
    std::unique_ptr<Ui::TfrmDecision> ui;
};
