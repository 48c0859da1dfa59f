#pragma once

// Every test program keeps apart from the person who runs it, whether CTest
// starts it or someone types `build/tests/tst_main_entry countingByKind` in a
// shell of their own desktop: before Qt starts it takes a configuration folder
// (on Windows a registry branch) of its own and Qt's offscreen platform,
// whatever the inherited environment says, and leaves nothing behind.

#include <QObject>
#include <QString>

namespace TestRun {

enum class Platform {
    Offscreen, // Qt's offscreen platform: no window reaches a screen
    System,    // the system's own platform (its faces), for what only it shows
};

// Called once, before the application exists (TestCase::initMain).
void isolate(Platform platform = Platform::Offscreen);

// The folder this run keeps its options file in (Linux); isolate() made it.
QString configHome();

#ifdef Q_OS_WIN
// What this process sees as HKEY_CURRENT_USER, as another process (the
// system's reg tool) must name it.
QString currentUserKey();
#endif

} // namespace TestRun

// The base of every test class: Qt Test calls initMain() before it makes the
// application.
class TestCase : public QObject
{
    Q_OBJECT

public:
    static void initMain() { TestRun::isolate(); }
};
