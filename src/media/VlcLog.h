// libVLC's log: every message of every instance comes here, on libVLC's
// threads, and goes to the two that read it: what it says of each attempt
// at an address, and whether the sound output failed.
#pragma once

#include <cstdarg>
#include <cstdint>

class AttemptLog;
class SoundOutputWatch;
struct vlc_log_t;

class VlcLog {
public:
    VlcLog(AttemptLog& attempts, SoundOutputWatch& soundOutput);

    // libvlc_log_set()'s callback; `data` is this log.
    static void callback(void* data, int level, const vlc_log_t* context, const char* format,
                         va_list args);

private:
    void logged(int level, const char* objectName, uint64_t objectId, const char* format,
                va_list args);

    AttemptLog& attempts_;
    SoundOutputWatch& soundOutput_;
};
