#pragma once

// placeholder window, completed with the dialogs

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>

namespace Ui {
class TfrmOtSet;
}

class TfrmOtSet : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmOtSet(QWidget *parent = nullptr);
    ~TfrmOtSet() override;
    // Show stored options (called while the settings load).
    void SelectDataKind(int kind);
    void SelectSpeedKind(int kind);
    void SetTimeTestText(const QString &text);
    void SetTimeDelayText(const QString &text);

private:
    std::unique_ptr<Ui::TfrmOtSet> ui;
};
