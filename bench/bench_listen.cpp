// Zelmiran's side of the playback cost beside other players: the player the
// windows embed (its display and controls, in a window of its own, shown)
// on the real libVLC engine, playing one address until the process is ended.
// libVLC's audio output is "adummy" (decodes, plays to nothing), as cvlc is
// given in the comparison, since the machine has no sound device.
// usage: bench_listen URL
#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

#include "player/PlayerWidget.h"
#include "media/VlcFactory.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_listen URL\n");
        return 2;
    }
    VlcOptions options;
    options.audioOutput = QStringLiteral("adummy");
    const EngineFactory engines = vlcEngineFactory(options);

    QWidget window;
    window.setWindowTitle(QStringLiteral("bench_listen"));
    auto* layout = new QVBoxLayout(&window);
    PlayerSettings settings;
    auto* player = new PlayerWidget(engines(settings), settings, &window);
    layout->addWidget(player);
    window.resize(320, 80);
    window.show();
    player->setURL(QString::fromLocal8Bit(argv[1]));
    return QApplication::exec();
}
