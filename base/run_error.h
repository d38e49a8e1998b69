#pragma once
// The one exception type of the program: a numbered error raised where it happens.

#include <cstdint>
#include <exception>
#include <type_traits>

#include "base/quantity.h"

/// An error number, 1 to 255; each has a fixed message text (error_messages.h).
struct ErrorNumberTag {};
using ErrorNumber = Quantity<ErrorNumberTag>;

/// A step of the program that can fail, by the number of the program line an error in it
/// reports.
struct ProgramStepTag {};
using ProgramStep = Quantity<ProgramStepTag>;

/// The error numbers the program raises, by name.
namespace errors {
inline constexpr ErrorNumber illegalFunctionCall{5};
inline constexpr ErrorNumber overflow{6};
inline constexpr ErrorNumber outOfMemory{7};
inline constexpr ErrorNumber typeMismatch{13};
inline constexpr ErrorNumber outOfStringSpace{14};
inline constexpr ErrorNumber deviceTimeout{24};
inline constexpr ErrorNumber deviceFault{25};
inline constexpr ErrorNumber outOfPaper{27};
inline constexpr ErrorNumber badFileNameOrNumber{52};
inline constexpr ErrorNumber fileNotFound{53};
inline constexpr ErrorNumber fileAlreadyOpen{55};
inline constexpr ErrorNumber deviceIoError{57};
inline constexpr ErrorNumber fileAlreadyExists{58};
inline constexpr ErrorNumber diskFull{61};
inline constexpr ErrorNumber inputPastEndOfFile{62};
inline constexpr ErrorNumber badFileName{64};
inline constexpr ErrorNumber tooManyFiles{67};
inline constexpr ErrorNumber deviceUnavailable{68};
inline constexpr ErrorNumber permissionDenied{70};
inline constexpr ErrorNumber diskNotReady{71};
inline constexpr ErrorNumber diskMediaError{72};
inline constexpr ErrorNumber pathFileAccessError{75};
inline constexpr ErrorNumber pathNotFound{76};
}  // namespace errors

/// The file an error is about, where the step that met it names one.
enum class ErrorSubject : std::uint8_t { none, source, destination, printer };

/// What the report of an error may add to its message: a way out that the person can take.
enum class ErrorHint : std::uint8_t {
  none,
  readByLineFeeds,  ///< a line too long under the DOS rule held line feeds: --line-ends=unix
  spoolerReadTerminal,   ///< the printer's spooler stopped to read the terminal (SIGTTIN)
  spoolerWroteTerminal,  ///< the printer's spooler stopped to write to the terminal (SIGTTOU)
  spoolerStopped,        ///< the printer's spooler was stopped by another signal
};

/// A raised error: its number, the program line of the step that was running, the host's
/// reason when a system call failed, the file it is about when known, and a hint.
class RunError : public std::exception {
 public:
  RunError(ErrorNumber number, ProgramStep line, int systemError = 0)
      : number_(number), line_(line), systemError_(systemError) {}
  ErrorNumber number() const { return number_; }
  ProgramStep line() const { return line_; }
  /// The errno of the system call that failed, 0 when the error is the program's own.
  int systemError() const { return systemError_; }
  ErrorSubject subject() const { return subject_; }
  /// Names the file the error is about, unless a step nearer to the fault named one.
  void about(ErrorSubject subject) {
    if (subject_ == ErrorSubject::none) subject_ = subject;
  }
  ErrorHint hint() const { return hint_; }
  /// The same error, its report adding `hint`.
  RunError withHint(ErrorHint hint) const {
    RunError hinted = *this;
    hinted.hint_ = hint;
    return hinted;
  }
  const char* what() const noexcept override { return "run error"; }

 private:
  ErrorNumber number_;
  ProgramStep line_;
  int systemError_;
  ErrorSubject subject_ = ErrorSubject::none;
  ErrorHint hint_ = ErrorHint::none;
};

/// Runs a step under its program line: the line is marked while the scope lives, and the
/// line before it comes back when the step ends normally. When an error unwinds the step the
/// line stays marked, so that what catches the error still learns where it happened.
class StepScope {
 public:
  explicit StepScope(ProgramStep line);
  ~StepScope();
  StepScope(const StepScope&) = delete;
  StepScope& operator=(const StepScope&) = delete;

 private:
  ProgramStep outer_;
  int unwinding_;  ///< exceptions in flight when the step began
};

namespace step_register {
/// Which numbered step is running now, one per thread: the program runs one fixed sequence
/// of steps, and a thread that works lines out ahead of it keeps the lines of its own steps
/// apart (what it meets is raised again by the step that takes that line, see raiseAgain).
inline thread_local ProgramStep current{0};
}  // namespace step_register

/// The program line of the innermost running step (0 outside every step).
inline ProgramStep currentStep() { return step_register::current; }

/// Runs `step()` under `line` as a StepScope does (the outer line back when it returns, its
/// own line left marked when an error leaves it), for the steps run once per line: the line
/// is given back after the call instead of in a destructor, so that telling a return from an
/// unwinding costs nothing.
template <typename Step>
decltype(auto) atStep(ProgramStep line, Step&& step) {
  const ProgramStep outer = step_register::current;
  step_register::current = line;
  if constexpr (std::is_void_v<decltype(step())>) {
    step();
    step_register::current = outer;
  } else {
    decltype(auto) result = step();
    step_register::current = outer;
    return result;
  }
}

/// Raises `number` at the current program line; never returns.
[[noreturn]] void raiseError(ErrorNumber number);
/// Raises `number` at the current program line for the system call that failed with
/// errno `systemError`.
[[noreturn]] void raiseSystemError(ErrorNumber number, int systemError);

/// Raises again, on this thread, the error `failure` met earlier or on another thread under
/// program line `line`, which is marked here as if the step had failed on this thread.
[[noreturn]] void raiseAgain(const std::exception_ptr& failure, ProgramStep line);
