#pragma once

// What the windows need from the application object: the guard at every
// entry point that Qt calls, the standard error box, the simple message box,
// the request to quit, and the fonts that stand in for the designed faces.

#include "exception.h"

#include <QColor>
#include <QFont>
#include <QLocale>
#include <QObject>
#include <QPoint>
#include <QString>

#include <exception>
#include <utility>

class QWidget;

namespace Application {

// The standard error box: a modal critical message box with the message.
void ShowException(const std::exception &error);

// Runs one handler (or the whole program, from main). A failure shows the
// standard error box; the handler's remaining steps are skipped and the
// program goes on. Anything thrown that is not a std::exception is shown as
// an Exception with an empty message. Exceptions never unwind through Qt's
// own code.
template <typename Handler> void Guard(Handler &&handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception &error) {
        ShowException(error);
    } catch (...) {
        ShowException(Exception(std::string()));
    }
}

// Connects a signal to a handler of `receiver` that runs inside Guard (the
// signal's arguments are not passed on).
template <typename Sender, typename Signal, typename Receiver>
QMetaObject::Connection ConnectGuarded(Sender *sender, Signal signal, Receiver *receiver, void (Receiver::*handler)())
{
    return QObject::connect(sender, signal, receiver,
                            [receiver, handler] { Guard([receiver, handler] { (receiver->*handler)(); }); });
}

// The platform's simple message box with one OK button.
void ShowMessage(const QString &text);

// Asks the application to end: the running modal loops return and the main
// loop ends.
void Terminate();
bool Terminated();

// Loads the program's own cut of the clerical face and maps the designed
// faces ("MS Sans Serif", "隶书") onto the faces at hand.
void InstallFontSubstitutes();

// Qt's own texts (the standard buttons of its boxes) in the locale's language,
// from Qt's translations; the program's texts are Chinese whatever the
// locale. Replaces the translation an earlier call installed. Without a
// translation for the locale Qt keeps its English (and this returns false).
bool InstallQtTranslations(const QLocale &locale);

// The colour the style paints the widget in at a point (given a size first
// if it has none).
QColor PaintedColour(QWidget *widget, QPoint at);

// Button and edit box text that reads on the buttons and boxes as the style
// paints them (Windows' visual style draws them light under dark system
// colours). Changes nothing where it reads already.
void MakeControlsReadable();

// The windows' own font: MS Sans Serif, 11 pixels high.
QFont FormFont();

} // namespace Application
