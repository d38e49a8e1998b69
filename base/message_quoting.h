#pragma once
// Names and values as a message on standard error, in a transcript or in a log shows them:
// nothing in them can reach a terminal as an order (a control, a C1 control, a bidirectional
// or other format character, bytes that are no character in the locale's set).

#include <string>
#include <string_view>

/// How a text of printable characters only stands in a message.
enum class PlainQuoting {
  bare,    ///< as it is: a file name after which ": " follows
  single,  ///< between single quotes: a value the message quotes
};

/// `text` as a message shows it. Made only of characters the locale's set prints (LC_CTYPE,
/// as setlocale left it), it stands as `plain` says, byte for byte. Otherwise it is written
/// in the shell's `$'...'` form, from which a shell gets the text back: \a \b \t \n \v \f \r
/// for those controls, \ooo (three octal digits) for any other byte that is no printable
/// character (a control, DEL, an invalid byte; under the C locale every byte above 127),
/// \uXXXX or \UXXXXXXXX for a character of several bytes that is no printable one (a C1
/// control, a bidirectional or other format character, a separator of lines or paragraphs,
/// a surrogate, a private or unassigned code point), and \' and \\ for a quote and a
/// backslash.
std::string quotedForMessage(std::string_view text, PlainQuoting plain = PlainQuoting::bare);
