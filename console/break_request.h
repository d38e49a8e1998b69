#pragma once
// The break: Ctrl-C or Ctrl-Break at a question ends the program. Not an error: the failure
// trap never sees it.

#include <exception>

/// Thrown by askAnswer after it wrote "*Break*", and after processing that Ctrl-C or
/// Ctrl-Break stopped; the program end runs the key prompt when `keyPrompt` asks for it.
struct BreakRequest : std::exception {
  /// Whether the program end runs the key prompt (the screen has said nothing else yet).
  bool keyPrompt = true;
  BreakRequest() = default;
  explicit BreakRequest(bool prompt) : keyPrompt(prompt) {}
  const char* what() const noexcept override { return "break"; }
};
