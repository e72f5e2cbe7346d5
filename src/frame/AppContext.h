// What the windows get from outside: hosts, players, the opener, and how the
// program ends. The program fills it with the real parts, tests with fakes.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "catalogue/Hosts.h"
#include "frame/ProgramStarter.h"
#include "media/MediaEngine.h"

struct AppContext {
    Hosts hosts = Hosts::builtIn();
    EngineFactory makeEngine;
    std::shared_ptr<ProgramStarter> starter;
    QString programDir;  // the folder that holds the program file

    std::function<void(int exitCode)> quit;               // ends the event loop
    std::function<void(const QString&)> showFailure;      // the failure report; returns when read
    std::function<void(const QString&)> showNotice;       // a message that does not stop the program
};
