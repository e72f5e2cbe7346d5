// The yardstick for start-up: a bare Qt window of the splash's size, shown
// as soon as the application object exists.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    window.setWindowTitle(QStringLiteral("Zelmiran"));
    window.setFixedSize(412, 415);
    window.show();
    return QApplication::exec();
}
