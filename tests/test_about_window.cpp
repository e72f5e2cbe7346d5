// The about window: its frame, texts and layout, the link to the forum
// through the opener (also when there is none), and the way back to main.
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "catalogue/Brand.h"
#include "fixtures/Pixels.h"
#include "fixtures/TestContext.h"
#include "frame/AppContext.h"
#include "windows/Windows.h"
#include "player/PlayerWidget.h"
#include "windows/AbtForm.h"
#include "windows/MainForm.h"

namespace {

// abt shown from main's about button, as the user reaches it.
AbtForm& shownAbt(TestApp& app)
{
    // The show runs through forms->run, as inside an event handler, and abt is then reached
    // through main's own Command7 handler rather than shown directly; abt() is asked for only
    // after that click.
    app.forms->run([&] { app.forms->show(app.forms->main()); });
    QTest::mouseClick(app.forms->main().Command7, Qt::LeftButton);
    return app.forms->abt();
}

// Notes, at the moment the opener is started, which windows are visible.
class WatchingStarter : public ProgramStarter {
public:
    // Keeps a reference to the caller's pointer, not a copy, so start() reads whatever Windows the
    // pointer holds when it is called; that pointer variable must outlive the starter.
    explicit WatchingStarter(Windows*& forms) : forms_(forms) {}
    bool start(const QString& commandLine) override
    {
        commandLines << commandLine;
        // Visibility is recorded at the moment the opener is started, to be compared with what is
        // visible once the click has finished.
        abtVisible = forms_->find(FormId::abt)->isVisible();
        mainVisible = forms_->find(FormId::main)->isVisible();
        // Reports success each time, so the handler goes on as it would with a working opener.
        return true;
    }
    QStringList commandLines;
    bool abtVisible = false;
    // Starts true so that a check of !mainVisible passes only if start() ran and saw main hidden.
    bool mainVisible = true;

private:
    Windows*& forms_;
};

}  // namespace

class TestAboutWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void frame();
    void labels_data();
    void labels();
    void buttons_data();
    void buttons();
    void tabOrder();
    void linkButton();
    void linkButtonStartsBeforeTheMove();
    void linkButtonWithoutOpener();
    void back_data();
    void back();
    void sameWindowEachTime();
    void looksRight();
};

void TestAboutWindow::frame()
{
    TestApp app;
    AbtForm& abt = shownAbt(app);
    // The non-empty check that follows keeps this comparison from passing on a title that is
    // nothing but the four dots.
    QCOMPARE(abt.windowTitle(), Brand::authorLatin + QStringLiteral("...."));
    QVERIFY(!Brand::authorLatin.isEmpty());
    QCOMPARE(abt.size(), QSize(216, 135));
    // Equal minimum and maximum sizes fix the window at 216 by 135.
    QCOMPARE(abt.minimumSize(), abt.maximumSize());  // not resizable
    QCOMPARE(abt.frameKind(), Frame::Kind::ToolWindow);
    QVERIFY(!(abt.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(abt.windowFlags() & Qt::WindowCloseButtonHint);
    // While it is up it is the only window on screen.
    QCOMPARE(app.forms->visibleForm(), &abt);
    // Five direct children: the three labels and the two buttons checked below.
    QCOMPARE(abt.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 5);
}

void TestAboutWindow::labels_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("twips");
    // Positions are given in twips and turned into pixels by Frame::px in labels(), so the rows
    // hold whatever scale px uses.
    QTest::newRow("author") << "Label1" << Brand::authorArabic << QPoint(1080, 240);
    QTest::newRow("town") << "Label2" << Brand::authorTown << QPoint(1320, 480);
    QTest::newRow("telephone") << "Label3" << Brand::authorTelephone << QPoint(960, 720);
}

void TestAboutWindow::labels()
{
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(QPoint, twips);
    TestApp app;
    AbtForm& abt = shownAbt(app);
    auto* label = abt.findChild<QLabel*>(control, Qt::FindDirectChildrenOnly);
    QVERIFY(label);
    QVERIFY(!text.isEmpty());
    QCOMPARE(label->text(), text);
    QCOMPARE(label->pos(), QPoint(Frame::px(twips.x()), Frame::px(twips.y())));
    QCOMPARE(label->size(), label->sizeHint());  // as large as its text
    // The family is compared with what Frame::font gives for Tahoma rather than with the literal
    // name.
    QCOMPARE(label->font().family(), Frame::font(QStringLiteral("Tahoma"), 9, true).family());
    QCOMPARE(label->font().pointSizeF(), 9.0);
    QVERIFY(label->font().bold());
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));
    QVERIFY(!label->autoFillBackground());
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    QCOMPARE(label->layoutDirection(), Qt::LeftToRight);
    QVERIFY(label->toolTip().isEmpty());
}

void TestAboutWindow::buttons_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twips");
    // Rectangles in twips (left, top, width, height), compared after Frame::rectFromTwips.
    QTest::newRow("link") << "Command1" << Brand::communityName << QRect(1080, 1560, 1335, 375);
    QTest::newRow("back") << "Command2" << QStringLiteral("رجـوع") << QRect(120, 1560, 855, 375);
}

void TestAboutWindow::buttons()
{
    QFETCH(QString, control);
    QFETCH(QString, caption);
    QFETCH(QRect, twips);
    TestApp app;
    AbtForm& abt = shownAbt(app);
    auto* button = abt.findChild<QPushButton*>(control, Qt::FindDirectChildrenOnly);
    QVERIFY(button);
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->geometry(), Frame::rectFromTwips(twips.x(), twips.y(), twips.width(), twips.height()));
    QCOMPARE(button->font().family(), Frame::font(QStringLiteral("Tahoma"), 8.25, true).family());
    QCOMPARE(button->font().pointSizeF(), 8.25);
    QVERIFY(button->font().bold());
    QCOMPARE(button->layoutDirection(), Qt::LeftToRight);
    QVERIFY(button->toolTip().isEmpty());
    QVERIFY(button->shortcut().isEmpty());
    // Neither button is default or auto-default, so Enter presses neither of them.
    QVERIFY(!button->isDefault());
    QVERIFY(!button->autoDefault());
}

void TestAboutWindow::tabOrder()
{
    TestApp app;
    AbtForm& abt = shownAbt(app);
    QList<QWidget*> focusable;
    // Walks the focus chain from the window round to itself and keeps only the widgets that take
    // Tab focus; the labels are NoFocus, so only the buttons should remain, link button first.
    QWidget* w = abt.nextInFocusChain();
    while (w != &abt) {
        if (w->focusPolicy() & Qt::TabFocus)
            focusable << w;
        w = w->nextInFocusChain();
    }
    QCOMPARE(focusable, (QList<QWidget*>{abt.Command1, abt.Command2}));
}

void TestAboutWindow::linkButton()
{
    TestApp app;
    AbtForm& abt = shownAbt(app);
    QTest::mouseClick(abt.Command1, Qt::LeftButton);
    // Exactly one command line, the forum address handed to explorer.exe; after it abt is hidden
    // and main is on screen, with no notice and no failure.
    QCOMPARE(app.starter->commandLines, QStringList{QStringLiteral("explorer.exe http://forum.test/vb")});
    QVERIFY(!abt.isVisible());
    QVERIFY(app.forms->main().isVisible());
    QVERIFY(app.notices.isEmpty());
    QVERIFY(app.failures.isEmpty());
}

void TestAboutWindow::linkButtonStartsBeforeTheMove()
{
    TestApp app;
    Windows* forms = app.forms.get();
    // The starter is swapped into the context before abt is reached, so the link click goes to it.
    auto starter = std::make_shared<WatchingStarter>(forms);
    app.context.starter = starter;
    AbtForm& abt = shownAbt(app);
    QTest::mouseClick(abt.Command1, Qt::LeftButton);
    QCOMPARE(starter->commandLines, QStringList{QStringLiteral("explorer.exe http://forum.test/vb")});
    // At the moment the opener starts, abt is still up and main still hidden: the opener is called
    // before the move back to main, which has happened by the time the click returns.
    QVERIFY(starter->abtVisible);
    QVERIFY(!starter->mainVisible);
    QVERIFY(app.forms->main().isVisible());
}

void TestAboutWindow::linkButtonWithoutOpener()
{
    TestApp app;
    // A failing opener: it is still called once, the user is told once, nothing counts as a
    // failure, quitCode stays -1 and the move back to main still happens.
    app.starter->succeed = false;
    AbtForm& abt = shownAbt(app);
    QTest::mouseClick(abt.Command1, Qt::LeftButton);
    QCOMPARE(app.starter->commandLines.size(), 1);
    QCOMPARE(app.notices.size(), 1);  // said once, and the program goes on
    QVERIFY(app.failures.isEmpty());
    QCOMPARE(app.quitCode, -1);
    QVERIFY(!abt.isVisible());
    QVERIFY(app.forms->main().isVisible());
}

void TestAboutWindow::back_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("back button") << false;
    QTest::newRow("close box") << true;
}

void TestAboutWindow::back()
{
    QFETCH(bool, closeBox);
    TestApp app;
    AbtForm& abt = shownAbt(app);
    // close() returns false because the close request is not let through; the window hides itself
    // instead and stays alive.
    if (closeBox)
        QVERIFY(!abt.close());
    else
        QTest::mouseClick(abt.Command2, Qt::LeftButton);
    QVERIFY(!abt.isVisible());
    QVERIFY(app.forms->main().isVisible());
    QCOMPARE(app.forms->visibleForm(), app.forms->find(FormId::main));
    // The same object comes back after hiding, so the window was not destroyed.
    QCOMPARE(app.forms->find(FormId::abt), &abt);  // lives on, hidden
    QVERIFY(app.starter->commandLines.isEmpty());
    QCOMPARE(app.quitCode, -1);
    QVERIFY(app.failures.isEmpty());
}

void TestAboutWindow::sameWindowEachTime()
{
    TestApp app;
    AbtForm& first = shownAbt(app);
    // Texts are taken before leaving, so reopening can be checked against them.
    const QStringList texts = {first.Label1->text(), first.Label2->text(), first.Label3->text(),
                               first.Command1->text(), first.Command2->text()};
    QTest::mouseClick(first.Command2, Qt::LeftButton);
    QTest::mouseClick(app.forms->main().Command7, Qt::LeftButton);
    AbtForm& again = app.forms->abt();
    // A second trip through main's about button returns the same window, shown again with its
    // texts unchanged.
    QCOMPARE(&again, &first);
    QVERIFY(again.isVisible());
    QCOMPARE((QStringList{again.Label1->text(), again.Label2->text(), again.Label3->text(), again.Command1->text(),
                          again.Command2->text()}),
             texts);
}

void TestAboutWindow::looksRight()
{
    TestApp app;
    AbtForm& abt = shownAbt(app);
    const QImage shot = abt.grab().toImage();
    // Pixel (2, 2) lies on the window's own background, expected in the navy colour.
    QCOMPARE(QColor(shot.pixel(2, 2)), Frame::fromBgr(Frame::navyBgr));
    // White text on the navy: each label draws white ink on its own background.
    for (QLabel* label : {abt.Label1, abt.Label2, abt.Label3}) {
        const QImage ink = label->grab().toImage();
        int white = 0;
        for (int y = 0; y < ink.height(); ++y)
            for (int x = 0; x < ink.width(); ++x)
                white += QColor(ink.pixel(x, y)).lightness() > 200;
        QVERIFY2(white > 5, qPrintable(label->objectName()));
    }
    // Neither button's caption is cut at its sides.
    for (QPushButton* b : {abt.Command1, abt.Command2})
        QVERIFY2(captionFits(b), qPrintable(b->objectName()));
    // Each label inside the window.
    for (QLabel* label : {abt.Label1, abt.Label2, abt.Label3})
        QVERIFY(abt.rect().contains(label->geometry()));
    // When this variable names a directory, the shot is saved there as abt.png; when it is unset,
    // nothing is saved.
    const QByteArray dir = qgetenv("ZELMIRAN_SHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/abt.png")));
}

// QTEST_MAIN supplies main(), creating the application and running each private slot; the moc
// include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestAboutWindow)
#include "test_about_window.moc"
