#pragma once
// The questions the program asks, each by the prompt its answer line shows before "? ". The
// steps that ask them and the table of command-line answers name the same texts.

#include <string_view>

namespace questions {
inline constexpr std::string_view blankLines =
    "How many consecutive blank lines are to be allowed (2=default,-#=quit) ";
inline constexpr std::string_view doubleSpacing =
    "Is double line spacing to be removed (y/N=default) ";
inline constexpr std::string_view print =
    "Is the file to be printed (t/y/N=default - use `t' to test program ) ";
inline constexpr std::string_view destinationFile =
    "Is a destination file to be created (y/N=default) ";
/// The last row of the source question, under its first row that the step writes itself.
inline constexpr std::string_view source = "else quit ";
/// The last row of the destination question, under its first row.
inline constexpr std::string_view destinationPath = "for DIRectory) ";
inline constexpr std::string_view confirmation = "Continue (y/N=default) ";
inline constexpr std::string_view margin =
    "What should the left margin be set to (default=1,max.=20) ";
inline constexpr std::string_view quit = "Press [ ENTER ] to quit";
}  // namespace questions
