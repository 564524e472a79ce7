// The cost of adding plain files to a list the way the window adds them: the
// per-path checks, the item, the list's groups and the analysis. Measured
// against a floor taken in the same run, one fstatat per file over the same
// names, and the heap the items hold.
//
//   bench_items                 100,000 and 1,000,000 files, 3 runs each
//   bench_items 100000 5        100,000 files, 5 runs
//
// The files are made (empty) in a fresh folder on /dev/shm and removed after.

#include "core/BatchList.h"
#include "core/ItemAnalysis.h"
#include "core/RenInfo.h"
#include "core/StuffSearch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point Since)
{
    return std::chrono::duration<double>(TClock::now() - Since).count();
}

struct TTree
{
    std::string Folder;
    std::vector<std::string> Names;
    QStringList Paths;
    int Fd = -1;
};

bool MakeTree(int Count, TTree &Tree)
{
    char Template[] = "/dev/shm/nimbrel-items-bench-XXXXXX";
    if (!::mkdtemp(Template))
        return false;
    Tree.Folder = Template;
    Tree.Fd = ::open(Template, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Tree.Fd < 0)
        return false;
    Tree.Names.reserve(size_t(Count));
    Tree.Paths.reserve(Count);
    const QString Base = QString::fromStdString(Tree.Folder) + u'/';
    char Name[64];
    for (int i = 0; i < Count; ++i) {
        std::snprintf(Name, sizeof Name, "Holiday note %07d.dat", i);
        const int Fd = ::openat(Tree.Fd, Name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (Fd < 0)
            return false;
        ::close(Fd);
        Tree.Names.emplace_back(Name);
        Tree.Paths.append(Base + QString::fromLatin1(Name));
    }
    return true;
}

void RemoveTree(TTree &Tree)
{
    for (const std::string &Name : Tree.Names)
        ::unlinkat(Tree.Fd, Name.c_str(), 0);
    if (Tree.Fd >= 0)
        ::close(Tree.Fd);
    ::rmdir(Tree.Folder.c_str());
}

// The floor: what any tool that looks at each file pays at least. By name
// in the open folder (the strict floor), or by full path, as a list of
// paths is looked at.
double FloorSeconds(const TTree &Tree, bool FullPaths)
{
    std::vector<std::string> Full;
    if (FullPaths)
        for (const std::string &Name : Tree.Names)
            Full.push_back(Tree.Folder + '/' + Name);
    const auto Start = TClock::now();
    struct stat St;
    long long Bytes = 0;
    for (size_t i = 0; i < Tree.Names.size(); ++i) {
        const int Rc = FullPaths ? ::fstatat(AT_FDCWD, Full[i].c_str(), &St, 0)
                                 : ::fstatat(Tree.Fd, Tree.Names[i].c_str(), &St, 0);
        if (Rc == 0)
            Bytes += St.st_size;
    }
    const double Elapsed = Seconds(Start);
    if (Bytes != 0)
        std::fprintf(stderr, "unexpected size\n");
    return Elapsed;
}

// Mirrors the item part of TQorvMain::AddFiles (file mode), then its AnalyzeItems.
int AddLikeTheWindow(TBatchList &List, const QStringList &Paths)
{
    int NotFound = 0;
    QList<TRenInfo *> Added;
    for (const QString &Path : Paths) {
        if (Path.isEmpty() || IsShortcutFile(Path))
            continue;
        const QString Full = QDir::cleanPath(Path.startsWith(u'/') ? Path : QFileInfo(Path).absoluteFilePath());
        if (!IsUtf8SafePath(Full))
            continue;
        auto *Item = new TRenInfo(Full, true);
        if (!ReadAddedFileFacts(*Item)) {
            delete Item;
            ++NotFound;
            continue;
        }
        try {
            List.Add(Item);
            Added.append(Item);
        } catch (const EAlreadyInListException &) {
            delete Item;
        }
    }
    for (int i = List.IndexOf(Added.first()); i < List.Count(); ++i)
        Analyze(*List.GetItem(i));
    return NotFound;
}

struct TRun
{
    double Floor = 0, FullFloor = 0, Add = 0, Bytes = 0;
};

TRun RunOnce(const TTree &Tree)
{
    TRun Run;
    Run.Floor = FloorSeconds(Tree, false);
    Run.FullFloor = FloorSeconds(Tree, true);
    ClearItemCounters();
    ::malloc_trim(0);
    const size_t Before = ::mallinfo2().uordblks;
    // The window gets the paths from the folder scan and drops the list after
    // the add: the items keep only what they share of it.
    QStringList Paths;
    Paths.reserve(Tree.Paths.size());
    for (const QString &Path : Tree.Paths)
        Paths.append(QString(Path.constData(), Path.size()));
    auto List = std::make_unique<TBatchList>();
    const auto Start = TClock::now();
    const int NotFound = AddLikeTheWindow(*List, Paths);
    Run.Add = Seconds(Start);
    Paths = QStringList();
    Run.Bytes = double(::mallinfo2().uordblks - Before) / double(Tree.Paths.size());
    if (NotFound != 0 || List->Count() != Tree.Paths.size())
        std::fprintf(stderr, "not every file was added (%d not found)\n", NotFound);
    List.reset();
    ClearItemCounters();
    return Run;
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication App(argc, argv);
    std::vector<int> Counts;
    int Runs = 3;
    if (argc > 1) {
        Counts.push_back(std::atoi(argv[1]));
        if (argc > 2)
            Runs = std::max(1, std::atoi(argv[2]));
    } else {
        Counts = {100000, 1000000};
    }

    std::printf("item object: %zu bytes\n", sizeof(TRenInfo));
    // ratio: floor time over add time (1 = as fast as the floor); ratio_full: the same by full paths.
    std::printf("%-9s %4s %9s %9s %9s %7s %10s %10s\n", "files", "runs", "floor_us", "full_us", "add_us", "ratio",
        "ratio_full", "bytes/item");
    for (const int Count : Counts) {
        TTree Tree;
        if (Count < 1 || !MakeTree(Count, Tree)) {
            std::fprintf(stderr, "cannot make %d files on /dev/shm\n", Count);
            RemoveTree(Tree);
            return 1;
        }
        const int N = Count >= 1000000 ? 1 : Runs;
        std::vector<double> Floors, FullFloors, Adds, Ratios, FullRatios, Bytes;
        for (int r = 0; r < N; ++r) {
            const TRun Run = RunOnce(Tree);
            Floors.push_back(Run.Floor * 1e6 / Count);
            FullFloors.push_back(Run.FullFloor * 1e6 / Count);
            Adds.push_back(Run.Add * 1e6 / Count);
            Ratios.push_back(Run.Floor / Run.Add);
            FullRatios.push_back(Run.FullFloor / Run.Add);
            Bytes.push_back(Run.Bytes);
            std::printf(
                "  run %d: floor %.3f us, by full path %.3f us, add %.3f us, ratio %.3f (%.3f), %.0f bytes/item\n",
                r + 1, Floors.back(), FullFloors.back(), Adds.back(), Ratios.back(), FullRatios.back(), Bytes.back());
        }
        // Medians of the runs.
        std::printf("%-9d %4d %9.3f %9.3f %9.3f %7.3f %10.3f %10.0f\n", Count, N, Median(Floors), Median(FullFloors),
            Median(Adds), Median(Ratios), Median(FullRatios), Median(Bytes));
        std::fflush(stdout);
        RemoveTree(Tree);
    }
    return 0;
}
