/*
 * A dialog that owns its forward-declared Ui object, so the destructor must be defined where that
 * type is complete.
 */
#pragma once

// placeholder window, completed with the dialogs

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>

namespace Ui {
class TAboutBox;
}

class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget *parent = nullptr);
    ~TAboutBox() override;

private:
    std::unique_ptr<Ui::TAboutBox> ui;
};
