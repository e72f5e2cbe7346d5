// The recitation catalogue: reciter folders, the lookup, the address rule and
// the 114 surah names.
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include "catalogue/Catalogue.h"
#include "fixtures/TestContext.h"

namespace {

// The surah table as it was handed to us, row for row: number, name, number,
// name... The catalogue's list is checked against this text.
const char16_t* const surahTable = uR"(
| 1 | "الفاتحة" | 2 | "البقرة" | 3 | "آل عمران" | 4 | "النساء" | 5 | "المائدة" | 6 | "الأنعام" |
| 7 | "الأعراف" | 8 | "الأنفال" | 9 | "التوبة" | 10 | "يونس" | 11 | "هود" | 12 | "يوسف" |
| 13 | "الرعد" | 14 | "إبراهيم" | 15 | "الحجر" | 16 | "النحل" | 17 | "الإسراء" | 18 | "الكهف" |
| 19 | "مريم" | 20 | "طه" | 21 | "الأنبياء" | 22 | "الحج" | 23 | "المؤمنون" | 24 | "النور" |
| 25 | "الفرقان" | 26 | "الشعراء" | 27 | "النمل" | 28 | "القصص" | 29 | "العنكبوت" | 30 | "الروم" |
| 31 | "لقمان" | 32 | "السجدة" | 33 | "الأحزاب" | 34 | "سبأ" | 35 | "فاطر" | 36 | "يس" |
| 37 | "الصافات" | 38 | "ص" | 39 | "الزمر" | 40 | "غافر" | 41 | "فصلت" | 42 | "الشورى" |
| 43 | "الزخرف" | 44 | "الدخان" | 45 | "الجاثية" | 46 | "الأحقاف" | 47 | "محمد" | 48 | "الفتح" |
| 49 | "الحجرات" | 50 | "ق" | 51 | "الذاريات" | 52 | "الطور" | 53 | "النجم" | 54 | "القمر" |
| 55 | "الرحمن" | 56 | "الواقعة" | 57 | "الحديد" | 58 | "المجادلة" | 59 | "الحشر" | 60 | "الممتحنة" |
| 61 | "الصف" | 62 | "الجمعة" | 63 | "المنافقون" | 64 | "التغابن" | 65 | "الطلاق" | 66 | "التحريم" |
| 67 | "الملك" | 68 | "القلم" | 69 | "الحاقة" | 70 | "المعارج" | 71 | "نوح" | 72 | "الجن" |
| 73 | "المزمل" | 74 | "المدثر" | 75 | "القيامة" | 76 | "الإنسان" | 77 | "المرسلات" | 78 | "النبأ" |
| 79 | "النازعات" | 80 | "عبس" | 81 | "التكوير" | 82 | "الانفطار" | 83 | "المطففين" | 84 | "الانشقاق" |
| 85 | "البروج" | 86 | "الطارق" | 87 | "الأعلى" | 88 | "الغاشية" | 89 | "الفجر" | 90 | "البلد" |
| 91 | "الشمس" | 92 | "الليل" | 93 | "الضحى" | 94 | "الشرح" | 95 | "التين" | 96 | "العلق" |
| 97 | "القدر" | 98 | "البينة" | 99 | "الزلزلة" | 100 | "العاديات" | 101 | "القارعة" | 102 | "التكاثر" |
| 103 | "العصر" | 104 | "الهمزة" | 105 | "الفيل" | 106 | "قريش" | 107 | "الماعون" | 108 | "الكوثر" |
| 109 | "الكافرون" | 110 | "النصر" | 111 | "المسد" | 112 | "الإخلاص" | 113 | "الفلق" | 114 | "الناس" |
)";

// Builds the expected surah names from the raw table. Each non-empty line is split on '|' with
// empty cells dropped, so the leading and trailing bars vanish and the cells run number, quoted
// name, number, quoted name. The numbers become keys in a QMap, so values() returns the names in
// ascending surah order whatever order the text lists them in.
QStringList namesFromTable()
{
    QMap<int, QString> byNumber;
    // The raw string begins and ends with a newline; SkipEmptyParts discards those empty lines
    // instead of yielding cells from them.
    const QStringList lines = QString::fromUtf16(surahTable).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        QStringList cells = line.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        for (QString& cell : cells)
            cell = cell.trimmed();
        // Cells are taken in pairs; the i + 1 bound means a lone trailing cell with no name after
        // it is ignored.
        for (qsizetype i = 0; i + 1 < cells.size(); i += 2) {
            QString name = cells[i + 1];
            // Strips one character from each end. For example, the quoted one-letter name at 38 is
            // three characters, so mid(1, 1) keeps just the letter.
            name = name.mid(1, name.size() - 2);  // drop the quotation marks
            byNumber.insert(cells[i].toInt(), name);
        }
    }
    // A number listed twice keeps only its last name and shrinks the map, so the 114-entry check
    // in surahNames catches both repeated and missing numbers.
    return byNumber.values();
}

// The archive root that addresses built with testHosts() are expected to start with. Every folder
// below is this root, a folder number and a '/'.
const QString archive = QStringLiteral("http://archive.test:8080/quran3/");

}  // namespace

// QtTest runs each slot in order, once for each row its _data companion adds.
class CatalogueTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addressRule_data();
    void addressRule();
    void fileNamesArePlainDigits();
    void folderAddresses_data();
    void folderAddresses();
    void lookup_data();
    void lookup();
    void displayNames();
    void surahNames();
    void addressReadBack_data();
    void addressReadBack();
    void everyAddressReadsBack();
};

// position is the zero-based index into the surah list, with -1 for no selection. The file name is
// position + 1 padded to three digits. For example, position 8 and reciter 1 give "009.mp3" in
// folder 45, so the address is archive + "45/009.mp3". Position -1 still gives "000.mp3".
void CatalogueTest::addressRule_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("reciter");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("address");
    QTest::newRow("no selection, row 1") << -1 << 0 << "000.mp3" << archive + "21/000.mp3";
    QTest::newRow("surah 1, row 1") << 0 << 0 << "001.mp3" << archive + "21/001.mp3";
    QTest::newRow("surah 9, row 2") << 8 << 1 << "009.mp3" << archive + "45/009.mp3";
    QTest::newRow("surah 10, row 3") << 9 << 2 << "010.mp3" << archive + "57/010.mp3";
    QTest::newRow("surah 99, row 4") << 98 << 3 << "099.mp3" << archive + "99/099.mp3";
    QTest::newRow("surah 100, row 5") << 99 << 4 << "100.mp3" << archive + "147/100.mp3";
    QTest::newRow("surah 114, row 9") << 113 << 8 << "114.mp3" << archive + "82/114.mp3";
}

// Checks the file name alone, then that surahAddress puts that name after the reciter's folder
// address.
void CatalogueTest::addressRule()
{
    QFETCH(int, position);
    QFETCH(int, reciter);
    QFETCH(QString, fileName);
    QFETCH(QString, address);
    QCOMPARE(Catalogue::surahFileName(position), fileName);
    QCOMPARE(Catalogue::surahAddress(Catalogue::folderAddress(reciter, testHosts()), position), address);
}

void CatalogueTest::fileNamesArePlainDigits()
{
    // Runs from -1, the no-selection case, to the last surah. For example, position 99 gives
    // "%03d" of 100, which is "100.mp3", and 113 gives "114.mp3".
    for (int position = -1; position < Catalogue::surahCount; ++position)
        QCOMPARE(Catalogue::surahFileName(position),
                 QString::asprintf("%03d.mp3", position + 1));
    // The join adds nothing and removes nothing, whatever the folder holds.
    QCOMPARE(Catalogue::surahAddress(QStringLiteral("CHick URL"), 0), QStringLiteral("CHick URL001.mp3"));
    // With an empty folder only the bare file name remains, so surahAddress inserts no separator
    // of its own.
    QCOMPARE(Catalogue::surahAddress(QString(), 113), QStringLiteral("114.mp3"));
}

// Nine reciter rows, zero-based positions with one-based tags. Position 4 expects archive +
// "147/".
void CatalogueTest::folderAddresses_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("address");
    // The folder numbers follow no order, so every row is pinned to its own folder rather than to
    // a formula.
    const int folders[] = {21, 45, 57, 99, 147, 47, 133, 144, 82};
    for (int position = 0; position < 9; ++position)
        QTest::addRow("row %d", position + 1)
            << position << archive + QString::number(folders[position]) + QLatin1Char('/');
}

void CatalogueTest::folderAddresses()
{
    QFETCH(int, position);
    QFETCH(QString, address);
    QCOMPARE(Catalogue::folderAddress(position, testHosts()), address);
}

// Only a display name exactly as the catalogue gives it finds a folder. Rows that add a leading or
// trailing space, or insert U+0640 (tatweel) after the second character, must find nothing. So the
// lookup neither trims nor normalises.
void CatalogueTest::lookup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("expected");
    const int folders[] = {21, 45, 57, 99, 147, 47, 133, 144, 82};
    const QStringList names = Catalogue::displayNames();
    for (int position = 0; position < 9; ++position) {
        const QString folder = archive + QString::number(folders[position]) + QLatin1Char('/');
        const QString name = names[position];
        QTest::addRow("row %d", position + 1) << name << std::optional<QString>(folder);
        QTest::addRow("row %d, leading space", position + 1) << (QLatin1Char(' ') + name) << std::optional<QString>();
        QTest::addRow("row %d, trailing space", position + 1) << (name + QLatin1Char(' ')) << std::optional<QString>();
        // The tatweel leaves the name looking much the same on screen while making the string
        // different.
        QTest::addRow("row %d, tatweel added", position + 1)
            << (name.left(2) + QChar(0x0640) + name.mid(2)) << std::optional<QString>();
    }
    QTest::newRow("empty") << QString() << std::optional<QString>();
    QTest::newRow("another text") << QStringLiteral("Abdul Basit") << std::optional<QString>();
    QTest::newRow("a surah name") << Catalogue::surahList().first() << std::optional<QString>();
    // Neither a surah name nor the placeholder text is a reciter name, so neither finds a folder.
    QTest::newRow("the placeholder") << QStringLiteral("CHick URL") << std::optional<QString>();
}

// std::optional compares equal when both are empty or both hold equal strings, so the empty rows
// assert that no folder at all is returned.
void CatalogueTest::lookup()
{
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(Catalogue::folderLookup(text, testHosts()), expected);
}

// There must be exactly nine names, all distinct (the set would shrink on a duplicate). Each must
// be 1 to 25 characters, made only of characters in U+0621..U+064A.
void CatalogueTest::displayNames()
{
    const QStringList names = Catalogue::displayNames();
    QCOMPARE(names.size(), 9);
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 9);
    // The anchors and the single-space separator rule out leading, trailing and doubled spaces.
    const QRegularExpression arabicWords(QStringLiteral("^[\\x{0621}-\\x{064A}]+( [\\x{0621}-\\x{064A}]+)*$"));
    for (const QString& name : names) {
        QVERIFY2(!name.isEmpty() && name.size() <= 25, qPrintable(name));
        QVERIFY2(arabicWords.match(name).hasMatch(), qPrintable(name));
    }
}

// First checks that the parsed table itself has 114 names, then compares index by index so a
// failure names the surah number (i + 1).
void CatalogueTest::surahNames()
{
    const QStringList expected = namesFromTable();
    QCOMPARE(expected.size(), 114);
    const QStringList names = Catalogue::surahList();
    QCOMPARE(names.size(), 114);
    for (int i = 0; i < 114; ++i)
        QVERIFY2(names[i] == expected[i], qPrintable(QStringLiteral("surah %1").arg(i + 1)));
    // filter keeps the entries that contain a space; only the third surah (index 2) may have one.
    QCOMPARE(names.filter(QStringLiteral(" ")), QStringList{expected[2]});
}

// Only archive + a known folder + '/' + a three-digit number from 001 to 114 + ".mp3" reads back
// as a file. The rows reject 000, 115, an unpadded number, a query suffix, folder 22, another host
// and an empty string. A folder address reads back only with its trailing slash, and a file
// address never counts as a folder.
void CatalogueTest::addressReadBack_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("reciter");  // -1: not a file of the catalogue
    QTest::addColumn<int>("surah");
    QTest::addColumn<int>("folderOf");  // the reciter whose folder the address is, or -1
    QTest::newRow("first reciter, first surah") << archive + QStringLiteral("21/001.mp3") << 0 << 0 << -1;
    QTest::newRow("last reciter, last surah") << archive + QStringLiteral("82/114.mp3") << 8 << 113 << -1;
    // Folder 147 is reciter position 4; "036.mp3" is surah position 35 because the file number is
    // position + 1.
    QTest::newRow("two digits") << archive + QStringLiteral("147/036.mp3") << 4 << 35 << -1;
    QTest::newRow("no selection's file") << archive + QStringLiteral("21/000.mp3") << -1 << -1 << -1;
    QTest::newRow("past the last surah") << archive + QStringLiteral("21/115.mp3") << -1 << -1 << -1;
    QTest::newRow("unpadded number") << archive + QStringLiteral("21/1.mp3") << -1 << -1 << -1;
    QTest::newRow("something after the file") << archive + QStringLiteral("21/001.mp3?x=1") << -1 << -1 << -1;
    QTest::newRow("folder of no reciter") << archive + QStringLiteral("22/001.mp3") << -1 << -1 << -1;
    QTest::newRow("another host") << QStringLiteral("http://elsewhere.test/quran3/21/001.mp3") << -1 << -1 << -1;
    QTest::newRow("a folder") << archive + QStringLiteral("45/") << -1 << -1 << 1;
    QTest::newRow("a folder without its slash") << archive + QStringLiteral("45") << -1 << -1 << -1;
    QTest::newRow("empty") << QString() << -1 << -1 << -1;
}

// has_value must agree with reciter >= 0. value_or(-1) folds "no folder" into -1 to compare
// against folderOf.
void CatalogueTest::addressReadBack()
{
    QFETCH(QString, address);
    QFETCH(int, reciter);
    QFETCH(int, surah);
    QFETCH(int, folderOf);
    const std::optional<Catalogue::SurahFile> file = Catalogue::surahFileOf(address, testHosts());
    QCOMPARE(file.has_value(), reciter >= 0);
    if (file) {
        QCOMPARE(file->reciterPosition, reciter);
        QCOMPARE(file->surahPosition, surah);
    }
    QCOMPARE(Catalogue::reciterOfFolder(address, testHosts()).value_or(-1), folderOf);
}

// Every address the rule writes reads back as its own reciter and surah.
void CatalogueTest::everyAddressReadsBack()
{
    // Round trip: for every reciter, the folder must read back as that reciter. Every surah
    // address built on that folder must read back as the same reciter and surah.
    for (int reciter = 0; reciter < Catalogue::reciterCount; ++reciter) {
        const QString folder = Catalogue::folderAddress(reciter, testHosts());
        QCOMPARE(Catalogue::reciterOfFolder(folder, testHosts()).value_or(-1), reciter);
        for (int surah = 0; surah < Catalogue::surahCount; ++surah) {
            const auto file = Catalogue::surahFileOf(Catalogue::surahAddress(folder, surah), testHosts());
            // QVERIFY returns from the slot on failure, so the dereferences below never meet an
            // empty optional.
            QVERIFY(file);
            QCOMPARE(file->reciterPosition, reciter);
            QCOMPARE(file->surahPosition, surah);
        }
    }
}

// No widgets are involved, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(CatalogueTest)
#include "test_catalogue.moc"
