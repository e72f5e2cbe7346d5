// What a screen reader finds in each window, read through Qt's accessibility
// interface, and the two main paths (a live station, a surah on demand to the
// end of its file) walked with the keyboard alone.
#include <QAccessible>
#include <QHash>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>
#include <algorithm>

#include "catalogue/Catalogue.h"
#include "catalogue/Stations.h"
#include "fixtures/TestContext.h"
#include "frame/Form.h"
#include "windows/Windows.h"
#include "media/PlayState.h"
#include "player/PlayerWidget.h"
#include "windows/AbtForm.h"
#include "windows/ChangeForm.h"
#include "windows/MainForm.h"
#include "windows/RecForm.h"
#include "windows/WelcomeForm.h"

namespace {

// A window by its name, created and shown as the moves show it.
Form& shown(TestApp& app, const QString& window)
{
    Windows& forms = *app.forms;
    Form* form = nullptr;
    // The welcome window is not shown through Windows::show: start() runs the same start-up step
    // the program takes, and that window is returned at once.
    if (window == QLatin1String("welcome")) {
        forms.start();
        return forms.welcome();
    }
    // Any name other than the five tested here falls through to the about window, so a misspelt
    // window name tests that window instead of failing.
    if (window == QLatin1String("main")) form = &forms.main();
    else if (window == QLatin1String("change")) form = &forms.change();
    else if (window == QLatin1String("Rec")) form = &forms.Rec();
    else form = &forms.abt();
    // Every window except welcome is shown through Windows::show, so whatever that call does to
    // the other windows also happens in these tests.
    forms.show(*form);
    return *form;
}

// Callers such as nameOf and descriptionOf use the result without a null check, so they are only
// given objects that Qt's factory gives an interface for.
QAccessibleInterface* accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

QString nameOf(QObject* object) { return accessible(object)->text(QAccessible::Name); }
QString descriptionOf(QObject* object) { return accessible(object)->text(QAccessible::Description); }

bool hasArabicLetter(const QString& text)
{
    // True as soon as one character lies between U+0621 and U+064A, the Arabic letters. Digits,
    // punctuation and Latin text do not count, so a name such as "OK" or "1" fails.
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x0621 && c.unicode() <= 0x064A; });
}

// The player's own controls are named by the player and tested with it; the
// windows name the player as a whole.
bool insidePlayer(const QObject* object)
{
    // The walk starts at the parent, so a PlayerWidget is not inside itself. The player stays in
    // the tree as one named node and only its descendants are skipped. A null object gives false.
    for (const QObject* o = object ? object->parent() : nullptr; o; o = o->parent())
        if (qobject_cast<const PlayerWidget*>(o))
            return true;
    return false;
}

// Every node of the accessible tree under `root` that a screen reader can
// reach with the focus: on screen and focusable.
void focusableNodes(QAccessibleInterface* root, QList<QAccessibleInterface*>& out, bool withPlayers = false,
                    int depth = 0)
{
    // The depth cap of 12 bounds the recursion. Nodes nested deeper than that are never collected,
    // so they are never checked.
    if (depth > 12)
        return;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        // A skipped child is also not descended into, and neither is a null child. Every node
        // below a player is reached only through the player itself, and its children are all
        // skipped the same way.
        if (!child || (!withPlayers && insidePlayer(child->object())))
            continue;
        const QAccessible::State state = child->state();
        // Recursion goes on below every child, collected or not. A focusable control inside an
        // unfocusable container, such as a group box, is still found.
        if (state.focusable && !state.invisible)
            out << child;
        focusableNodes(child, out, withPlayers, depth + 1);
    }
}

QString describe(QAccessibleInterface* node)
{
    QObject* object = node->object();
    // Used only in failure messages. It gives the object name and class name, or "item" for nodes
    // with no QObject behind them, such as list rows, followed by the numeric role.
    return QStringLiteral("%1 (role %2)")
        .arg(object ? object->objectName() + QLatin1Char(' ') + QString::fromLatin1(object->metaObject()->className())
                    : QStringLiteral("item"))
        .arg(int(node->role()));
}

// The keyboard, as a listener uses it: every key goes to the widget that has
// the focus.
QWidget* focused()
{
    return QApplication::focusWidget();
}

bool press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // When nothing has the focus, the key goes to the active window. It fails only when there is
    // neither.
    QWidget* target = focused() ? focused() : QApplication::activeWindow();
    if (!target)
        return false;
    QTest::keyClick(target, key, modifiers);
    return true;
}

// Tab until `target` has the focus; at most one round of any window here.
bool tabTo(QWidget* target)
{
    // Gives up after 40 presses or when a press cannot be delivered. A target that is hidden,
    // disabled or outside the tab chain therefore returns false instead of looping.
    for (int i = 0; i < 40 && focused() != target; ++i)
        if (!press(Qt::Key_Tab))
            return false;
    return focused() == target;
}

bool waitActiveWithFocus(QWidget* window, QWidget* focus)
{
    // Waits up to 5 s for activation and then up to another 5 s for the focus. The focus is only
    // asked for once the window is active.
    if (!QTest::qWaitForWindowActive(window, 5000))
        return false;
    return QTest::qWaitFor([&] { return focused() == focus; }, 5000);
}

}  // namespace

// Each test builds its own TestApp, so no window, player or focus state carries over from one test
// or data row to the next.
class AccessibilityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyFocusableControlHasAName_data();
    void everyFocusableControlHasAName();
    void everyControlHasAnArabicName_data();
    void everyControlHasAnArabicName();
    void namesAndDescriptions_data();
    void namesAndDescriptions();
    void hiddenLabelsAreHidden_data();
    void hiddenLabelsAreHidden();
    void toggleIsNamedByItsCaption();
    void promptIsNamedByItsText();
    void stationByKeyboard_data();
    void stationByKeyboard();
    void surahByKeyboard_data();
    void surahByKeyboard();
    void enterOnTheSurahList_data();
    void enterOnTheSurahList();
    void enterOnTheReciterList_data();
    void enterOnTheReciterList();
};

void AccessibilityTest::initTestCase()
{
    // Nothing is announced without an assistive technology; the interfaces
    // are read all the same.
    TestApp app;
    // The main window must already have an accessible interface. Every later nameOf call
    // dereferences one without checking.
    QVERIFY(accessible(&app.forms->main()));
}

void AccessibilityTest::everyFocusableControlHasAName_data()
{
    // Each row gives the window, whether Rec is set playing first, and the exact accessible name
    // the window must have.
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<QString>("windowName");
    QTest::newRow("welcome") << "welcome" << false << QStringLiteral("زلميران — شاشة البداية");
    QTest::newRow("main") << "main" << false << QStringLiteral("زلميران — الإذاعات المباشرة");
    QTest::newRow("change") << "change" << false << QStringLiteral("زلميران — اختيار الشيخ");
    QTest::newRow("Rec, idle") << "Rec" << false << QStringLiteral("زلميران — الاستماع إلى السور");
    QTest::newRow("Rec, playing") << "Rec" << true << QStringLiteral("زلميران — الاستماع إلى السور");
    QTest::newRow("abt") << "abt" << false << QStringLiteral("زلميران — عن المبرمج");
}

void AccessibilityTest::everyFocusableControlHasAName()
{
    QFETCH(QString, window);
    QFETCH(bool, playing);
    QFETCH(QString, windowName);
    TestApp app;
    Form& form = shown(app, window);
    // Clicking the toggle starts a surah, which puts the controls that show only while playing,
    // such as the download button, on screen before the tree is walked.
    if (playing)
        app.forms->Rec().Command4->click();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QAccessibleInterface* root = accessible(&form);
    QVERIFY(root);
    QCOMPARE(root->text(QAccessible::Name), windowName);
    // The title bar keeps the product's name.
    QVERIFY(!form.windowTitle().isEmpty());
    // The accessible name is a separate, more specific string. The title must be neither empty nor
    // equal to it.
    QVERIFY(form.windowTitle() != windowName);

    // As a screen reader walks the tree.
    QList<QAccessibleInterface*> nodes;
    // The first walk leaves out the player's own controls. Each collected node needs a name that
    // is not blank after trimming, so a name of only spaces fails.
    focusableNodes(root, nodes);
    for (QAccessibleInterface* node : nodes)
        QVERIFY2(!node->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(describe(node)));
    // Two buttons never share a name: a listener tabbing through would hear
    // the same word for two different things.
    QHash<QString, QString> buttonNames;
    QList<QAccessibleInterface*> withPlayers;
    // This second walk takes in the player's controls too, so a player button whose name matched a
    // window button would also be caught.
    focusableNodes(root, withPlayers, true);
    for (QAccessibleInterface* node : withPlayers) {
        if (node->role() != QAccessible::Button)
            continue;
        const QString name = node->text(QAccessible::Name);
        // The map keeps a description of the first button for each name, so a failure message
        // names both clashing buttons.
        QVERIFY2(!buttonNames.contains(name),
                 qPrintable(QStringLiteral("%1 and %2 are both \"%3\"").arg(buttonNames.value(name), describe(node), name)));
        buttonNames.insert(name, describe(node));
    }

    // And every widget the Tab key can reach is such a node.
    int reachable = 0;
    // This is the reverse check. Every enabled widget that takes Tab focus, is visible within the
    // form and is not inside a player must appear among the nodes found above. isVisibleTo judges
    // visibility relative to the form only.
    for (QWidget* w : form.findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(&form) || !w->isEnabled() || insidePlayer(w))
            continue;
        ++reachable;
        QAccessibleInterface* node = accessible(w);
        QVERIFY2(node && nodes.contains(node), qPrintable(w->objectName()));
    }
    // The welcome window may have nothing to tab to. Every other window must have at least one
    // reachable control, so the check above cannot pass with nothing checked.
    if (window != QLatin1String("welcome"))
        QVERIFY(reachable > 0);
}

void AccessibilityTest::everyControlHasAnArabicName_data()
{
    QTest::addColumn<QString>("window");
    // One row per window, using the same names that shown() accepts.
    for (const char* window : {"welcome", "main", "change", "Rec", "abt"})
        QTest::newRow(window) << window;
}

void AccessibilityTest::everyControlHasAnArabicName()
{
    QFETCH(QString, window);
    TestApp app;
    Form& form = shown(app, window);
    // These two Rec labels hold addresses and are hidden from everyone, so they carry no spoken
    // name.
    const QStringList addressHolders = {QStringLiteral("Label2"), QStringLiteral("ReallyURL")};
    int named = 0;
    // Only direct children with an object name are checked. Nested widgets and unnamed helpers are
    // left to the other tests.
    for (QWidget* control : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->objectName().isEmpty())
            continue;
        if (window == QLatin1String("Rec") && addressHolders.contains(control->objectName()))
            continue;  // hidden to everyone; see hiddenLabelsAreHidden
        QVERIFY2(hasArabicLetter(nameOf(control)), qPrintable(control->objectName() + QLatin1String(": ")
                                                              + nameOf(control)));
        ++named;
    }
    // At least three named direct children are required. A window whose controls had moved under a
    // container would otherwise pass with almost nothing checked.
    QVERIFY(named >= 3);
    QVERIFY(hasArabicLetter(nameOf(&form)));
}

void AccessibilityTest::namesAndDescriptions_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    // Expected station descriptions come from Stations::station for the test hosts, so these rows
    // follow the station table rather than repeating its tooltips.
    const Hosts hosts = testHosts();
    const auto station = [&](int n) { return Stations::station(n, hosts); };

    QTest::newRow("welcome Image1") << "welcome" << "Image1" << QStringLiteral("صورة البداية") << QString();
    QTest::newRow("welcome Label1") << "welcome" << "Label1" << QStringLiteral("منتديات نور اليقين يــقـــدم")
                                    << QString();

    QTest::newRow("main player") << "main" << "player" << QStringLiteral("مشغل الإذاعة") << QString();
    QTest::newRow("main station 1") << "main" << "Command1" << QStringLiteral("إذاعة القرآن الكريم من مصر")
                                    << station(1).tooltip;
    QTest::newRow("main station 2") << "main" << "Command2" << QStringLiteral("قرآن نابلس") << station(2).tooltip;
    QTest::newRow("main station 3") << "main" << "Command3" << QStringLiteral("أذاعة القرآن الكريم من السعودية")
                                    << station(3).tooltip;
    QTest::newRow("main station 4") << "main" << "Command4" << QStringLiteral("إذاعة الشيخ الحصري")
                                    << station(4).tooltip;
    QTest::newRow("main recordings") << "main" << "Command5" << QStringLiteral("الدخول إلى التسجيلات") << QString();
    QTest::newRow("main exit") << "main" << "Command6" << QStringLiteral("خروج") << QStringLiteral("إنهاء البرنامج");
    QTest::newRow("main about") << "main" << "Command7" << QStringLiteral("عن المبرمج") << QString();

    QTest::newRow("change list") << "change" << "List1" << QStringLiteral("قائمة الشيوخ") << QString();
    QTest::newRow("change OK") << "change" << "Command1" << QStringLiteral("موافق")
                               << QStringLiteral("الانتقال إلى سور الشيخ المختار");
    QTest::newRow("change heading") << "change" << "Label1" << QStringLiteral("أختار الشيخ المطلوب من أسفل")
                                    << QString();

    QTest::newRow("Rec list") << "Rec" << "List1" << QStringLiteral("قائمة السور") << QString();
    QTest::newRow("Rec player") << "Rec" << "RecPlayer" << QStringLiteral("مشغل السور") << QString();
    QTest::newRow("Rec change reciter") << "Rec" << "Command1" << QStringLiteral("تغيير الشيخ") << QString();
    QTest::newRow("Rec exit") << "Rec" << "Command2" << QStringLiteral("خروج") << QStringLiteral("إنهاء البرنامج");
    QTest::newRow("Rec back") << "Rec" << "Command3" << QStringLiteral("رجوع")
                              << QStringLiteral("العودة إلى الإذاعات المباشرة");
    QTest::newRow("Rec toggle") << "Rec" << "Command4" << QStringLiteral("تشغيل")
                                << QStringLiteral("تشغيل السورة المختارة أو إيقافها");
    QTest::newRow("Rec download") << "Rec" << "Command5" << QStringLiteral("تحميل السورة")
                                  << QStringLiteral("فتح رابط السورة لتحميلها");
    QTest::newRow("Rec notice") << "Rec" << "note"
                                << QStringLiteral("تنبيه: بعض السور قم لا يتم تشغيها لبعض الشيوخ نظراً لعدم وجودها في السيرفر")
                                << QString();
    QTest::newRow("Rec brand line") << "Rec" << "Label3" << QStringLiteral("منتديات نور اليقين") << QString();

    QTest::newRow("abt name") << "abt" << "Label1" << QStringLiteral("المبرمج: زيد الحارثي") << QString();
    QTest::newRow("abt town") << "abt" << "Label2" << QStringLiteral("المدينة: الزرقاء") << QString();
    QTest::newRow("abt telephone") << "abt" << "Label3" << QStringLiteral("الهاتف: 07700 900123") << QString();
    QTest::newRow("abt forum") << "abt" << "Command1" << QStringLiteral("منتديات نور اليقين")
                               << QStringLiteral("فتح صفحة المنتدى في المتصفح");
    QTest::newRow("abt back") << "abt" << "Command2" << QStringLiteral("رجوع")
                              << QStringLiteral("العودة إلى الإذاعات المباشرة");
}

void AccessibilityTest::namesAndDescriptions()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, description);
    TestApp app;
    Form& form = shown(app, window);
    // The control is looked for among the window's direct children only, the same set
    // everyControlHasAnArabicName walks.
    auto* widget = form.findChild<QWidget*>(control, Qt::FindDirectChildrenOnly);
    QVERIFY(widget);
    QCOMPARE(nameOf(widget), name);
    // An empty expected description means the control must have no description at all, not merely
    // a different one.
    QCOMPARE(descriptionOf(widget), description);
    // Station buttons: the description is the tooltip, which stays.
    if (!widget->toolTip().isEmpty())
        QCOMPARE(descriptionOf(widget), widget->toolTip());
    // The names are for the ear only: what is on screen is unchanged.
    if (auto* b = qobject_cast<QPushButton*>(widget); b && window == QLatin1String("main")
                                                       && control == QLatin1String("Command3"))
        QVERIFY(b->text().endsWith(QStringLiteral("\r\n")));
}

void AccessibilityTest::hiddenLabelsAreHidden_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("playing");
    // Both labels are checked idle and playing, since playing changes which Rec controls are on
    // screen.
    QTest::newRow("Label2, idle") << "Label2" << false;
    QTest::newRow("ReallyURL, idle") << "ReallyURL" << false;
    QTest::newRow("Label2, playing") << "Label2" << true;
    QTest::newRow("ReallyURL, playing") << "ReallyURL" << true;
}

void AccessibilityTest::hiddenLabelsAreHidden()
{
    QFETCH(QString, label);
    QFETCH(bool, playing);
    TestApp app;
    RecForm& rec = static_cast<RecForm&>(shown(app, QStringLiteral("Rec")));
    // Label2 is given reciter 0's folder address, so the label is checked while it holds an
    // address.
    rec.Label2->setText(Catalogue::folderAddress(0, app.context.hosts));
    if (playing)
        rec.Command4->click();
    QVERIFY(QTest::qWaitForWindowExposed(&rec));
    auto* holder = rec.findChild<QLabel*>(label);
    QVERIFY(holder);
    QAccessibleInterface* node = accessible(holder);
    QVERIFY(node);
    // Hidden from the reader means invisible and not focusable together.
    QVERIFY(node->state().invisible);
    QVERIFY(!node->state().focusable);
    // Nowhere among what the focus can reach.
    QList<QAccessibleInterface*> nodes;
    focusableNodes(accessible(&rec), nodes);
    // The tree walk used by the naming test must not reach the label either.
    QVERIFY(!nodes.contains(node));
    // The download button is heard only while it is on screen.
    QCOMPARE(accessible(rec.Command5)->state().invisible, !playing);
}

void AccessibilityTest::toggleIsNamedByItsCaption()
{
    TestApp app;
    RecForm& rec = static_cast<RecForm&>(shown(app, QStringLiteral("Rec")));
    // The accessible name follows the caption through play, stop and play again, so the name is
    // never left behind on the old caption.
    QCOMPARE(nameOf(rec.Command4), RecForm::playCaption);
    rec.Command4->click();
    QCOMPARE(nameOf(rec.Command4), RecForm::stopCaption);
    rec.Command4->click();
    QCOMPARE(nameOf(rec.Command4), RecForm::playCaption);
}

void AccessibilityTest::promptIsNamedByItsText()
{
    TestApp app;
    ChangeForm& change = static_cast<ChangeForm&>(shown(app, QStringLiteral("change")));
    // Rows 0 and 5 are tried in turn. The prompt in Rec is the prompt prefix followed by that
    // row's display name.
    for (int row : {0, 5}) {
        change.List1->setCurrentRow(row);
        change.Command1->click();
        RecForm& rec = app.forms->Rec();
        QCOMPARE(nameOf(rec.Label1), ChangeForm::promptPrefix + Catalogue::displayNames()[row]);
        // Rec's change-reciter button brings the chooser back, so the second row starts from the
        // chooser like the first.
        rec.Command1->click();  // back to the chooser
    }
}

void AccessibilityTest::stationByKeyboard_data()
{
    QTest::addColumn<int>("station");
    QTest::addColumn<int>("key");
    // Stations are numbered from 1 to Stations::count. Each gets one Space row and one Return row,
    // so there are 2 × count rows.
    for (int n = 1; n <= Stations::count; ++n) {
        QTest::addRow("station %d, Space", n) << n << int(Qt::Key_Space);
        QTest::addRow("station %d, Enter", n) << n << int(Qt::Key_Return);
    }
}

void AccessibilityTest::stationByKeyboard()
{
    QFETCH(int, station);
    QFETCH(int, key);
    TestApp app;
    MainForm& main = app.forms->main();
    app.forms->show(main);
    QVERIFY(QTest::qWaitForWindowActive(&main, 5000));
    // A station number n maps to buttons[n - 1]. For example, station 3 is Command3.
    QPushButton* buttons[] = {main.Command1, main.Command2, main.Command3, main.Command4};
    QVERIFY(tabTo(buttons[station - 1]));
    // The screen reader says the station's name and its tooltip here.
    QVERIFY(!accessible(focused())->text(QAccessible::Name).isEmpty());
    // The focused button's description must equal the tooltip of the same station for the app's
    // own hosts.
    QCOMPARE(accessible(focused())->text(QAccessible::Description), Stations::station(station, app.context.hosts).tooltip);
    QVERIFY(press(Qt::Key(key)));
    // One key press must give exactly two player calls: a stop, then the station's address. A
    // repeated or missing load fails here.
    QCOMPARE(fakeOf(*main.player).calls,
             (QStringList{QStringLiteral("stop"),
                          QStringLiteral("URL=") + Stations::station(station, app.context.hosts).address}));
    // Playing a station keeps the main window on screen.
    QVERIFY(main.isVisible());
}

void AccessibilityTest::surahByKeyboard_data()
{
    QTest::addColumn<int>("reciter");     // rows down from the first
    QTest::addColumn<bool>("enterOnReciter");  // else Tab to OK and Space
    QTest::addColumn<int>("surah");       // rows down from the first
    QTest::addColumn<int>("playKey");
    // Stopped stands for a file played to its end, and Ready for a file that failed. Either one
    // must bring Rec back to idle.
    QTest::addColumn<PlayState>("endState");    // what the player reports at the end
    QTest::newRow("first reciter, OK, surah 1, Return") << 0 << false << 0 << int(Qt::Key_Return)
                                                        << PlayState::Stopped;
    QTest::newRow("reciter 3, OK, surah 4, Return") << 2 << false << 3 << int(Qt::Key_Return) << PlayState::Stopped;
    QTest::newRow("reciter 9, Enter on list, surah 12, keypad Enter")
        << 8 << true << 11 << int(Qt::Key_Enter) << PlayState::Stopped;
    QTest::newRow("reciter 5, OK, surah 2, file failed") << 4 << false << 1 << int(Qt::Key_Return)
                                                         << PlayState::Ready;
}

void AccessibilityTest::surahByKeyboard()
{
    QFETCH(int, reciter);
    QFETCH(bool, enterOnReciter);
    QFETCH(int, surah);
    QFETCH(int, playKey);
    QFETCH(PlayState, endState);
    TestApp app;
    MainForm& main = app.forms->main();
    app.forms->show(main);
    QVERIFY(QTest::qWaitForWindowActive(&main, 5000));

    // main: Tab to the recordings button, Space.
    QVERIFY(tabTo(main.Command5));
    QVERIFY(press(Qt::Key_Space));
    // Leaving for the recordings stops the live player exactly once.
    QCOMPARE(fakeOf(*main.player).calls, QStringList{QStringLiteral("stop")});
    ChangeForm& change = app.forms->change();
    QVERIFY(!main.isVisible());
    QVERIFY(change.isVisible());
    // The chooser must become active with its reciter list focused, so the arrow keys that follow
    // go to the list.
    QVERIFY(waitActiveWithFocus(&change, change.List1));

    // change: arrows choose the reciter; OK by Tab and Space, or Enter.
    for (int i = 0; i < reciter; ++i)
        QVERIFY(press(Qt::Key_Down));
    // Each Down moves one row from row 0. For example, reciter 2 takes two presses and ends on row
    // 2.
    QCOMPARE(change.List1->currentRow(), reciter);
    if (enterOnReciter) {
        QVERIFY(press(Qt::Key_Return));
    } else {
        QVERIFY(press(Qt::Key_Tab));
        // A single Tab from the list must land on OK.
        QCOMPARE(focused(), change.Command1);
        QVERIFY(press(Qt::Key_Space));
    }
    // Rec is looked up with find and must exist after OK or Enter.
    RecForm* rec = static_cast<RecForm*>(app.forms->find(FormId::Rec));
    QVERIFY(rec);
    QVERIFY(!change.isVisible());
    QVERIFY(rec->isVisible());
    QVERIFY(waitActiveWithFocus(rec, rec->List1));
    // The prompt label's spoken name must name the chosen reciter.
    QCOMPARE(nameOf(rec->Label1), ChangeForm::promptPrefix + Catalogue::displayNames()[reciter]);

    // Rec: arrows choose the surah; Enter plays it.
    for (int i = 0; i < surah; ++i)
        QVERIFY(press(Qt::Key_Down));
    QCOMPARE(rec->List1->currentRow(), surah);
    FakeEngine& player = fakeOf(*rec->RecPlayer);
    // Nothing may reach the surah player before the play key.
    QVERIFY(player.calls.isEmpty());
    // A keypad Enter is sent as Key_Enter with KeypadModifier, as a real keypad sends it.
    const Qt::KeyboardModifiers modifiers = playKey == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QVERIFY(press(Qt::Key(playKey), modifiers));
    // Expected address: the chosen reciter's folder, then the surah at that row. For example, row
    // 3 of reciter 2's folder.
    const QString address = Catalogue::surahAddress(Catalogue::folderAddress(reciter, app.context.hosts), surah);
    QCOMPARE(player.calls, (QStringList{QStringLiteral("stop"), QStringLiteral("URL=") + address}));
    QCOMPARE(rec->Command4->text(), RecForm::stopCaption);
    QCOMPARE(nameOf(rec->Command4), RecForm::stopCaption);
    // The ifstoped timer runs while a surah plays. The end of the file is found on its tick.
    QVERIFY(rec->ifstoped->isActive());
    // The keyboard is still in the window, and the Stop button reachable.
    QVERIFY(focused() && focused()->window() == rec);
    // Tab must still reach the toggle, which is now the stop button.
    QVERIFY(tabTo(rec->Command4));

    // The end of the file: the watch's next tick brings Rec back to Idle.
    player.state = endState;
    QTRY_COMPARE_WITH_TIMEOUT(rec->Command4->text(), RecForm::playCaption, 5000);
    // Back to idle: the list is usable again, download is hidden, the watch has stopped, the name
    // matches the caption, and no failure was recorded.
    QVERIFY(rec->List1->isEnabled());
    QVERIFY(rec->Command5->isHidden());
    QVERIFY(!rec->ifstoped->isActive());
    QCOMPARE(nameOf(rec->Command4), RecForm::playCaption);
    QVERIFY(app.failures.isEmpty());
}

void AccessibilityTest::enterOnTheSurahList_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("caption");
    // Every row plays row 6 of reciter 0's folder, the row and folder enterOnTheSurahList sets up.
    const QString address = Catalogue::surahAddress(Catalogue::folderAddress(0, testHosts()), 6);
    const QStringList played = {QStringLiteral("stop"), QStringLiteral("URL=") + address};
    QTest::newRow("Return") << "Return" << played << RecForm::stopCaption;
    QTest::newRow("keypad Enter") << "keypad Enter" << played << RecForm::stopCaption;
    // A click followed by a double click must start the surah once, not twice.
    QTest::newRow("mouse double click runs once") << "double click" << played << RecForm::stopCaption;
    // The next three rows expect no player calls: an auto-repeated key, Ctrl+Return, and Return
    // while already playing.
    QTest::newRow("a held key's repeat") << "repeat" << QStringList() << RecForm::playCaption;
    QTest::newRow("Ctrl+Return") << "Ctrl+Return" << QStringList() << RecForm::playCaption;
    QTest::newRow("Return while playing") << "Return while playing" << QStringList() << RecForm::stopCaption;
}

void AccessibilityTest::enterOnTheSurahList()
{
    QFETCH(QString, input);
    QFETCH(QStringList, calls);
    QFETCH(QString, caption);
    TestApp app;
    RecForm& rec = app.forms->Rec();
    // Label2 is given reciter 0's folder, the same folder the expected address in the data is
    // built from.
    rec.Label2->setText(Catalogue::folderAddress(0, app.context.hosts));
    app.forms->show(rec);
    QVERIFY(waitActiveWithFocus(&rec, rec.List1));
    rec.List1->setCurrentRow(6);
    FakeEngine& player = fakeOf(*rec.RecPlayer);
    if (input == QLatin1String("Return")) {
        QTest::keyClick(rec.List1, Qt::Key_Return);
    } else if (input == QLatin1String("keypad Enter")) {
        QTest::keyClick(rec.List1, Qt::Key_Enter, Qt::KeypadModifier);
    } else if (input == QLatin1String("double click")) {
        QWidget* viewport = rec.List1->viewport();
        const QPoint at = rec.List1->visualItemRect(rec.List1->item(6)).center();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    } else if (input == QLatin1String("repeat")) {
        // The final true marks the press as an auto-repeat, as a held key sends it.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QApplication::sendEvent(rec.List1, &repeat);
    } else if (input == QLatin1String("Ctrl+Return")) {
        QTest::keyClick(rec.List1, Qt::Key_Return, Qt::ControlModifier);
    } else {
        // Playing is started with the toggle and its calls are cleared, so only what the Return
        // key itself causes is compared.
        rec.Command4->click();
        player.calls.clear();
        // While a surah plays the list is disabled, and the Return sent to it must change nothing.
        QVERIFY(!rec.List1->isEnabled());
        QTest::keyClick(rec.List1, Qt::Key_Return);
    }
    QCOMPARE(player.calls, calls);
    QCOMPARE(rec.Command4->text(), caption);
}

void AccessibilityTest::enterOnTheReciterList_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("key");
    // Rows are counted from 0, so "row 4" is index 3.
    QTest::newRow("row 1, Return") << 0 << int(Qt::Key_Return);
    QTest::newRow("row 4, Return") << 3 << int(Qt::Key_Return);
    QTest::newRow("row 9, keypad Enter") << 8 << int(Qt::Key_Enter);
}

void AccessibilityTest::enterOnTheReciterList()
{
    QFETCH(int, row);
    QFETCH(int, key);
    TestApp app;
    ChangeForm& change = app.forms->change();
    app.forms->show(change);
    QVERIFY(waitActiveWithFocus(&change, change.List1));
    change.List1->setCurrentRow(row);
    // Enter on the reciter list acts as a double click would. Key_Enter again carries
    // KeypadModifier.
    QTest::keyClick(change.List1, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    // As a double click: the prompt and folder in Rec, Rec on screen.
    RecForm* rec = static_cast<RecForm*>(app.forms->find(FormId::Rec));
    QVERIFY(rec);
    // Rec receives the prompt for the chosen reciter and that reciter's folder address in Label2.
    QCOMPARE(rec->Label1->text(), ChangeForm::promptPrefix + Catalogue::displayNames()[row]);
    QCOMPARE(rec->Label2->text(), Catalogue::folderAddress(row, app.context.hosts));
    QVERIFY(!change.isVisible());
    QVERIFY(rec->isVisible());
    // Nothing plays until a surah is chosen.
    QVERIFY(fakeOf(*rec->RecPlayer).calls.isEmpty());
}

QTEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
