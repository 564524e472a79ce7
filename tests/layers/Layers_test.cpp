// Every #include "folder/..." of the source tree points down the layers:
// platform <- metadata <- core <- engine <- ui/helpers <- ui/dialogs <- ui/main <- app.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Folder (relative to the source root) and its layer.
const std::vector<std::pair<std::string, int>> Layers = {
    {"platform", 0}, {"metadata", 1}, {"core", 2},    {"engine", 3},
    {"ui/helpers", 4}, {"ui/dialogs", 5}, {"ui/main", 6}, {"app", 7},
};

// The layer of a path relative to the source root; -1 when it is in none.
int LayerOf(const std::string &Rel)
{
    int Best = -1;
    size_t BestLen = 0;
    // The slash belongs to the comparison, so core/A.cpp matches core while a path in a folder
    // called corelib would not. The longest match wins, which matters once one listed folder lies
    // inside another; with the present table at most one entry fits a path.
    for (const auto &[Folder, Layer] : Layers)
        if (Rel.compare(0, Folder.size() + 1, Folder + "/") == 0 && Folder.size() > BestLen) {
            Best = Layer;
            BestLen = Folder.size();
        }
    return Best;
}

// "file:line: includes X (layer a) from layer b" for every include of a file
// that points up.
std::vector<std::string> UpwardIncludes(const fs::path &Root, const fs::path &File)
{
    // The backslash near the end keeps the bracket and the quote apart; side by side they would
    // end the raw string early. Includes in angle brackets do not match and are passed over.
    static const std::regex Include(R"(^\s*#\s*include\s*"([^"]+)\")");
    const std::string Rel = fs::relative(File, Root).generic_string();
    const int Own = LayerOf(Rel);
    std::vector<std::string> Faults;
    std::ifstream In(File);
    std::string Line;
    for (int N = 1; std::getline(In, Line); ++N) {
        std::smatch M;
        if (!std::regex_search(Line, M, Include))
            continue;
        // An include outside the table gives -1, which is never above the layer of a file that
        // TreeFaults hands in. Equal layers pass as well.
        const int Target = LayerOf(M[1].str());
        if (Target > Own)
            Faults.push_back(Rel + ":" + std::to_string(N) + ": includes " + M[1].str() + " (layer "
                             + std::to_string(Target) + ") from layer " + std::to_string(Own));
    }
    return Faults;
}

// Faults follow the order of Layers, but inside one folder the order is up to the directory
// iterator, so a test that compares by index needs at most one faulty file per folder.
std::vector<std::string> TreeFaults(const fs::path &Root)
{
    std::vector<std::string> Faults;
    for (const auto &[Folder, Layer] : Layers) {
        const fs::path Dir = Root / Folder;
        if (!fs::is_directory(Dir))
            continue;
        for (const auto &E : fs::recursive_directory_iterator(Dir)) {
            const std::string Ext = E.path().extension().string();
            if (!E.is_regular_file() || (Ext != ".h" && Ext != ".cpp"))
                continue;
            for (const std::string &F : UpwardIncludes(Root, E.path()))
                Faults.push_back(F);
        }
    }
    return Faults;
}

void Write(const fs::path &P, const std::string &Text)
{
    fs::create_directories(P.parent_path());
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // TreeFaults reads the file back.
    std::ofstream(P) << Text;
}

} // namespace

TEST(Layers, SourceTreeIncludesPointOnlyDown)
{
    const std::vector<std::string> Faults = TreeFaults(NIMBREL_SOURCE_DIR);
    std::string Report;
    for (const std::string &F : Faults)
        Report += F + "\n";
    EXPECT_TRUE(Faults.empty()) << Report;
}

TEST(Layers, AnUpwardIncludeIsFound)
{
    // The process id keeps test runs that go on side by side out of each other's tree.
    const fs::path Root = fs::temp_directory_path() / ("nimbrel-layers-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    Write(Root / "core/A.cpp", "#include \"core/A.h\"\n#include \"engine/Regex.h\"\n");
    Write(Root / "ui/dialogs/D.cpp", "#include \"ui/helpers/GuiHelper.h\"\n#include \"ui/main/MainU.h\"\n");
    Write(Root / "metadata/M.h", "#include <QString>\n#include \"platform/Types.h\"\n");
    const std::vector<std::string> Faults = TreeFaults(Root);
    // Removed before the checks, because a failed ASSERT leaves the test at once and would leave
    // the tree behind.
    fs::remove_all(Root);
    ASSERT_EQ(Faults.size(), 2u);
    EXPECT_EQ(Faults[0], "core/A.cpp:2: includes engine/Regex.h (layer 3) from layer 2");
    EXPECT_EQ(Faults[1], "ui/dialogs/D.cpp:2: includes ui/main/MainU.h (layer 6) from layer 5");
}
