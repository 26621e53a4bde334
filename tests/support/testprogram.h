#pragma once

// The tests of one layer are built into one program (tests/CMakeLists.txt), so that the
// fixtures and the layers are linked once per layer instead of once per test. Each test
// file ends with one of the LUMIVEX_TEST_*MAIN macros below in place of Qt Test's
// QTEST_*MAIN: its main is registered under the file's name ("tst_color" for
// unit/tst_color.cpp), and the program runs the test its first argument names, with the
// rest of the arguments as Qt Test's own:
//
//     lumivex_tests_components tst_color -v2 colorsAreParsedOnce
//
// Every test still runs in a process of its own; ctest starts one per test.

#include <QStringList>
#include <QtTest/qtest.h>

namespace TestProgram {

using Main = int (*)(int argc, char** argv);

// Registers the main of the test in sourceFile (its __FILE__) under the file's base name.
// Called during static initialisation; returns true.
bool add(const char* sourceFile, Main main);

// Runs the test argv[1] names, with that argument taken out of the list; with no name or
// an unknown one it lists the tests this program holds and returns 2.
int run(int argc, char** argv);

// The arguments that start the running test again in a child process of this program
// (QCoreApplication::applicationFilePath()), followed by `arguments`.
QStringList childArguments(const QStringList& arguments);

} // namespace TestProgram

// A test file's own main, for files that do more than make an application and run the
// test object: `static int <name>Main(int argc, char** argv) { ... }` and then
// `LUMIVEX_TEST_PROGRAM(<name>Main)`.
#define LUMIVEX_TEST_PROGRAM(...)                                                                            \
    [[maybe_unused]] static const bool LUMIVEX_TEST_UNIQUE(lumivexTestRegistered) =                          \
        TestProgram::add(__FILE__, __VA_ARGS__);

// As QTEST_MAIN, QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN.
#define LUMIVEX_TEST_MAIN(TestObject) LUMIVEX_TEST_MAIN_WRAPPER(TestObject, QTEST_MAIN_SETUP())
#define LUMIVEX_TEST_GUILESS_MAIN(TestObject)                                                                \
    LUMIVEX_TEST_MAIN_WRAPPER(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
#define LUMIVEX_TEST_APPLESS_MAIN(TestObject) LUMIVEX_TEST_MAIN_WRAPPER(TestObject)

#define LUMIVEX_TEST_MAIN_WRAPPER(TestObject, ...)                                                           \
    LUMIVEX_TEST_PROGRAM([](int argc, char* argv[]) -> int {                                                 \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                   \
        __VA_ARGS__                                                                                          \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    })

// A name of its own for each use, however many test files one translation unit holds.
#define LUMIVEX_TEST_UNIQUE(name) LUMIVEX_TEST_JOIN(name, __COUNTER__)
#define LUMIVEX_TEST_JOIN(name, count) LUMIVEX_TEST_JOIN_AGAIN(name, count)
#define LUMIVEX_TEST_JOIN_AGAIN(name, count) name##count
