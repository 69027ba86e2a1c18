// What every program of bench/ and tools/ writes on standard output: it
// writes through std::cout (or print), which runProgram puts through a
// buffer of its own that keeps why a write failed. Before the program ends,
// runProgram checks that all of it was written; what was not ends the
// program with "NAME: cannot write standard output: why" on standard error
// and status 1; what standard error did not take ends it with status 1 too.
// A file the program writes itself is checked where it is written
// (misc::replaceDataFile says why it failed). A standard stream closed as
// the program starts stays closed: its descriptor is taken before anything
// else is opened, so that no file becomes the stream, and reading or
// writing it fails as on a closed stream.
#ifndef KIV_TOOLS_SUPPORT_PROGRAM_OUTPUT_H
#define KIV_TOOLS_SUPPORT_PROGRAM_OUTPUT_H

#include <string>

namespace kiv::tools {

// Writes `format` with its values, as printf does, through std::cout.
void print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// From the first call on, std::cout writes standard output through the
// buffer that keeps why a write failed, each line at once on a terminal;
// threads may write at once, as on the standard streams. The output of a
// program that ends by std::exit, not through runProgram's return (such as
// Google Benchmark's --help), is checked as it ends, under the name
// `program`. runProgram calls it.
void watchStandardOutput(const char* program);

// The status that a program whose work ended with `status` ends with:
// where that is 0, what standard output holds (std::cout's and C's stdout)
// is written out, and if any of it was lost, "NAME: cannot write standard
// output: why" goes to standard error and the status is 1; so is it where
// some of what was written on standard error was lost. A program that
// failed keeps its status and its own message. The check at exit is then
// left out. runProgram calls it.
int checkedStatus(int status);

}  // namespace kiv::tools

#endif
