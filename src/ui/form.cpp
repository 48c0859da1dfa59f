#include "form.h"

#include "accessibility.h"
#include "application.h"
#include "keys.h"
#include "shell.h"

#include <QComboBox>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

TForm::TForm(QWidget *parent) : QDialog(parent) {}

void TForm::useDialogFrame()
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(size());
}

void TForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        if (auto *button = qobject_cast<QPushButton *>(focusWidget())) {
            event->accept();
            button->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void TForm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    Screen::SetCursor(Qt::ArrowCursor);
}

namespace {

class ContactLinkWatcher : public QObject
{
public:
    ContactLinkWatcher(QWidget *window, QLabel *mailLink, QLabel *webLink, QWidget *panel, ContactLinkHandlers handlers)
        : QObject(window), m_mailLink(mailLink), m_webLink(webLink), m_panel(panel), m_handlers(std::move(handlers))
    {
        // The form description turns on mouse tracking for all three.
        for (QWidget *watched : {static_cast<QWidget *>(mailLink), static_cast<QWidget *>(webLink), panel})
            watched->installEventFilter(this);
        Accessibility::MakeLink(mailLink);
        Accessibility::MakeLink(webLink);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove) {
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            if (watched == m_mailLink)
                Application::Guard(m_handlers.mailMouseMove);
            else if (watched == m_webLink)
                Application::Guard(m_handlers.webMouseMove);
            // Moves over the panel's controls reach the panel too; only its
            // own surface counts.
            else if (watched == m_panel && !m_panel->childAt(at))
                Application::Guard(m_handlers.panelMouseMove);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const auto *link = static_cast<QWidget *>(watched);
            const bool click = mouse->button() == Qt::LeftButton && link->rect().contains(mouse->position().toPoint());
            if (click && watched == m_mailLink)
                Application::Guard(m_handlers.mailClick);
            else if (click && watched == m_webLink)
                Application::Guard(m_handlers.webClick);
        } else if (event->type() == QEvent::KeyPress && watched != m_panel) {
            // Enter and Space open a focused link as a click does (a held
            // key once); Enter goes no further, to a default button.
            const auto *key = static_cast<QKeyEvent *>(event);
            if (!opensLink(key))
                return false;
            if (!key->isAutoRepeat())
                Application::Guard(watched == m_mailLink ? m_handlers.mailClick : m_handlers.webClick);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static bool opensLink(const QKeyEvent *key)
    {
        const bool plain =
            !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        return plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space);
    }

    QLabel *m_mailLink;
    QLabel *m_webLink;
    QWidget *m_panel;
    ContactLinkHandlers m_handlers;
};

} // namespace

namespace {

// The desktop's input method acts on a key only when the focused object says
// it takes input-method text (Qt::ImEnabled). An editable combo box answers
// for its line edit, whatever either's attribute says: the answer is given
// here instead.
class InputMethodRefusal : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::InputMethodQuery)
            return false;
        auto *query = static_cast<QInputMethodQueryEvent *>(event);
        if (!(query->queries() & Qt::ImEnabled))
            return false;
        query->setValue(Qt::ImEnabled, false);
        query->accept();
        return true;
    }
};

} // namespace

namespace {

class WidthToggleRefusal : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        return Keys::IsWidthToggle(key->key(), key->modifiers());
    }
};

} // namespace

void IgnoreWidthToggle(QWidget *box)
{
    box->installEventFilter(new WidthToggleRefusal(box));
}

void TurnInputMethodOff(QWidget *box)
{
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
    box->installEventFilter(new InputMethodRefusal(box));
    // An editable combo box keeps the focus and hands keys to its line edit.
    if (auto *combo = qobject_cast<QComboBox *>(box); combo && combo->lineEdit()) {
        combo->lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
        combo->lineEdit()->installEventFilter(new InputMethodRefusal(combo->lineEdit()));
    }
}

void WatchContactLinks(QWidget *window, QLabel *mailLink, QLabel *webLink, QWidget *panel, ContactLinkHandlers handlers)
{
    new ContactLinkWatcher(window, mailLink, webLink, panel, std::move(handlers));
}
