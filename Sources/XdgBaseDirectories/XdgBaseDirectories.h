#pragma once

#include <QString>

namespace XdgBaseDirectories {

// The XDG Base Directory rules take only absolute paths from $XDG_DATA_HOME, $XDG_CONFIG_HOME, $XDG_CACHE_HOME,
// $XDG_STATE_HOME and $XDG_RUNTIME_DIR: a relative one is invalid and must be ignored. Qt 6.4's QStandardPaths takes
// it as it is, so a program would keep its files in whatever folder it was started from.

// The folder `variable` names when it is an absolute path; otherwise the home folder joined with `defaultInHome`
// (such as ".config").
QString directory(const char *variable, const QString &defaultInHome);

// Removes each of those variables whose value is not an absolute path from the environment, with one log line
// each, so that QStandardPaths and every program started from this one use the default folder. For main(), before
// anything reads a path or starts a thread.
void ignoreRelativeDirectories();

// The runtime folder, where the control socket and the locks of running programs live: $XDG_RUNTIME_DIR when it
// is an absolute path to a folder of this user with mode 0700, otherwise "runtime-<user>" in the temporary folder
// ($TMPDIR, or /tmp) under the same conditions, where Qt falls back. Either is made, with mode 0700, when it does
// not exist, and checked after: a link, a folder of another user or one that others may enter is never taken.
// Empty when neither can be used, or when $TMPDIR names no folder; each refusal is logged.
QString runtimeDirectory();

// Decides the runtime folder and names it in $XDG_RUNTIME_DIR, so that QStandardPaths and every program started from
// this one use that folder. For main(), after ignoreRelativeDirectories().
void settleRuntimeDirectory();

} // namespace XdgBaseDirectories
