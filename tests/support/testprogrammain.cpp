/*
 * Runs the test program by handing its arguments to TestProgram::run.
 */
#include "testprogram.h"

int main(int argc, char** argv)
{
    return TestProgram::run(argc, argv);
}
