#pragma once

// With NumLock off the keypad sends navigation keys instead of digits, and
// the boxes stay empty for no reason a person can see. The hint says why,
// beside the box, once until it is armed again; it neither takes nor
// changes the key.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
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

    // Where a hint of that size goes, in screen coordinates: just under the
    // box, or just over it; on the area, and if it can be, without leaving
    // the area's top or bottom. Of those, the one that covers the least of
    // the texts (a label, the error flag even while it is down), then the
    // least of the other controls, under the box first when both are equal.
    static QRect Place(const QRect &box, const QSize &size, const QRect &area, const QList<QRect> &texts,
                       const QList<QRect> &controls);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showAt(QWidget *box);
    void place();
    void withdraw();

    bool m_armed = true;
    QPointer<QLabel> m_tip;
    QPointer<QWidget> m_box;    // the box the shown hint belongs to
    QPointer<QWidget> m_window; // its window, followed while the hint shows
    QTimer m_shownFor;          // how long a shown hint stays
};
