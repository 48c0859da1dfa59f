#include "otForm.h"

#include "ui_otForm.h"

TfrmOtSet::TfrmOtSet(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmOtSet>())
{
    ui->setupUi(this);
}

TfrmOtSet::~TfrmOtSet() = default;

void TfrmOtSet::SelectDataKind(int) {}
void TfrmOtSet::SelectSpeedKind(int) {}
void TfrmOtSet::SetTimeTestText(const QString &) {}
void TfrmOtSet::SetTimeDelayText(const QString &) {}
