#include "timeForm.h"

#include "ui_timeForm.h"

TfrmTime::TfrmTime(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmTime>())
{
    ui->setupUi(this);
}

TfrmTime::~TfrmTime() = default;

