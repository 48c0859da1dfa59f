#pragma once

// Where a key's file lives: HKEY_CURRENT_USER\Software\A\B\Name is the file
// <config>/A/B/Name.reg, where <config> is $XDG_CONFIG_HOME, or <home>/.config
// when that is unset, empty or relative (relative ones are ignored, as the XDG
// rules ask); <home> is $HOME, or the account's home directory in the password
// database when HOME is unset, empty or relative. Only keys under "Software"
// have a file; any other path, and any component that is empty, "." or "..",
// or holds '/' or NUL, is refused. Components keep their case.
//
// People keep such files as dotfiles: a symlinked file or folder is followed
// (a write replaces the link's final target, beside that target, and the link
// stays), and a dangling link is named with where it points.

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/stat.h>

namespace platform::registryfile {

struct KeyFile
{
    QString folder;  // holds the file; the first write makes it when missing
    QString file;    // <folder>/<Name>.reg
    QString section; // the key's section header, without brackets
    QString refusal; // why the key can have no file (the rest is empty then)
};

// The file of the key at `keyPath` (components separated by '\').
KeyFile keyFileOf(const QString &keyPath);

// One look at a key's file, through a link if it is one.
struct FoundFile
{
    int error = 0; // errno of the look, 0 when the file is there
    bool linked = false;
    struct stat status
    {
    };
};
FoundFile findFile(const QString &file);

// Why a file that a look did not find (`error`) cannot be opened, when a link
// on the way to it leads nowhere: which link and where it points.
std::optional<QString> danglingLinkReason(const QString &file, int error);

// Makes `folder` and those missing above it, private to the account as the
// XDG rules ask (0700); 0 or why not (errno).
int makeFolder(const QByteArray &folder);

// Where a chain of file links ends (also when that end does not exist), as
// QSaveFile follows it; the path itself when it is no link or loops.
QString finalPath(const QString &path);

} // namespace platform::registryfile
