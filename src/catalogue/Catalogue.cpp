/*
 * Holds the reciter and surah tables and builds archive addresses from them: folderAddress writes
 * a reciter's folder from the archive host and its folder number, surahFileName pads the surah
 * number to three digits, and surahAddress joins the two. folderLookup, reciterOfFolder and
 * surahFileOf read the rule backwards by generating each candidate and comparing it exactly, so
 * writing and reading cannot disagree.
 */
#include "catalogue/Catalogue.h"

namespace Catalogue {

// The display names are written here once: the chooser's list, the lookup and
// the prompt all take them from this table.
const std::array<Reciter, reciterCount> reciters = {{
    {21, u"عبد الباسط عبد الصمد"},
    {45, u"محمد صديق المنشاوي"},
    {57, u"محمود خليل الحصري"},
    {99, u"مشاري راشد العفاسي"},
    {147, u"سعد الغامدي"},
    {47, u"ماهر المعيقلي"},
    {133, u"عبد الرحمن السديس"},
    {144, u"سعود الشريم"},
    {82, u"أحمد بن علي العجمي"},
}};

const std::array<QStringView, surahCount> surahNames = {
    u"الفاتحة", u"البقرة", u"آل عمران", u"النساء", u"المائدة", u"الأنعام",
    u"الأعراف", u"الأنفال", u"التوبة", u"يونس", u"هود", u"يوسف",
    u"الرعد", u"إبراهيم", u"الحجر", u"النحل", u"الإسراء", u"الكهف",
    u"مريم", u"طه", u"الأنبياء", u"الحج", u"المؤمنون", u"النور",
    u"الفرقان", u"الشعراء", u"النمل", u"القصص", u"العنكبوت", u"الروم",
    u"لقمان", u"السجدة", u"الأحزاب", u"سبأ", u"فاطر", u"يس",
    u"الصافات", u"ص", u"الزمر", u"غافر", u"فصلت", u"الشورى",
    u"الزخرف", u"الدخان", u"الجاثية", u"الأحقاف", u"محمد", u"الفتح",
    u"الحجرات", u"ق", u"الذاريات", u"الطور", u"النجم", u"القمر",
    u"الرحمن", u"الواقعة", u"الحديد", u"المجادلة", u"الحشر", u"الممتحنة",
    u"الصف", u"الجمعة", u"المنافقون", u"التغابن", u"الطلاق", u"التحريم",
    u"الملك", u"القلم", u"الحاقة", u"المعارج", u"نوح", u"الجن",
    u"المزمل", u"المدثر", u"القيامة", u"الإنسان", u"المرسلات", u"النبأ",
    u"النازعات", u"عبس", u"التكوير", u"الانفطار", u"المطففين", u"الانشقاق",
    u"البروج", u"الطارق", u"الأعلى", u"الغاشية", u"الفجر", u"البلد",
    u"الشمس", u"الليل", u"الضحى", u"الشرح", u"التين", u"العلق",
    u"القدر", u"البينة", u"الزلزلة", u"العاديات", u"القارعة", u"التكاثر",
    u"العصر", u"الهمزة", u"الفيل", u"قريش", u"الماعون", u"الكوثر",
    u"الكافرون", u"النصر", u"المسد", u"الإخلاص", u"الفلق", u"الناس",
};

// Copies each display name into an owned QString in table order, so row i of the chooser is
// reciter position i.
QStringList displayNames()
{
    QStringList names;
    for (const Reciter& reciter : reciters)
        names << reciter.displayName.toString();
    return names;
}

// The same copy for the surah names: row p is surah p + 1.
QStringList surahList()
{
    QStringList names;
    for (QStringView name : surahNames)
        names << name.toString();
    return names;
}

QString folderAddress(int position, const Hosts& hosts)
{
    return QStringLiteral("http://") + hosts.archive + QStringLiteral("/quran3/")
           + QString::number(reciters.at(std::size_t(position)).folderNumber) + QLatin1Char('/');
}

// Walks the table from position 0 and stops at the first equal name; an empty or differently
// spelled text gives nothing.
std::optional<QString> folderLookup(const QString& text, const Hosts& hosts)
{
    for (int position = 0; position < reciterCount; ++position)
        if (reciters[std::size_t(position)].displayName == text)  // QStringView ==: exact code units
            return folderAddress(position, hosts);
    return std::nullopt;
}

QString surahFileName(int position)
{
    Q_ASSERT(position >= -1 && position < surahCount);
    // The surah number is a double whose value is always whole; its text is
    // plain digits, never "7.0" or "1e+02".
    const double n = position + 1;
    const QString digits = QString::number(n, 'f', 0);
    QString fileName;
    // Three tests, each on its own; exactly one of them holds.
    if (n < 10)
        fileName = QStringLiteral("00") + digits + QStringLiteral(".mp3");
    // Examples: position 6 gives n = 7 and "007.mp3"; position 41 gives "042.mp3"; position 113
    // gives "114.mp3"; position -1 gives n = 0 and "000.mp3".
    if (n >= 10 && n < 100)
        fileName = QStringLiteral("0") + digits + QStringLiteral(".mp3");
    if (n >= 100)
        fileName = digits + QStringLiteral(".mp3");
    return fileName;
}

QString surahAddress(const QString& folderAddress, int position)
{
    return folderAddress + surahFileName(position);
}

// Rebuilds every folder address from the same hosts and compares whole strings, so a missing
// trailing slash or another host gives nothing.
std::optional<int> reciterOfFolder(const QString& folder, const Hosts& hosts)
{
    for (int position = 0; position < reciterCount; ++position)
        if (folderAddress(position, hosts) == folder)
            return position;
    return std::nullopt;
}

std::optional<SurahFile> surahFileOf(const QString& address, const Hosts& hosts)
{
    // Looks for the first reciter whose folder address starts the address; only that reciter's
    // files are then tried.
    for (int reciter = 0; reciter < reciterCount; ++reciter) {
        const QString folder = folderAddress(reciter, hosts);
        if (!address.startsWith(folder))
            continue;
        // Compared with what the rule writes, so that the two cannot disagree.
        const QStringView file = QStringView(address).mid(folder.size());
        // Positions run 0 to 113, so "000.mp3" from position -1 never matches.
        for (int surah = 0; surah < surahCount; ++surah)
            if (file == surahFileName(surah))
                return SurahFile{reciter, surah};
        // The first folder that matches as a prefix decides: an unknown file name there ends the
        // search without trying later reciters.
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace Catalogue
