#include "decisionForm.h"

#include "ui_decisionForm.h"

TfrmDecision::TfrmDecision(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmDecision>())
{
    ui->setupUi(this);
}

TfrmDecision::~TfrmDecision() = default;

void TfrmDecision::ApplyChoice() {}
