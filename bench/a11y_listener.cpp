// Stands in for a screen reader on the accessibility bus, so that a program's
// accessibility bridge does what it does beside one: it tells the registry
// that it listens to every object, window and focus event (a program's
// bridge sends only the events somebody listens to), says on the session bus
// that a screen reader runs (org.a11y.Status ScreenReaderEnabled), and
// counts the events that reach it. It asks the programs nothing back, as a
// real screen reader would for what it reads aloud: a lower bound.
//
// It prints "listening" once the registry knows; on SIGUSR1, and when it is
// ended (SIGTERM, SIGINT), "events N apps M": the events received since it
// started and the applications the registry holds (those whose bridge
// joined the bus). Exits 1 when it finds no accessibility bus.
// usage: a11y_listener   (AT_SPI_BUS_ADDRESS, or org.a11y.Bus on the session bus)
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
void onSignal(int number)
{
    const char byte = number == SIGUSR1 ? 'u' : 'q';
    (void)!write(signalPipe[1], &byte, 1);
}

class Counter : public QObject {
    Q_OBJECT
public:
    qint64 events = 0;
public Q_SLOTS:
    void onEvent(const QDBusMessage&) { ++events; }
};

QString busAddress()
{
    const QByteArray fromEnv = qgetenv("AT_SPI_BUS_ADDRESS");
    if (!fromEnv.isEmpty())
        return QString::fromLocal8Bit(fromEnv);
    QDBusInterface bus(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
                       QDBusConnection::sessionBus());
    const QDBusReply<QString> reply = bus.call(QStringLiteral("GetAddress"));
    return reply.isValid() ? reply.value() : QString();
}

// The session bus's org.a11y.Status: what a screen reader sets when it starts.
void sayScreenReaderRuns()
{
    QDBusMessage set = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Set"));
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("ScreenReaderEnabled")
        << QVariant::fromValue(QDBusVariant(true));
    QDBusConnection::sessionBus().call(set);
}

int registeredApps(const QDBusConnection& bus)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.a11y.atspi.Accessible") << QStringLiteral("ChildCount");
    const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return -1;
    return qdbus_cast<QDBusVariant>(reply.arguments().at(0)).variant().toInt();
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString address = busAddress();
    if (address.isEmpty()) {
        std::fprintf(stderr, "a11y_listener: no accessibility bus\n");
        return 1;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("a11y"));
    if (!bus.isConnected()) {
        std::fprintf(stderr, "a11y_listener: cannot connect to %s\n", qPrintable(address));
        return 1;
    }
    sayScreenReaderRuns();

    Counter counter;
    // Every signal of these interfaces, from any program.
    const struct {
        const char* interface;
        QStringList names;
    } families[] = {
        {"org.a11y.atspi.Event.Object",
         {"PropertyChange", "BoundsChanged", "LinkSelected", "StateChanged", "ChildrenChanged", "VisibleDataChanged",
          "SelectionChanged", "ModelChanged", "ActiveDescendantChanged", "Announcement", "AttributesChanged",
          "RowInserted", "RowReordered", "RowDeleted", "ColumnInserted", "ColumnReordered", "ColumnDeleted",
          "TextBoundsChanged", "TextSelectionChanged", "TextChanged", "TextAttributesChanged", "TextCaretMoved"}},
        {"org.a11y.atspi.Event.Window",
         {"PropertyChange", "Minimize", "Maximize", "Restore", "Close", "Create", "Reparent", "DesktopCreate",
          "DesktopDestroy", "Destroy", "Activate", "Deactivate", "Raise", "Lower", "Move", "Resize", "Shade",
          "Unshade", "Restyle"}},
        {"org.a11y.atspi.Event.Focus", {"Focus"}},
    };
    for (const auto& family : families)
        for (const QString& name : family.names)
            bus.connect(QString(), QString(), QString::fromLatin1(family.interface), name, &counter,
                        SLOT(onEvent(QDBusMessage)));
    // Then the registry learns what is listened to; programs already on the
    // bus hear of it (EventListenerRegistered), later ones ask at start.
    for (const char* event : {"Object:", "Window:", "Focus:"}) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
                                                           QStringLiteral("/org/a11y/atspi/registry"),
                                                           QStringLiteral("org.a11y.atspi.Registry"),
                                                           QStringLiteral("RegisterEvent"));
        call << QString::fromLatin1(event);
        const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            std::fprintf(stderr, "a11y_listener: the registry refused %s: %s\n", event,
                         qPrintable(reply.errorMessage()));
            return 1;
        }
    }
    if (::pipe(signalPipe) != 0)
        return 1;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::signal(SIGUSR1, onSignal);
    std::printf("listening\n");
    std::fflush(stdout);
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char byte = 0;
        if (::read(signalPipe[0], &byte, 1) != 1)
            return;
        std::printf("events %lld apps %d\n", static_cast<long long>(counter.events), registeredApps(bus));
        std::fflush(stdout);
        if (byte == 'q')
            app.quit();
    });
    return QCoreApplication::exec();
}

#include "a11y_listener.moc"
