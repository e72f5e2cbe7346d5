// The window platform the program picks from the desktop session's
// environment, before Qt starts.
#include <QTest>

#include "app/DisplayPlatform.h"

// Table-driven check of choosePlatform: each row is a set of environment variables, the platform
// that must be forced (an empty QByteArray means none is forced) and whether a notice is expected.
class TestPlatformChoice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choice_data();
    void choice();
};

void TestPlatformChoice::choice_data()
{
    QTest::addColumn<QStringList>("variables");  // NAME=value
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<bool>("notice");

    // With X11 alone nothing is forced and no notice is given.
    QTest::newRow("X11") << QStringList{"DISPLAY=:0"} << QByteArray() << false;
    QTest::newRow("Wayland with XWayland") << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"}
                                           << QByteArray("xcb") << false;
    QTest::newRow("Wayland session type with XWayland")
        << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=:1"} << QByteArray("xcb") << false;
    // With only a Wayland display and no DISPLAY, no platform is forced, but a notice is expected.
    QTest::newRow("Wayland alone") << QStringList{"WAYLAND_DISPLAY=wayland-0"} << QByteArray() << true;
    // Once QT_QPA_PLATFORM is set, the listener's choice stands: nothing is forced and no notice
    // is given, with or without XWayland.
    QTest::newRow("the listener chose Wayland")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0", "QT_QPA_PLATFORM=wayland"} << QByteArray()
        << false;
    QTest::newRow("the listener chose X11 on Wayland alone")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=xcb"} << QByteArray() << false;
    // Empty values count as unset, so this row expects the same result as the plain X11 row.
    QTest::newRow("empty values are unset") << QStringList{"WAYLAND_DISPLAY=", "DISPLAY=:0", "QT_QPA_PLATFORM="}
                                            << QByteArray() << false;
    QTest::newRow("no display at all") << QStringList{} << QByteArray() << false;
}

void TestPlatformChoice::choice()
{
    QFETCH(QStringList, variables);
    QFETCH(QByteArray, platform);
    QFETCH(bool, notice);
    QProcessEnvironment environment;
    // Each entry is split at its first '='. Section 0 is the name and section(1) runs to the end,
    // so a value that itself contains '=' stays whole, and "WAYLAND_DISPLAY=" inserts an empty
    // value.
    for (const QString& variable : variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    const PlatformChoice choice = choosePlatform(environment);
    QCOMPARE(choice.platform, platform);
    // Only the presence of a notice is compared; its wording is checked just for the word Wayland,
    // and only in rows that expect one.
    QCOMPARE(!choice.notice.isEmpty(), notice);
    if (notice)
        QVERIFY(choice.notice.contains(QLatin1String("Wayland")));
}

QTEST_GUILESS_MAIN(TestPlatformChoice)
#include "test_platform_choice.moc"
