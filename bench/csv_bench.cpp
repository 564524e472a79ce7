// CSV import speed: 100,000 rows read, decoded, split and handed to 100,000
// items as their CSV values. The floor, measured in the same run on the same
// file, is reading the file and splitting it into lines; the ratio against
// it is the figure to watch (the goal is an import under 2 s).
// Run build/bench/bench_csv.

#include "core/BatchList.h"
#include "core/CsvReader.h"
#include "core/RenInfo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int RowCount = 100000;
constexpr int Rounds = 5;

double BestMs(const std::function<void()> &Step)
{
    double Best = 1e18;
    for (int R = 0; R < Rounds; ++R) {
        QElapsedTimer T;
        T.start();
        Step();
        Best = std::min(Best, T.nsecsElapsed() / 1e6);
    }
    return Best;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication App(argc, argv);
    QTemporaryDir Dir;
    if (!Dir.isValid())
        return 1;
    const QString Path = Dir.filePath("rows.csv");
    {
        QByteArray Data;
        Data.reserve(RowCount * 96);
        Data += "old;new;note;date\r\n";
        for (int I = 0; I < RowCount; ++I)
            Data += QStringLiteral("/home/user/photos/folder%1/IMG_%2.jpg;Holiday %2.jpg;\"a; quoted \"\"note\"\"\";"
                                   "2024-05-%3\r\n")
                        .arg(I / 500)
                        .arg(I, 6, 10, QChar(u'0'))
                        .arg(I % 28 + 1)
                        .toUtf8();
        QFile F(Path);
        if (!F.open(QIODevice::WriteOnly) || F.write(Data) != Data.size())
            return 1;
    }

    TBatchList List;
    for (int I = 0; I < RowCount; ++I)
        List.Add(new TRenInfo(QStringLiteral("/tmp/nimbrel-bench/f%1.jpg").arg(I), true));

    qsizetype Lines = 0;
    const double Floor = BestMs([&] {
        QFile F(Path);
        if (!F.open(QIODevice::ReadOnly))
            return;
        Lines = QString::fromUtf8(F.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).size();
    });

    qsizetype Rows = 0;
    int Assigned = 0;
    const double Import = BestMs([&] {
        TCsvOptions O;
        const TCsvResult R = ReadCsvFile(Path, O);
        Rows = R.Rows.size();
        Assigned = AssignCsvValues(R.Rows.mid(1), List);
    });

    std::printf("CSV import of %d rows (best of %d)\n", RowCount, Rounds);
    std::printf("  floor (read + split into lines, %lld lines): %8.1f ms\n", static_cast<long long>(Lines), Floor);
    std::printf("  import (read, decode, parse, assign, %lld rows, %d items): %8.1f ms\n", static_cast<long long>(Rows),
        Assigned, Import);
    std::printf("  ratio import / floor: %.2f\n", Import / Floor);
    std::printf("  goal: import under 2000 ms: %s\n", Import < 2000 ? "met" : "NOT met");
    return Import < 2000 ? 0 : 2;
}
