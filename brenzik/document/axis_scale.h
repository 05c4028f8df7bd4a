#pragma once
// A value range turned into a rounded axis with a tick step of 1, 2 or 5 times a power of
// ten (the nice numbers for graph labels), and the line reading and writing of the
// interpreter's text files.

#include <istream>
#include <optional>
#include <ostream>
#include <string>

namespace brenzik {

struct AxisScale {
  double niceRange = 0;
  double tickStep = 0;
  double firstTick = 0;  // the largest multiple of the step not above the minimum
  double minimum = 0;
  double lastTick = 0;   // the smallest multiple of the step not below the maximum
  double maximum = 0;
  int labelDecimals = 0;
  int tickCount = 0;

  // A range of no width, or reversed, is widened around its middle first; fewer than two
  // ticks count as two.
  void Compute(double min, double max, int ticks);
  // More ticks where the scale allows (the pane passes its number of m/z decimals); whether
  // it added any.
  bool Densify(int factor);
  // The nice number of x (> 0): rounded to the nearest, or the next not below x.
  static double NiceNumber(double x, bool round);
};

// One byte, 0..255, or -1 at the end of the data.
int ArchiveGetChar(std::istream& in);
// Writes the text with "\r" before every "\n"; returns the bytes written.
size_t ArchiveWriteText(std::string_view text, std::ostream& out);
// One line of at most size - 1 bytes, ending in "\n" when the line ended ("\r\n" read as
// "\n"); a longer line goes on in the next call. Nullopt at the end of the data or for a
// size below 1.
std::optional<std::string> ArchiveReadLine(std::istream& in, int size);

}  // namespace brenzik
