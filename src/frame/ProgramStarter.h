// Starting another program from a command line, without waiting for it.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // Starts the command line; false if it could not be started.
    virtual bool start(const QString& commandLine) = 0;
};

// A hand-off command line is a program name, one space, and an address.
struct HandOff {
    QString program;
    QString address;
};
std::optional<HandOff> parseHandOff(const QString& commandLine);

// Hands the address of an "explorer.exe <address>" command line to the
// desktop's opener (xdg-open, found on PATH) as its single argument: an
// argument list, never a shell.
class DesktopOpener : public ProgramStarter {
public:
    bool start(const QString& commandLine) override;
};
