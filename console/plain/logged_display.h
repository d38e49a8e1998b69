#pragma once
// A display that is also kept in a log: every call goes to the display shown (the terminal)
// and to a plain transcript of the same screen, whose rows are the log's.

#include "console/display.h"
#include "console/plain/transcript_display.h"

class LoggedDisplay : public Display {
 public:
  /// Shows the screen on `shown` and writes its transcript to `log`; both stay the caller's.
  LoggedDisplay(Display& shown, TranscriptDisplay& log) : shown_(shown), log_(log) {}

  void present(const Screen& screen, Urgency urgency) override {
    shown_.present(screen, urgency);
    log_.present(screen, urgency);
  }
  std::optional<CellPosition> cursorPosition() override { return shown_.cursorPosition(); }
  void presentLast(const Screen& screen) override {
    shown_.presentLast(screen);
    log_.presentLast(screen);
  }
  void handOver(const Screen& screen) override {
    log_.handOver(screen);
    shown_.handOver(screen);
  }
  void takeBack() override { shown_.takeBack(); }
  void releaseForReport(const Screen& screen) override {
    shown_.releaseForReport(screen);
    log_.releaseForReport(screen);
  }
  void writeAfterLastFrame(std::string_view text) override {
    shown_.writeAfterLastFrame(text);
    log_.writeAfterLastFrame(text);
  }
  void reclaim(const Screen& screen) override { shown_.reclaim(screen); }
  void beforeClear(const Screen& screen) override {
    log_.beforeClear(screen);
    shown_.beforeClear(screen);
  }
  /// The log's: the rows that leave the screen are the log's rows.
  RowSink* rowSink() override { return log_.rowSink(); }

 private:
  Display& shown_;
  TranscriptDisplay& log_;
};
