#pragma once

// The About box: product name and version, the author and the two contact
// links (which behave as in the mode chooser). Centred on the screen the
// first time; later showings open where the box last was.

#include "form.h"
#include "formpointer.h"

#include <memory>

namespace Ui {
class TAboutBox;
}

class TAboutBox : public TForm
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget *parent = nullptr);
    ~TAboutBox() override;

    // Event handlers, connected in the constructor.
    void StaticText2Click();
    void StaticText3Click();
    void StaticText2MouseMove();
    void StaticText3MouseMove();
    void Panel1MouseMove();
    void OKButtonClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setLook();
    void placeWindow();
    void showTexts();
    void showEmblem();
    void connectHandlers();

    std::unique_ptr<Ui::TAboutBox> ui;
    bool m_placed = false;   // centred once, at the first showing
    qreal m_emblemRatio = 0; // device pixels per pixel the emblem was drawn for
};

// The About box, made on first use and owned by the main window.
extern FormPointer<TAboutBox> AboutBox;
