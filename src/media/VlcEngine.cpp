#include "media/VlcEngine.h"

// Placeholder until the libVLC engine lands.
EngineFactory vlcEngineFactory(const VlcOptions&)
{
    return [](const PlayerSettings&) -> std::unique_ptr<MediaEngine> { return nullptr; };
}
