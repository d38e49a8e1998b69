#pragma once
// The numbered lines of the program text: each step that can fail runs under one of them, and
// an error it raises reports that number.

#include "base/run_error.h"

namespace lines {
inline constexpr ProgramLine blankLimitAnswer{60};  ///< converting the blank-line answer
inline constexpr ProgramLine printerHeading{340};   ///< the printer heading
inline constexpr ProgramLine surveyOpen{350};       ///< opening the source for the survey
inline constexpr ProgramLine surveyRead{360};       ///< end test and reading in the survey
inline constexpr ProgramLine surveyClose{430};      ///< closing after the survey
inline constexpr ProgramLine marginAnswer{440};     ///< converting the margin answer
inline constexpr ProgramLine passOpen{460};         ///< opening the source for the pass
inline constexpr ProgramLine destinationOpen{470};  ///< opening the destination
inline constexpr ProgramLine passRead{480};         ///< end test and reading in the pass
inline constexpr ProgramLine echo{600};             ///< the echo and the left margin
inline constexpr ProgramLine spaceBreak{603};       ///< breaking a long line after a space
inline constexpr ProgramLine hardBreak{606};        ///< breaking a long line with hyphens
inline constexpr ProgramLine fileWrite{610};        ///< writing a line to the destination
inline constexpr ProgramLine printing{620};         ///< printing a line
inline constexpr ProgramLine closing{640};          ///< closing all files after processing
inline constexpr ProgramLine trapRoutine{670};      ///< closing all files in the trap routine
inline constexpr ProgramLine listing{717};          ///< running the directory listing
}  // namespace lines
