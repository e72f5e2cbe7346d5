// The yardstick for the splash's start-up: a bare Qt window of the splash's
// size that decodes the splash's picture (the same JPEG, from resources, as
// the program holds it) and shows one Arabic line over it, sized to its text
// (so shaped) before the window is shown, as soon as the application object
// exists.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    window.setWindowTitle(QStringLiteral("Zelmiran"));
    window.setFixedSize(412, 415);
    QLabel picture(&window);
    picture.setGeometry(0, 0, 407, 395);
    picture.setPixmap(QPixmap(QStringLiteral(":/splash.jpg")));
    QLabel line(QStringLiteral("منتديات نور اليقين يــقـــدم"), &window);
    // The families the splash's line is drawn with on Debian (fonts-noto-core),
    // asked for by name: the yardstick pays no fallback search for Tahoma.
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Sans")});
    font.setPointSizeF(9.75);
    font.setBold(true);
    line.setFont(font);
    QPalette palette = line.palette();
    palette.setColor(QPalette::WindowText, QColor(255, 0, 255));
    line.setPalette(palette);
    line.move(120, 0);
    line.adjustSize();
    window.show();
    return QApplication::exec();
}
