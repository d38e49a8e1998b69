#pragma once
// The numbered lines of the program text: each step that can fail runs under one of them, and
// an error it raises reports that number.

#include "base/run_error.h"

namespace steps {
inline constexpr ProgramStep blankLimitAnswer{60};  ///< converting the blank-line answer
inline constexpr ProgramStep printerHeading{340};   ///< the printer heading
inline constexpr ProgramStep surveyOpen{350};       ///< opening the source for the survey
inline constexpr ProgramStep surveyRead{360};       ///< end test and reading in the survey
inline constexpr ProgramStep surveyClose{430};      ///< closing after the survey
inline constexpr ProgramStep marginAnswer{440};     ///< converting the margin answer
inline constexpr ProgramStep passOpen{460};         ///< opening the source for the pass
inline constexpr ProgramStep destinationOpen{470};  ///< opening the destination
inline constexpr ProgramStep passRead{480};         ///< end test and reading in the pass
inline constexpr ProgramStep echo{600};             ///< the echo and the left margin
inline constexpr ProgramStep spaceBreak{603};       ///< breaking a long line after a space
inline constexpr ProgramStep hardBreak{606};        ///< breaking a long line with hyphens
inline constexpr ProgramStep fileWrite{610};        ///< writing a line to the destination
inline constexpr ProgramStep printing{620};         ///< printing a line
inline constexpr ProgramStep closing{640};          ///< closing all files after processing
inline constexpr ProgramStep trapRoutine{670};      ///< closing all files in the trap routine
inline constexpr ProgramStep listing{717};          ///< running the directory listing
}  // namespace steps
