// The hosts the program talks to. Fixed when the program is built; tests
// construct their own to point the windows at a local server.
#pragma once

#include <QString>

struct Hosts {
    QString archive;   // recitation archive: host, or host:port
    QString station1;  // numeric IPv4 address of the mms server
    QString station2;
    QString station3;
    QString station4;
    QString forum;

    // The values compiled into this build.
    static Hosts builtIn();
};
