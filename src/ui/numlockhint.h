#pragma once

// With NumLock off the keypad sends navigation keys instead of digits, and
// the boxes stay empty for no reason a person can see. The hint says why,
// beside the box, once until it is armed again; it neither takes nor
// changes the key.

#include <QObject>
#include <QPointer>
#include <QTimer>

class QLabel;
class QWidget;

class NumLockHint : public QObject
{
    Q_OBJECT

public:
    static const QString Text;

    explicit NumLockHint(QObject *parent = nullptr);
    ~NumLockHint() override;

    // Looks at the keys that reach the box.
    void watch(QWidget *box);
    // The next keypad navigation key shows the hint again.
    void arm();
    // The hint as shown, or null while it is not.
    QLabel *shown() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showAt(QWidget *box);
    void withdraw();

    bool m_armed = true;
    QPointer<QLabel> m_tip;
    QTimer m_shownFor; // how long a shown hint stays
};
