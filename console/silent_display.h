#pragma once
// A display that shows nothing: the filter mode, where standard output carries the cleaned
// text alone, and the unit tests' console, where the screen model is looked at instead.

#include "console/display.h"

/// Draws nothing and shows no report: the screen model is all there is.
class SilentDisplay : public Display {
 public:
  void present(const Screen&, Urgency) override {}
  std::optional<CellPosition> cursorPosition() override { return std::nullopt; }
  void handOver(const Screen&) override {}
  void takeBack() override {}
  void releaseForReport(const Screen&) override {}
  bool showsReports() const override { return false; }
};
