#include "resultForm.h"

#include "ui_resultForm.h"

TfrmResult::TfrmResult(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmResult>())
{
    ui->setupUi(this);
}

TfrmResult::~TfrmResult() = default;

void TfrmResult::ShowResult(int) {}
