#pragma once
// The real terminal as the console's display and key source: its owner, the renderer, the
// key decoder and the signals, on one terminal file descriptor.

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>

#include "console/display.h"
#include "console/key_source.h"
#include "console/terminal/key_decoder.h"
#include "console/terminal/renderer.h"
#include "console/terminal/terminal_owner.h"
#include "signals/termination_request.h"

class TerminalHost : public Display, public KeySource {
 public:
  using Clock = std::chrono::steady_clock;
  /// Frames asked for with Urgency::whenDue closer together than this are skipped.
  static constexpr std::chrono::milliseconds frameInterval{16};
  /// How long cursorPosition waits for the terminal's answer.
  static constexpr std::chrono::milliseconds positionTimeout{300};

  /// Takes over the terminal on `fd`: raw mode, the signal handlers, the window size.
  /// `ownsFd`: the descriptor is closed by restore. Nothing is drawn before the first frame.
  /// `alternateScreen`: the frames go to the terminal's alternate screen (see TerminalOwner).
  TerminalHost(int fd, bool ownsFd, bool alternateScreen = false);
  /// Restores the terminal when restore has not been called.
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  /// Draws the changes since the last frame in one write; whenDue frames are skipped when
  /// the last frame is younger than frameInterval; takes the model's bells. Does nothing while handed over or after
  /// releaseForReport.
  void present(const Screen& screen, Urgency urgency) override;
  /// False only while the program holds the terminal, no redraw waits and the last frame is
  /// younger than frameInterval: then a whenDue frame is skipped.
  bool frameDue() const override;
  /// Asks the terminal (DSR 6, ESC [ 6 n) and waits up to positionTimeout for the answer;
  /// keys typed meanwhile stay queued, in order.
  std::optional<CellPosition> cursorPosition() override;
  /// Draws `screen` with its cursor, then gives the terminal its own settings back (the
  /// scroll region stays, so the child's output scrolls rows 1 to 24 only).
  void handOver(const Screen& screen) override;
  /// Raw mode again; what the child drew stays until the program writes or clears there.
  void takeBack() override;
  /// Draws `screen`, then leaves the cursor at the model's cursor with colours reset for
  /// plain text on standard output. Frames after it are not drawn: the text owns the screen.
  void releaseForReport(const Screen& screen) override;
  /// The next frame clears the terminal before it draws.
  void beforeClear(const Screen& screen) override;
  /// After a report: the program's again, and the next frame draws the whole screen.
  void reclaim(const Screen& screen) override;

  /// The next typed-ahead key without waiting. Reads the terminal at most once a
  /// millisecond, and always on the first call after a wait or an urgent frame. A lone Esc
  /// still in its escape wait is waited out (once per Esc): an Esc typed before the call is
  /// its key. SIGINT gives Ctrl-Break. None while the window is too small to show the
  /// screen: the keys typed wait for a window that shows what they answer. Throws
  /// TerminationRequest after a signal that ends the run.
  std::optional<Key> pollKey() override;
  /// The next key, waiting as long as it takes, and while the window is too small until it
  /// is big enough; redraws on a new window size and after a stop. Throws TerminationRequest
  /// after a signal that ends the run, or when the terminal is gone.
  Key waitKey() override;
  bool pollsMayBeBatched() const override { return true; }
  /// Reads what the terminal has sent and drops it all, a started escape sequence included.
  void discardKeys() override;

  /// Gives the terminal back as it was: cursor at the model's cursor, colours, scroll
  /// region, cursor shape and line settings restored; closes an owned descriptor. Any
  /// number of calls; the first does it.
  void restore();

 private:
  /// At a key read: an end request, interrupts as Ctrl-Break, a stop by Ctrl-Z, a redraw.
  void serviceSignals();
  /// At a frame and a key read: after a new window size or a stop, raw mode back (once in
  /// the foreground) and the whole screen drawn afresh from the model.
  void serviceRedraw();
  void settleHeldEscape();
  void applyWindowSize();
  /// Feeds what the terminal has sent to the decoder; false when a signal cut the read short.
  bool readAvailable();
  void collect();
  bool waitReadable(std::optional<Clock::time_point> until);
  void draw(const Screen& screen, int bells);
  void writeAll(std::string_view bytes);

  int fd_;
  bool ownsFd_;
  TerminalOwner owner_;
  KeyDecoder decoder_;
  Renderer renderer_;
  std::deque<Key> keys_;
  std::optional<CellPosition> reportedPosition_;
  std::optional<Screen> lastScreen_;  ///< the model as last drawn, for a redraw while waiting
  Clock::time_point lastFrame_{};
  Clock::time_point lastRead_{};
  bool readNext_ = true;
  bool redrawPending_ = false;
  std::optional<Clock::time_point> settledEscape_;  ///< the held Esc a poll has waited for
  std::uint64_t bellsShown_ = 0;  ///< the model's bell count at the last frame
  bool suspendTyped_ = false;  ///< Ctrl-Z read: the program stops at the next key read
};

/// The terminal host for this run: on standard output when it is a terminal open for
/// reading and writing, else on /dev/tty; nullptr when there is no terminal at all.
/// `alternateScreen`: the run is drawn on the terminal's alternate screen.
std::unique_ptr<TerminalHost> openTerminalHost(bool alternateScreen = false);
