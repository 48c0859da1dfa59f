#pragma once

// Small services shared by the windows: the settings key wrapper and the
// event-handling wait behind the error flag.

#include "registry.h"
#include "settings.h"

#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>
#include <memory>

// The settings key of the program, relative to HKEY_CURRENT_USER.
inline constexpr const char *SettingsKeyPath = Settings::KeyPath;

// Opens (creating when missing) one registry key for the lifetime of the
// object. A failed open is not an error here: values then read as missing
// and writes fail.
class TReg
{
public:
    TReg(const QString &keyPath, platform::RootKey root);
    ~TReg();
    TReg(const TReg &) = delete;
    TReg &operator=(const TReg &) = delete;

    // Kind 0 text, 1 integer, 2 double, 3 boolean, 4 time of day, 5 currency;
    // the empty text for a missing value or an unknown kind.
    QString ReadValue(const QString &name, int kind);
    void WriteValue(const QString &name, const QString &value);
    // Writes all these texts at once: a program killed meanwhile leaves all
    // of them or none. With `onlyIfBlank`, only while that value is missing
    // or empty when the write is made; returns whether it wrote.
    bool WriteValues(const QList<QPair<QString, QString>> &values, const QString &onlyIfBlank = QString());
    bool HasValue(const QString &name);
    // Where the key is kept, for messages: the options file, or the registry
    // key; empty when it could not be opened.
    QString Where() const;

    // While one lives, the reads of the TReg share one look at the store
    // (the open's, when it comes right after it): a drill start reads the
    // options file once, however many values it takes. A write made
    // meanwhile ends the look, so later reads see what was written.
    class ReadsTogether
    {
    public:
        explicit ReadsTogether(TReg &reg);
        ~ReadsTogether();
        ReadsTogether(const ReadsTogether &) = delete;
        ReadsTogether &operator=(const ReadsTogether &) = delete;

    private:
        platform::Registry &m_registry;
    };

private:
    std::unique_ptr<platform::Registry> m_registry;
};

// The program's settings key, opened as every operation on the settings
// opens it, for that operation alone: `TReg reg = OpenSettings();`.
inline TReg OpenSettings()
{
    return TReg(QString::fromLatin1(SettingsKeyPath), platform::RootKey::CurrentUser);
}

// The strict conversion (StrToInt) of the text an option holds; a failure
// names the option and where it is stored, and quotes a long text shortened.
std::int32_t OptionToInt(const TReg &reg, const QString &name, const QString &text);

// Handles events for at least `ms` milliseconds of the tick counter (at most
// ten seconds, and less when the program is asked to quit) and returns the
// milliseconds measured when the wait ended. Called while a wait is already
// running (by a handler run inside it), it returns 0 at once and the running
// wait goes on to its own end.
std::uint32_t Delay(std::uint32_t ms);
// Whether a wait of Delay is running.
bool DelayRunning();
