// The change window, the reciter chooser: layout, the prompt and folder
// address it hands to Rec, and how Rec is created by the first confirm.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "catalogue/Catalogue.h"
#include "fixtures/TestContext.h"
#include "frame/Forms.h"
#include "windows/ChangeForm.h"
#include "windows/RecForm.h"

namespace {

// The window's texts, letter for letter.
const QString folderPlaceholder = QStringLiteral("CHick URL");
// The window's title and texts are compared letter for letter; any change to a letter fails
// atCreation.
const QString chooserTitle = QStringLiteral("تغيير الشيخ");
const QString chooserHeading = QStringLiteral("أختار الشيخ المطلوب من أسفل");
const QString okCaption = QStringLiteral("موافق");
// confirm() expects the prompt to be this prefix plus the name and exactly 28 characters longer
// than the name, which holds only while this prefix is 28 characters long.
const QString promptPrefix = QStringLiteral("من فضلك اختار السورة للـشيخ ");

// The same archive root and per-row folder numbers the catalogue test uses, in reciter row order.
const QString archive = QStringLiteral("http://archive.test:8080/quran3/");
const int folders[] = {21, 45, 57, 99, 147, 47, 133, 144, 82};

// For example, folderOfRow(6) is archive + "133/". Valid positions are 0 to 8.
QString folderOfRow(int position)
{
    return archive + QString::number(folders[position]) + QLatin1Char('/');
}

// change as the recordings button leaves it: created and shown.
struct ChooserUnderTest {
    // app is declared before change, and members are initialised in declaration order. So the
    // forms exist before change binds to the chooser they own.
    TestApp app;
    ChangeForm& change;

    ChooserUnderTest() : change(app.forms->change()) { app.forms->show(change); }

    // Sends the events to the viewport, where QListWidget takes mouse input, at the centre of the
    // row's rectangle. So the clicks land on that row.
    void doubleClickRow(int row)
    {
        QWidget* viewport = change.List1->viewport();
        const QPoint at = change.List1->visualItemRect(change.List1->item(row)).center();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    }
};

}  // namespace

class ChangeWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void atCreation();
    void layout_data();
    void layout();
    void tabOrderAndFocus();
    void confirm_data();
    void confirm();
    void firstConfirmCreatesRec();
    void laterConfirmsKeepTheSurah();
    void doubleClickIsSelectAndOk_data();
    void doubleClickIsSelectAndOk();
    void pressedFromCodeWhileDisabledAndHidden();
    void unknownTextLeavesTheFolder_data();
    void unknownTextLeavesTheFolder();
    void backFromRecKeepsTheRow();
};

// Right after creation, and before it is shown, the chooser has a fixed size, a borderless frame
// and nine rows in catalogue order. Row 0 is current and selected.
void ChangeWindowTest::atCreation()
{
    TestApp app;
    ChangeForm& change = app.forms->change();
    QCOMPARE(change.windowTitle(), chooserTitle);
    QCOMPARE(change.size(), QSize(271, 184));
    QCOMPARE(change.frameKind(), Frame::Kind::Borderless);
    QCOMPARE(change.palette().color(QPalette::Window), QColor(0x00, 0x00, 0x40));
    QCOMPARE(change.List1->count(), 9);
    QCOMPARE(change.List1->currentRow(), 0);
    QVERIFY(change.List1->item(0)->isSelected());
    for (int i = 0; i < 9; ++i)
        QCOMPARE(change.List1->item(i)->text(), Catalogue::displayNames()[i]);
    QCOMPARE(change.List1->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!change.List1->isSortingEnabled());
    QCOMPARE(change.Label1->text(), chooserHeading);
    QCOMPARE(change.Command1->text(), okCaption);
    // The OK button is neither default nor auto-default.
    QVERIFY(!change.Command1->isDefault() && !change.Command1->autoDefault());
    QCOMPARE(change.Label1->palette().color(QPalette::WindowText), QColor(Qt::white));
    QVERIFY(!change.Label1->autoFillBackground());
    // Rec is not referred to until a reciter is confirmed.
    QCOMPARE(app.forms->find(FormId::Rec), nullptr);
}

// Geometry is given in twips; layout() divides each value by 15 with integer division. For
// example, List1 expects QRect(104, 48, 145, 121). Only Label1 is left-to-right.
void ChangeWindowTest::layout_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("Label1") << "Label1" << QRect(840, 240, 2175, 255) << Qt::LeftToRight;
    QTest::newRow("List1") << "List1" << QRect(1560, 720, 2175, 1815) << Qt::RightToLeft;
    QTest::newRow("Command1") << "Command1" << QRect(120, 2160, 1095, 375) << Qt::RightToLeft;
}

void ChangeWindowTest::layout()
{
    QFETCH(QString, control);
    QFETCH(QRect, twips);
    QFETCH(Qt::LayoutDirection, direction);
    TestApp app;
    ChangeForm& change = app.forms->change();
    // The row tag is looked up as the control's object name, so it must match it exactly.
    auto* widget = change.findChild<QWidget*>(control);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(),
             QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
    QCOMPARE(widget->layoutDirection(), direction);
    QVERIFY(!widget->isHidden());
    // No font of its own: the window layer's default.
    QVERIFY(!widget->testAttribute(Qt::WA_SetFont));
    QCOMPARE(widget->font(), change.font());
}

// Walks the whole focus chain from List1 back to List1, keeping only List1 and Command1. Other
// widgets may sit in the chain, but List1 must come before Command1.
void ChangeWindowTest::tabOrderAndFocus()
{
    ChooserUnderTest t;
    QList<QWidget*> chain;
    QWidget* w = t.change.List1;
    do {
        if (w == t.change.List1 || w == t.change.Command1)
            chain << w;
        w = w->nextInFocusChain();
    } while (w != t.change.List1);
    QCOMPARE(chain, (QList<QWidget*>{t.change.List1, t.change.Command1}));
    QCOMPARE(t.change.Label1->focusPolicy(), Qt::NoFocus);
    // The focus widget is only meaningful once the window is active, hence the wait before the
    // check.
    QVERIFY(QTest::qWaitForWindowActive(&t.change));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t.change.List1));
}

void ChangeWindowTest::confirm_data()
{
    QTest::addColumn<int>("row");
    for (int row = 0; row < 9; ++row)
        QTest::addRow("row %d", row + 1) << row;
}

// For each row, OK creates Rec and writes the prompt and name into Label1 and the row's folder
// into Label2. The chooser is then hidden and Rec shown as the visible form. The player is left
// untouched, with the Play caption.
void ChangeWindowTest::confirm()
{
    QFETCH(int, row);
    ChooserUnderTest t;
    t.change.List1->setCurrentRow(row);
    t.change.Command1->click();
    RecForm* rec = static_cast<RecForm*>(t.app.forms->find(FormId::Rec));
    QVERIFY(rec);
    const QString name = t.change.List1->item(row)->text();
    QCOMPARE(rec->Label1->text(), promptPrefix + name);
    // One space between the prompt and the name (Rec's own prompt ends in two).
    QCOMPARE(rec->Label1->text().size(), 28 + name.size());
    QCOMPARE(rec->Label2->text(), folderOfRow(row));
    QVERIFY(!t.change.isVisible());
    QVERIFY(rec->isVisible());
    QCOMPARE(t.app.forms->visibleForm(), static_cast<Form*>(rec));
    // The chooser neither starts nor stops anything.
    QCOMPARE(fakeOf(*rec->RecPlayer).calls, QStringList());
    QCOMPARE(rec->Command4->text(), RecForm::playCaption);
}

// Rec is created by the first confirm. Its own load selects surah row 0 first, and the chooser's
// texts written afterwards are the ones that remain.
void ChangeWindowTest::firstConfirmCreatesRec()
{
    ChooserUnderTest t;
    QCOMPARE(t.app.forms->find(FormId::Rec), nullptr);
    t.change.Command1->click();
    auto* rec = static_cast<RecForm*>(t.app.forms->find(FormId::Rec));
    QVERIFY(rec);
    // Rec's Form_Load selected surah 1; the prompt written after it stands.
    QCOMPARE(rec->List1->currentRow(), 0);
    QCOMPARE(rec->Label1->text(), promptPrefix + Catalogue::displayNames()[0]);
    QCOMPARE(rec->Label2->text(), folderOfRow(0));
}

// Rec's surah row 57 survives a trip back to the chooser and a new reciter. Play then joins the
// new folder with that surah: folderOfRow(6) gives archive + "133/", and row 57 gives "058.mp3".
void ChangeWindowTest::laterConfirmsKeepTheSurah()
{
    ChooserUnderTest t;
    t.change.Command1->click();
    RecForm& rec = t.app.forms->Rec();
    rec.List1->setCurrentRow(57);
    rec.Command1->click();  // back to the chooser
    QVERIFY(t.change.isVisible());
    t.change.List1->setCurrentRow(6);
    t.change.Command1->click();
    QCOMPARE(rec.List1->currentRow(), 57);
    QCOMPARE(rec.Label1->text(), promptPrefix + Catalogue::displayNames()[6]);
    QCOMPARE(rec.Label2->text(), folderOfRow(6));
    // The new folder is used at the next Play.
    rec.Command4->click();
    QCOMPARE(rec.ReallyURL->text(), folderOfRow(6) + QStringLiteral("058.mp3"));
}

void ChangeWindowTest::doubleClickIsSelectAndOk_data()
{
    QTest::addColumn<int>("row");
    QTest::newRow("row 1") << 0;
    QTest::newRow("row 5") << 4;
    QTest::newRow("row 9") << 8;
}

// Two separate apps, one driven by mouse and one by selection plus OK, must end in the same state.
void ChangeWindowTest::doubleClickIsSelectAndOk()
{
    QFETCH(int, row);
    ChooserUnderTest byClicks;
    byClicks.doubleClickRow(row);
    ChooserUnderTest byOk;
    byOk.change.List1->setCurrentRow(row);
    byOk.change.Command1->click();
    for (ChooserUnderTest* t : {&byClicks, &byOk}) {
        RecForm* rec = static_cast<RecForm*>(t->app.forms->find(FormId::Rec));
        QVERIFY(rec);
        QCOMPARE(t->change.List1->currentRow(), row);
        QCOMPARE(rec->Label1->text(), promptPrefix + Catalogue::displayNames()[row]);
        QCOMPARE(rec->Label2->text(), folderOfRow(row));
        QVERIFY(rec->isVisible());
        QVERIFY(!t->change.isVisible());
    }
}

// Calls the double-click handler directly with OK disabled and hidden. The confirm still happens,
// so the handler does not go through the button's state. Row 3's folder is archive + "99/".
void ChangeWindowTest::pressedFromCodeWhileDisabledAndHidden()
{
    ChooserUnderTest t;
    t.change.List1->setCurrentRow(3);
    t.change.Command1->setEnabled(false);
    t.change.Command1->hide();
    t.app.forms->run([&] { t.change.List1_DblClick(); });
    QVERIFY(t.app.forms->find(FormId::Rec));
    QCOMPARE(t.app.forms->Rec().Label2->text(), folderOfRow(3));
}

void ChangeWindowTest::unknownTextLeavesTheFolder_data()
{
    QTest::addColumn<bool>("confirmedBefore");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("folder");
    QTest::newRow("first visit, trailing space") << false << " " << folderPlaceholder;
    QTest::newRow("first visit, tatweel") << false << QString(QChar(0x0640)) << folderPlaceholder;
    QTest::newRow("after row 2, trailing space") << true << " " << folderOfRow(1);
}

// A row text the catalogue does not know still goes into the prompt as it stands. Label2 keeps its
// earlier value: the placeholder on a first visit, or row 2's folder after an earlier confirm. No
// notice or failure is raised.
void ChangeWindowTest::unknownTextLeavesTheFolder()
{
    QFETCH(bool, confirmedBefore);
    QFETCH(QString, suffix);
    QFETCH(QString, folder);
    ChooserUnderTest t;
    if (confirmedBefore) {
        t.change.List1->setCurrentRow(1);
        t.change.Command1->click();
        // Back to the chooser, so the next confirm finds Rec already created with row 2's folder
        // in Label2.
        t.app.forms->Rec().Command1->click();
    }
    QListWidgetItem* item = t.change.List1->item(0);
    item->setText(item->text() + suffix);
    t.change.List1->setCurrentRow(0);
    t.change.Command1->click();
    RecForm& rec = t.app.forms->Rec();
    // The prompt is written all the same, with the text as it is.
    QCOMPARE(rec.Label1->text(), promptPrefix + Catalogue::displayNames()[0] + suffix);
    QCOMPARE(rec.Label2->text(), folder);
    QVERIFY(rec.isVisible());
    QVERIFY(t.app.notices.isEmpty() && t.app.failures.isEmpty());
}

// After going back from Rec, row 5 is still current, and a second confirm writes the same folder
// again.
void ChangeWindowTest::backFromRecKeepsTheRow()
{
    ChooserUnderTest t;
    t.change.List1->setCurrentRow(4);
    t.change.Command1->click();
    t.app.forms->Rec().Command1->click();
    QVERIFY(t.change.isVisible());
    QCOMPARE(t.change.List1->currentRow(), 4);  // Form_Load does not run again
    t.change.Command1->click();
    QCOMPARE(t.app.forms->Rec().Label2->text(), folderOfRow(4));
}

// The windows are widgets, so this needs a full QApplication rather than the GUI-less one.
QTEST_MAIN(ChangeWindowTest)
#include "test_change_window.moc"
