/*
 * Fills each host from its build macro, in the order Hosts declares its members, so the
 * aggregate's fields line up.
 */
#include "catalogue/Hosts.h"

#include "BuildSettings.h"

Hosts Hosts::builtIn()
{
    return Hosts{
        QStringLiteral(ZELMIRAN_ARCHIVE_HOST),
        QStringLiteral(ZELMIRAN_STATION1_HOST),
        QStringLiteral(ZELMIRAN_STATION2_HOST),
        QStringLiteral(ZELMIRAN_STATION3_HOST),
        QStringLiteral(ZELMIRAN_STATION4_HOST),
        QStringLiteral(ZELMIRAN_FORUM_HOST),
    };
}
