// A listener in a process of its own, so that a test can stop and continue
// it (SIGSTOP, SIGCONT) as a suspended laptop or a stopped program is:
// plays one station through a real engine, with no sound device, and
// prints "state <n>" at each change of the play state and "heard <n>"
// (non-silent samples so far) every 200 ms.
//   station_probe <url>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "fixtures/AudioTap.h"
#include "media/VlcFactory.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: station_probe <url>\n");
        return 2;
    }
    auto tap = std::make_shared<AudioTap>();
    EngineSettings settings;
    settings.content = PlayerContent::LiveStation;
    std::unique_ptr<MediaEngine> engine = vlcEngineFactory(tap->vlcOptions())(settings);
    QObject::connect(engine.get(), &MediaEngine::statusChanged, &app, [&, shown = -1]() mutable {
        const int state = numberOf(engine->playState());
        if (state != shown) {
            shown = state;
            std::printf("state %d\n", state);
            std::fflush(stdout);
        }
    });
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, &app, [&] {
        std::printf("heard %lld\n", static_cast<long long>(tap->nonSilentSamples(engine.get())));
        std::fflush(stdout);
    });
    report.start(200);
    engine->setUrl(QString::fromLocal8Bit(argv[1]));
    const int code = app.exec();
    engine.reset();
    shutdownVlc();
    return code;
}
