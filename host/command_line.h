// The command line's shared parts: the application with its global options, the message for a
// misspelt subcommand, the readers of numbers and sizes, and the end of standard output.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace calcframe::host {

constexpr unsigned kMaxThreads = 256;

// The first word that is neither an option nor its value, when it names no subcommand: says so, with
// the nearest name, and returns true. CLI11 would only say that it was not expected.
bool UnknownSubcommand(int argc, char** argv, const std::vector<std::string>& names);

// Every number on the command line is read as batch fields are: finite, blanks around it aside.
bool ReadNumber(const std::string& text, const char* name, double& value);
bool ReadThreads(const std::string& text, unsigned& threads);
// "4M", "512K", "1G" (binary multiples) or a number of bytes.
bool ReadSize(const std::string& text, size_t& bytes);
bool ReadDelimiter(const std::string& text, char& delimiter);

// The stream's last bytes reach the system, or the run fails: a full disk must not look like success.
int FinishStdout(int exit);

// The plug-in beside the program: in the same directory, or in the installed lib directory.
std::string DefaultPluginPath();

}  // namespace calcframe::host
