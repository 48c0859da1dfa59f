#pragma once

// placeholder window, completed with the dialogs

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>

namespace Ui {
class TfrmTime;
}

class TfrmTime : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmTime(QWidget *parent = nullptr);
    ~TfrmTime() override;
    std::uint32_t seconds = 0; // last confirmed length

private:
    std::unique_ptr<Ui::TfrmTime> ui;
};
