// The window frame: one instance per window, creation on first reference,
// frames and sizes, show and hide, end of program, failure report, hand-off.
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QScreen>
#include <QFontDatabase>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

#include "catalogue/Brand.h"
#include "catalogue/Stations.h"
#include "frame/Frame.h"
#include "player/PlayerTexts.h"
#include "fixtures/TestContext.h"
#include "frame/Form.h"
#include "frame/Forms.h"
#include "windows/AbtForm.h"
#include "windows/ChangeForm.h"
#include "windows/MainForm.h"
#include "windows/RecForm.h"
#include "windows/WelcomeForm.h"

namespace {

// The windows the per-window loops below visit, in this order. A window left out of this list is
// checked neither for single creation nor for hidden creation.
const QList<FormId> allForms = {FormId::welcome, FormId::main, FormId::change, FormId::Rec,
                                FormId::abt};

// Replaces PATH for the life of the object.
class PathOverride {
public:
    // Keeps the old value so the destructor can put it back, then replaces the whole variable. The
    // tests below either prepend to PATH or replace it outright, so that only a chosen directory,
    // or none, can supply the opener.
    explicit PathOverride(const QString& path) : saved_(qgetenv("PATH")) { qputenv("PATH", path.toLocal8Bit()); }
    ~PathOverride() { qputenv("PATH", saved_); }

private:
    // PATH as it was when the object was made, written back on destruction.
    QByteArray saved_;
};

}  // namespace

// Registering these enums lets them be data columns for QTest::addColumn and be read back with
// QFETCH.
Q_DECLARE_METATYPE(FormId)
Q_DECLARE_METATYPE(Frame::Kind)

class FrameTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framesAsLaidOut_data();
    void framesAsLaidOut();
    void oneInstancePerWindow();
    void referenceCreatesInvisibly();
    void showCentresFirstThenKeepsPlace();
    void resizeMovesNothing_data();
    void resizeMovesNothing();
    void closeRequestNeverDestroys();
    void endProgramStopsTheRunningHandler();
    void failureInAHandlerIsReported();
    void failureReportOfTheProgram();
    void handOffPassesTheAddressAsOneArgument_data();
    void handOffPassesTheAddressAsOneArgument();
    void missingOpenerGivesANoticeAndGoesOn();
    void handOffRefusesOtherPrograms();
    void textsDrawnFromTheFontsOwnFamilies_data();
    void textsDrawnFromTheFontsOwnFamilies();
};

// Each row names a window and what it must look like right after creation: its title, frame kind
// and client size. QWidget::size() reports the client size without the frame.
void FrameTest::framesAsLaidOut_data()
{
    QTest::addColumn<FormId>("id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<Frame::Kind>("kind");
    QTest::addColumn<QSize>("client");

    // Which of them have a taskbar button is read from the X server by
    // real_windows.sh, with the real program's windows on screen.
    QTest::newRow("welcome") << FormId::welcome << "Zelmiran" << Frame::Kind::Borderless << QSize(412, 415);
    QTest::newRow("main") << FormId::main << "-Zelmiran-" << Frame::Kind::SizableFrame << QSize(508, 335);
    QTest::newRow("change") << FormId::change << QStringLiteral("تغيير الشيخ") << Frame::Kind::Borderless
                            << QSize(271, 184);
    QTest::newRow("Rec") << FormId::Rec << "Zelmiran" << Frame::Kind::SizableFrame << QSize(587, 409);
    // The tool window's title is the author's Latin name followed by four dots.
    QTest::newRow("abt") << FormId::abt << Brand::authorLatin + "...." << Frame::Kind::ToolWindow
                         << QSize(216, 135);
}

void FrameTest::framesAsLaidOut()
{
    QFETCH(FormId, id);
    QFETCH(QString, title);
    QFETCH(Frame::Kind, kind);
    QFETCH(QSize, client);

    // A fresh TestApp per row, so each window is created from scratch rather than reused from an
    // earlier row.
    TestApp app;
    Form& form = app.forms->form(id);
    QCOMPARE(form.windowTitle(), title);
    QCOMPARE(form.frameKind(), kind);
    QCOMPARE(form.size(), client);
    // Every window shares one background colour, and autoFillBackground must be on for the
    // palette's Window role to be painted at all.
    QCOMPARE(form.palette().color(QPalette::Window), QColor(0x00, 0x00, 0x40));
    QVERIFY(form.autoFillBackground());

    // Masking with Qt::WindowType_Mask keeps only the type bits, so the type comparisons ignore
    // hint flags such as FramelessWindowHint.
    const Qt::WindowFlags flags = form.windowFlags();
    switch (kind) {
    case Frame::Kind::Borderless:
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(flags & Qt::FramelessWindowHint);
        // Equal minimum and maximum sizes mean the user cannot resize the window; only
        // SizableFrame windows have a range.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        break;
    case Frame::Kind::ToolWindow:
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QCOMPARE(form.minimumSize(), form.maximumSize());
        break;
    case Frame::Kind::SizableFrame:
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowMaximizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(form.minimumSize() != form.maximumSize());
        break;
    }
}

void FrameTest::oneInstancePerWindow()
{
    TestApp app;
    for (FormId id : allForms) {
        // find() must not create a window: it returns nullptr until form() has been called once,
        // after which both return the same object.
        QCOMPARE(app.forms->find(id), nullptr);
        Form* first = &app.forms->form(id);
        QCOMPARE(&app.forms->form(id), first);
        QCOMPARE(app.forms->find(id), first);
    }
    // Each window with a player made exactly one: welcome, main, Rec.
    QCOMPARE(int(app.fakes.size()), 3);
}

void FrameTest::referenceCreatesInvisibly()
{
    TestApp app;
    for (FormId id : allForms) {
        Form& form = app.forms->form(id);
        // Creation alone neither shows the window nor marks it as shown, which is what lets the
        // first show() centre it.
        QVERIFY(!form.isVisible());
        QVERIFY(!form.shownBefore());
    }
    QCOMPARE(app.forms->visibleForm(), nullptr);
}

void FrameTest::showCentresFirstThenKeepsPlace()
{
    TestApp app;
    Form& main = app.forms->main();
    app.forms->show(main);
    QVERIFY(main.isVisible());
    // The available geometry leaves out panels, and the window's centre may differ from the area's
    // centre by up to 3 pixels either way.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(qAbs(main.geometry().center().x() - screen.center().x()) <= 3);
    QVERIFY(qAbs(main.geometry().center().y() - screen.center().y()) <= 3);

    // The window is moved by an arbitrary offset after the first show. A later show() must keep
    // this place, because centring happens only while shownBefore() is false.
    main.move(main.pos() + QPoint(37, 21));
    const QPoint moved = main.pos();
    app.forms->hide(main);
    QVERIFY(!main.isVisible());
    app.forms->show(main);
    QCOMPARE(main.pos(), moved);
    // visibleForm() reports the window shown through show(), here again after a hide and a show.
    QCOMPARE(app.forms->visibleForm(), &main);
}

void FrameTest::resizeMovesNothing_data()
{
    QTest::addColumn<FormId>("id");
    QTest::newRow("main") << FormId::main;
    QTest::newRow("Rec") << FormId::Rec;
}

void FrameTest::resizeMovesNothing()
{
    QFETCH(FormId, id);
    TestApp app;
    Form& form = app.forms->form(id);
    app.forms->show(form);
    // Only direct children are recorded. Their geometry after show is the laid-out position that
    // every later size must keep.
    QList<QPair<QWidget*, QRect>> before;
    for (QWidget* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        before.append({child, child->geometry()});
    // An empty list would make the loops below pass without checking anything.
    QVERIFY(!before.isEmpty());

    // Each new size has reached the window (its resize event has run) and
    // every event it posted has been handled before the children are read.
    const QSize laidOut = form.size();
    form.resize(laidOut * 2);
    // The resize may reach the window asynchronously, so the size is polled for up to 5 s before
    // the children are read.
    QTRY_COMPARE_WITH_TIMEOUT(form.size(), laidOut * 2, 5000);
    QCoreApplication::sendPostedEvents();
    for (const auto& [child, rect] : before)
        QCOMPARE(child->geometry(), rect);

    form.showMaximized();
    // Requiring a size other than the doubled one makes sure the maximize has actually taken
    // effect before the children are compared again.
    QTRY_VERIFY_WITH_TIMEOUT(form.isMaximized() && form.size() != laidOut * 2, 5000);
    QCoreApplication::sendPostedEvents();
    for (const auto& [child, rect] : before)
        QCOMPARE(child->geometry(), rect);
}

void FrameTest::closeRequestNeverDestroys()
{
    TestApp app;
    // welcome and change are the windows whose close request is refused. Each is shown so that
    // staying visible is a real check, and hidden afterwards so that the next one starts alone.
    for (FormId id : {FormId::welcome, FormId::change}) {
        Form& form = app.forms->form(id);
        app.forms->show(form);
        QVERIFY(!form.close());  // refused
        QCOMPARE(app.forms->find(id), &form);
        QVERIFY(form.isVisible());
        app.forms->hide(form);
    }
    // No refused close may have asked the program to quit; -1 is the value these tests expect when
    // no exit code was set.
    QCOMPARE(app.quitCode, -1);
}

void FrameTest::endProgramStopsTheRunningHandler()
{
    TestApp app;
    app.forms->show(app.forms->main());
    // Rec is only referenced, so a created but hidden window exists when the program ends.
    app.forms->Rec();  // exists, hidden
    bool restOfHandlerRan = false;
    // endProgram() must not return into the handler. The line after it never runs, the exit code
    // becomes 0, ended() turns true and no window is left visible.
    app.forms->run([&] {
        app.forms->endProgram();
        restOfHandlerRan = true;
    });
    QVERIFY(!restOfHandlerRan);
    QCOMPARE(app.quitCode, 0);
    QVERIFY(app.forms->ended());
    QCOMPARE(app.forms->visibleForm(), nullptr);

    // Nothing runs after the end, not even a timer's tick.
    bool laterHandlerRan = false;
    // Once the program has ended, run() skips its handler altogether.
    app.forms->run([&] { laterHandlerRan = true; });
    QVERIFY(!laterHandlerRan);
}

void FrameTest::failureInAHandlerIsReported()
{
    TestApp app;
    bool restOfHandlerRan = false;
    // run() catches the exception and records its message as a failure. It sets exit code 1, and
    // the handler's remaining lines are skipped.
    app.forms->run([&] {
        throw std::runtime_error("A control refused a value.");
        restOfHandlerRan = true;
    });
    QVERIFY(!restOfHandlerRan);
    QCOMPARE(app.failures, QStringList{QStringLiteral("A control refused a value.")});
    QCOMPARE(app.quitCode, 1);
}

void FrameTest::failureReportOfTheProgram()
{
    // The probe is a separate program, at the path the build defines as FAILURE_PROBE, so that its
    // exit code and output can be checked. The offscreen platform lets it run without a display.
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(FAILURE_PROBE), {});
    QVERIFY(probe.waitForFinished(30000));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    // Exit code 1 must come with a normal exit, not a crash.
    QCOMPARE(probe.exitCode(), 1);
    const QString shown = QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed();
    // The expected line joins the title, the message and the integer value of
    // QMessageBox::Critical with '|'. trimmed() removes the line end around it.
    QCOMPARE(shown, QStringLiteral("Zelmiran|The media player could not be created.|%1")
                        .arg(int(QMessageBox::Critical)));
}

void FrameTest::handOffPassesTheAddressAsOneArgument_data()
{
    QTest::addColumn<QString>("address");
    // Besides a port and path, a plain address and an address with a space are checked; the space
    // must not split the address into two arguments.
    QTest::newRow("surah") << "http://archive.test:8080/quran3/21/001.mp3";
    QTest::newRow("forum") << "http://forum.test/vb";
    QTest::newRow("space") << "http://archive.test/a b.mp3";
    // Shell syntax must reach the opener as plain text.
    QTest::newRow("shell syntax") << "http://x.test/$(touch pwned);`id`|cat&";
}

void FrameTest::handOffPassesTheAddressAsOneArgument()
{
    QFETCH(QString, address);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("args"));
    const QString opener = dir.filePath(QStringLiteral("xdg-open"));
    {
        // The fake opener writes its argument count and then each argument on its own line. It
        // writes to a .tmp file first and then renames it to args, so the test never reads a
        // half-written file.
        QFile script(opener);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"$0.tmp\"\n"
                     "mv \"$0.tmp\" \"$(dirname \"$0\")/args\"\n");
        script.close();
        // Without the owner's execute bit, the script would not be run when found on PATH.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    // The temporary directory comes first, so this script is found before any other xdg-open.
    PathOverride path(dir.path() + QLatin1Char(':') + QString::fromLocal8Bit(qgetenv("PATH")));
    DesktopOpener starter;
    // start() is given the program and the address as one string. The check passes only if the
    // opener runs with exactly one argument: the address, unchanged.
    QVERIFY(starter.start(QStringLiteral("explorer.exe ") + address));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
    QFile result(out);
    QVERIFY(result.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(result.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines, (QStringList{QStringLiteral("1"), address}));
    // The relative name is checked in the current directory, where a command substitution run by a
    // shell would have created it.
    QVERIFY(!QFile::exists(QStringLiteral("pwned")));
}

void FrameTest::missingOpenerGivesANoticeAndGoesOn()
{
    QTemporaryDir empty;
    // PATH holds only an empty directory, so no opener can be found.
    PathOverride path(empty.path());
    TestApp app;
    // A real DesktopOpener replaces the context's starter, so the lookup through PATH actually
    // happens.
    app.context.starter = std::make_shared<DesktopOpener>();
    app.forms->run([&] { app.forms->startProgram(QStringLiteral("explorer.exe http://forum.test/vb")); });
    // The failure gives exactly one notice, the program keeps running and no exit code is set.
    QCOMPARE(app.notices.size(), 1);
    QVERIFY(app.notices.first().contains(QStringLiteral("تعذّر")));
    QVERIFY(!app.forms->ended());
    QCOMPARE(app.quitCode, -1);
}

void FrameTest::handOffRefusesOtherPrograms()
{
    DesktopOpener starter;
    // Only explorer.exe followed by an address is accepted. Another command is refused, and so is
    // a bare explorer.exe with nothing after it.
    QVERIFY(!starter.start(QStringLiteral("rm -rf /")));
    QVERIFY(!starter.start(QStringLiteral("explorer.exe")));
    const std::optional<HandOff> handOff = parseHandOff(QStringLiteral("explorer.exe http://a.test/x y"));
    QVERIFY(handOff.has_value());
    QCOMPARE(handOff->program, QStringLiteral("explorer.exe"));
    QCOMPARE(handOff->address, QStringLiteral("http://a.test/x y"));
}

void FrameTest::textsDrawnFromTheFontsOwnFamilies_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");
    // A caption with quotation marks, one with its line break, a status
    // with an ellipsis, a station's title in Latin letters.
    const auto stations = Stations::all(Hosts::builtIn());
    QTest::newRow("caption with quotes") << stations[0].caption << true;
    QTest::newRow("caption with line break") << stations[2].caption << true;
    PlaybackStatus connecting;
    connecting.playState = PlayState::Transitioning;
    QTest::newRow("status with ellipsis") << playerStatusText(connecting) << false;
    QTest::newRow("latin title") << QStringLiteral("Quran Radio - Surah Al-Fatiha (live)") << true;
}

void FrameTest::textsDrawnFromTheFontsOwnFamilies()
{
    // The program's texts are drawn in the families its font names, not in
    // whatever sans family the system has first: each one more is another
    // font file loaded, in every weight used.
    QFETCH(QString, text);
    QFETCH(bool, bold);
    // The font asks for Tahoma at 9 points, bold as the row says. Its families() list is what
    // every glyph run must come from.
    const QFont font = Frame::font(QStringLiteral("Tahoma"), 9, bold);
    const QStringList installed = QFontDatabase::families();
    // The check means something only when Tahoma itself is absent and both Noto families are
    // installed; otherwise the row is skipped.
    if (installed.contains(QStringLiteral("Tahoma")) || !installed.contains(QStringLiteral("Noto Sans Arabic")) ||
        !installed.contains(QStringLiteral("Noto Sans")))
        QSKIP("needs the Noto Sans families without Tahoma, as the program's packages install them");
    QTextLayout layout(text, font);
    // Creating lines until createLine() returns an invalid one lays out the whole text, so
    // glyphRuns() covers every character.
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    QVERIFY(!runs.isEmpty());
    // A run drawn from any family outside font.families() is a fallback the system chose, and the
    // failure message names that family.
    for (const QGlyphRun& run : runs)
        QVERIFY2(font.families().contains(run.rawFont().familyName()),
                 qPrintable(run.rawFont().familyName() + QStringLiteral(" is not one of ") + font.families().join(", ")));
}

QTEST_MAIN(FrameTest)
#include "test_frame.moc"
