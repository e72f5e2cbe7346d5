/*
 * Splits a hand-off command line at its first space. For "explorer.exe" it passes the remainder to
 * xdg-open as a single argument, started detached without waiting.
 */
#include "frame/ProgramStarter.h"

#include <QProcess>
#include <QStandardPaths>

std::optional<HandOff> parseHandOff(const QString& commandLine)
{
    const qsizetype space = commandLine.indexOf(QLatin1Char(' '));
    // A result of -1 (no space) or 0 (leading space) is rejected. Later spaces stay in the
    // address, so "explorer.exe a b" gives "a b".
    if (space <= 0)
        return std::nullopt;
    return HandOff{commandLine.left(space), commandLine.mid(space + 1)};
}

bool DesktopOpener::start(const QString& commandLine)
{
    const std::optional<HandOff> handOff = parseHandOff(commandLine);
    if (!handOff || handOff->program != QLatin1String("explorer.exe"))
        return false;
    // Resolved here, not by the child, so that a missing opener is known now.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    return QProcess::startDetached(opener, {handOff->address});
}
