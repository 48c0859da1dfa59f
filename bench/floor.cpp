// The floor: the least a Qt Widgets program with a window costs here. One
// label that shows the last key typed, and a 100 ms timer, as Moravel's
// clock has.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

class Floor : public QLabel
{
public:
    Floor() : QLabel(QStringLiteral("floor"))
    {
        setWindowTitle(QStringLiteral("floor"));
        resize(300, 100);
        move(100, 100);
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, this, [] {});
        m_timer.start();
    }

protected:
    void keyPressEvent(QKeyEvent *event) override { setText(event->text()); }

private:
    QTimer m_timer;
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Floor window;
    window.show();
    window.activateWindow();
    return QApplication::exec();
}
