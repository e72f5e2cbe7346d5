// Prints the program's catalogue, one tab-separated row a line in UTF-8, for
// scripts/local-servers, which makes its local archive and stations from it:
//
//     reciter  <list position 1-9>  <folder address>  <display name>
//     surah    <list position 1-114>  <file name>  <name>
//     station  <number 1-4>  <address>  <caption>
//
// Every address is built by the program's own rules with the host written
// as HOST, so that what the servers serve cannot drift from what the
// program asks for. A caption's line break is left out.
#include <QString>
#include <cstdio>

#include "catalogue/Catalogue.h"
#include "catalogue/Stations.h"

namespace {

const QString kHost = QStringLiteral("HOST");

void printRow(std::initializer_list<QString> fields)
{
    QString line;
    for (const QString& field : fields) {
        if (!line.isEmpty())
            line += u'\t';
        line += field;
    }
    line += u'\n';
    std::fputs(line.toUtf8().constData(), stdout);
}

}  // namespace

int main()
{
    const Hosts hosts{kHost, kHost, kHost, kHost, kHost, kHost};
    for (int position = 0; position < Catalogue::reciterCount; ++position)
        printRow({QStringLiteral("reciter"), QString::number(position + 1),
                  Catalogue::folderAddress(position, hosts),
                  Catalogue::reciters.at(std::size_t(position)).displayName.toString()});
    for (int position = 0; position < Catalogue::surahCount; ++position)
        printRow({QStringLiteral("surah"), QString::number(position + 1), Catalogue::surahFileName(position),
                  Catalogue::surahNames.at(std::size_t(position)).toString()});
    for (int number = 1; number <= Stations::count; ++number) {
        const Station station = Stations::station(number, hosts);
        printRow({QStringLiteral("station"), QString::number(number), station.address,
                  station.caption.simplified()});
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
