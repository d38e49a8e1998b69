#include "text/layout_rules.h"

#include <algorithm>

#include "base/byte_scan.h"
#include "base/program_lines.h"
#include "text/characters.h"
#include "base/text.h"

namespace {
constexpr std::string_view hyphenJoint = "-\r\n";

void requireTextLength(std::size_t length) {
  if (length > Text::maxLength) raiseError(errors::illegalFunctionCall);
}

/// Breaks `out` after the space at 0-based `space`; the continuation starts with that same
/// space again, behind its margin.
std::size_t breakAfterSpace(std::string& out, std::size_t space, std::size_t margin) {
  return atLine(lines::spaceBreak, [&] {
    requireTextLength(out.size() + layout::lineBreak.size() + margin + 1);
    const std::size_t joint = space + 1;
    out.insert(joint, margin + 1, ' ');
    out.insert(joint, layout::lineBreak);
    return joint;
  });
}

/// Breaks `out` after 75 characters, a hyphen closing the first part and opening the second.
std::size_t breakHard(std::string& out, std::size_t margin) {
  return atLine(lines::hardBreak, [&] {
    requireTextLength(out.size() + hyphenJoint.size() + margin + 1);
    const std::size_t joint = layout::hardBreakLength;
    out.insert(joint, 1, '-');
    out.insert(joint, margin, ' ');
    out.insert(joint, hyphenJoint);
    return joint + 1;  // behind the hyphen
  });
}
}  // namespace

std::size_t indentDrop(std::int16_t minimumIndent, std::int16_t prunedCount) {
  return static_cast<std::size_t>(std::max(0, minimumIndent - prunedCount));
}

std::string_view echoText(std::string_view line, std::size_t drop, std::string& scratch) {
  const std::string_view kept = line.substr(std::min(drop, line.size()));
  const auto* from = reinterpret_cast<const unsigned char*>(kept.data());
  const auto* to = from + kept.size();
  constexpr auto isFormFeed = [](unsigned char b) { return b == characters::formFeed; };
  if (byte_scan::findStop<characters::formFeed + 1>(from, to, isFormFeed) == to) return kept;
  scratch.assign(kept);
  std::replace(scratch.begin(), scratch.end(), static_cast<char>(characters::formFeed),
               static_cast<char>(characters::space));
  return scratch;
}

int endColumn(std::string_view echo, std::int16_t leftMargin) {
  return static_cast<int>(echo.size()) + leftMargin;
}

std::size_t composeOutput(std::string_view echo, std::int16_t leftMargin, std::string& out) {
  return atLine(lines::echo, [&] {
    // The margin is made of leftMargin - 1 spaces: a count below 0 is an illegal call.
    if (leftMargin < 1) raiseError(errors::illegalFunctionCall);
    const auto margin = static_cast<std::size_t>(leftMargin);
    requireTextLength(margin - 1 + echo.size());
    out.clear();
    if (margin > 1) out.append(margin - 1, ' ');  // no call for the usual margin of 1
    out.append(echo);
    if (endColumn(echo, leftMargin) < layout::wrapColumn) return layout::noJoint;
    const std::size_t space = out.find(' ', layout::breakSearchStart - 1);
    if (space != std::string::npos) return breakAfterSpace(out, space, margin);
    return breakHard(out, margin);
  });
}

void unixForm(std::string& out, std::size_t joint) {
  if (joint != layout::noJoint) out.erase(joint, 1);  // the carriage return
}
