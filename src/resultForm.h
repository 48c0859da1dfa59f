#pragma once

// placeholder window, completed with the dialogs

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>

namespace Ui {
class TfrmResult;
}

class TfrmResult : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmResult(QWidget *parent = nullptr);
    ~TfrmResult() override;
    void ShowResult(int speedKind);

private:
    std::unique_ptr<Ui::TfrmResult> ui;
};
