// The command line of sendaki: convert and totext, for scripted conversions.
#pragma once

#include <iosfwd>

// Exit codes.
inline constexpr int SENDAKI_EXIT_OK = 0;
inline constexpr int SENDAKI_EXIT_FAILED = 1;
inline constexpr int SENDAKI_EXIT_USAGE = 2;

// Korean and English usage; windowBuilt says whether no arguments opens the
// window.
void PrintSendakiUsage(std::ostream& out, bool windowBuilt);

// argv[1] is the command. Status texts and over-long headword lines go to
// out, message texts to err.
int RunSendakiCommand(int argc, char** argv, std::ostream& out, std::ostream& err,
                      bool windowBuilt);
