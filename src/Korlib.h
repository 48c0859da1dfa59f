#pragma once

// Small services shared by the windows: the settings key wrapper and the
// event-handling wait behind the error flag.

#include "platform/registry.h"

#include <QString>
#include <cstdint>
#include <memory>

// The settings key of the program, relative to HKEY_CURRENT_USER.
inline constexpr const char *SettingsKeyPath = "Software\\Halvorn\\Moravel";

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
    bool HasValue(const QString &name);

private:
    std::unique_ptr<platform::Registry> m_registry;
};

// The program's settings key, opened as every operation on the settings
// opens it, for that operation alone: `TReg reg = OpenSettings();`.
inline TReg OpenSettings()
{
    return TReg(QString::fromLatin1(SettingsKeyPath), platform::RootKey::CurrentUser);
}

// Handles events for at least `ms` milliseconds of the tick counter (at most
// ten seconds, and less when the program is asked to quit) and returns the
// milliseconds measured when the wait ended.
std::uint32_t Delay(std::uint32_t ms);
