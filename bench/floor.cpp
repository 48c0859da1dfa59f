// The floors: the least a Qt Widgets program with a window costs here.
//
//   floor          one label that shows the last key typed, and a 100 ms
//                  timer, as Moravel's clock has
//   floor --drill  the visible work of a running drill and nothing more: a
//                  window of the main window's size with a focused line edit
//                  whose caret blinks, a countdown label that changes every
//                  second from the drill's start, and a clock label that
//                  changes as the wall clock's second does, in the drill's
//                  texts and pixel sizes (Enter empties the line edit, as a
//                  confirmed entry does); one wake-up for each change
#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>

#include <cstring>
#include <memory>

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

class DrillFloor : public QWidget
{
public:
    DrillFloor()
    {
        setWindowTitle(QStringLiteral("drill floor"));
        setFixedSize(577, 382);
        move(272, 217);
        QFont status = font();
        status.setPixelSize(19);
        for (QLabel *label : {&m_countdown, &m_clock}) {
            label->setParent(this);
            label->setFont(status);
        }
        m_countdown.move(16, 110);
        m_clock.move(476, 334);
        QFont entry = font();
        entry.setPixelSize(16);
        entry.setBold(true);
        m_entry.setParent(this);
        m_entry.setFont(entry);
        m_entry.setFrame(false);
        m_entry.setGeometry(18, 206, 80, 25);
        QObject::connect(&m_entry, &QLineEdit::returnPressed, &m_entry, &QLineEdit::clear);

        m_second.setInterval(1000);
        m_second.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_second, &QTimer::timeout, this, [this] { countDown(); });
        m_second.start();
        countDown();
        m_wallSecond.setSingleShot(true);
        m_wallSecond.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_wallSecond, &QTimer::timeout, this, [this] { showTime(); });
        showTime();
    }

    void showEvent(QShowEvent *) override { m_entry.setFocus(); }

private:
    void countDown() { setLabelText(m_countdown, QStringLiteral("剩余时间:%1 秒").arg(m_left > 0 ? m_left-- : 0)); }

    // Shows the time, and wakes up again when its second has passed.
    void showTime()
    {
        const QTime now = QTime::currentTime();
        setLabelText(m_clock, m_locale.toString(now, QStringLiteral("HH:mm:ss")));
        m_wallSecond.start(1000 - now.msec());
    }

    static void setLabelText(QLabel &label, const QString &text)
    {
        label.setText(text);
        label.adjustSize();
    }

    QLabel m_countdown;
    QLabel m_clock;
    QLineEdit m_entry;
    QTimer m_second;
    QTimer m_wallSecond;
    QLocale m_locale;
    int m_left = 600;
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool drill = argc > 1 && std::strcmp(argv[1], "--drill") == 0;
    std::unique_ptr<QWidget> window = drill ? std::unique_ptr<QWidget>(new DrillFloor) : std::make_unique<Floor>();
    window->show();
    window->activateWindow();
    return QApplication::exec();
}
