/*
 * Keeps a table from test name to main function, filled by the test macros during static
 * initialisation. run looks up its first command-line argument in that table, removes it from the
 * list and calls that main with the rest. The chosen name is remembered so that childArguments can
 * start the same test again.
 */
#include "testprogram.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// Filled during static initialisation, before main: a function-local static is made on
// first use, whatever order the files' initialisers run in.
std::map<std::string, TestProgram::Main>& registry()
{
    static std::map<std::string, TestProgram::Main> tests;
    return tests;
}

QString& runningTest()
{
    static QString name;
    return name;
}

std::string baseName(const char* path)
{
    // The name is the part after the last slash and before the first dot:
    // "tests/unit/tst_color.cpp" gives "tst_color", and "tst_a.b.cpp" gives "tst_a".
    std::string name(path);
    if (const auto slash = name.find_last_of('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const auto dot = name.find('.'); dot != std::string::npos)
        name.erase(dot);
    return name;
}

} // namespace

bool TestProgram::add(const char* sourceFile, Main main)
{
    // emplace keeps an existing entry and reports added as false. Two files with the same base
    // name would silently shadow each other, so the program aborts at startup instead.
    const auto [it, added] = registry().emplace(baseName(sourceFile), main);
    if (!added) {
        std::fprintf(stderr, "Two tests are named %s\n", it->first.c_str());
        std::abort();
    }
    return true;
}

int TestProgram::run(int argc, char** argv)
{
    const auto test = argc > 1 ? registry().find(argv[1]) : registry().end();
    if (test == registry().end()) {
        std::fprintf(stderr, "Usage: %s TEST [QTEST-ARGUMENT...]\nTests:", argc > 0 ? argv[0] : "tests");
        for (const auto& entry : registry())
            std::fprintf(stderr, " %s", entry.first.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    runningTest() = QString::fromStdString(test->first);
    // For example, "prog tst_color -v2 f" becomes "prog -v2 f" with argc 3. The trailing nullptr
    // keeps the rule that argv[argc] is null.
    std::vector<char*> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    arguments.push_back(nullptr);
    return test->second(argc - 1, arguments.data());
}

QStringList TestProgram::childArguments(const QStringList& arguments)
{
    // The running test's name comes first, as run expects its first argument to be a test name.
    return QStringList{runningTest()} + arguments;
}
