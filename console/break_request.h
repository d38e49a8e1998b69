#pragma once
// The break: Ctrl-C or Ctrl-Break at a question ends the program. Not an error: the failure
// trap never sees it.

#include <exception>

/// Thrown by askAnswer after it wrote "*Break*"; the program end runs the key prompt.
struct BreakRequest : std::exception {
  const char* what() const noexcept override { return "break"; }
};
