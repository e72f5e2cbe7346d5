/*
 * Receives every libVLC log message through the callback given to libvlc_log_set(), looks up the
 * name and id of the object that logged it, and hands the message to the sound-output watch and
 * the attempt log.
 */
#include "media/VlcLog.h"

#include <vlc/vlc.h>

#include "media/AttemptLog.h"
#include "media/SoundOutputWatch.h"

VlcLog::VlcLog(AttemptLog& attempts, SoundOutputWatch& soundOutput)
    : attempts_(attempts), soundOutput_(soundOutput)
{
}

void VlcLog::callback(void* data, int level, const vlc_log_t* context, const char* format, va_list args)
{
    const char* name = nullptr;
    const char* header = nullptr;
    uintptr_t id = 0;
    libvlc_log_get_object(context, &name, &header, &id);
    static_cast<VlcLog*>(data)->logged(level, name, id, format, args);
}

void VlcLog::logged(int level, const char* objectName, uint64_t objectId, const char* format, va_list args)
{
    // The watch is told only when it recognises a failed output; the attempt log gets every
    // message.
    if (SoundOutputWatch::saysFailed(level, objectName, format))
        soundOutput_.failed();
    attempts_.logged(level, objectId, format, args);
}
