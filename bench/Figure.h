// One figure of a benchmark: the median of its rounds, their spread (lowest to highest) and the
// verdict against its aim. The machines are shared and their load changes from round to round, so
// a median that misses its aim while some rounds meet it is said to miss within the spread.
// The line reads
//   FIGURE <what>: <median> (<n> rounds, <lowest> to <highest>) (aim: at least|at most <x>) <verdict>
// with the verdict "met", "met, within the spread", "NOT MET, within the spread" or "NOT MET"
// ("no aim" when none is set); scripts/bench collects these lines.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

enum class FigureAim { None, AtLeast, AtMost };

struct FigureSpread {
  double median = 0, lowest = 0, highest = 0;
  int rounds = 0;
};

inline FigureSpread figureSpread(std::vector<double> rounds) {
  FigureSpread s;
  if (rounds.empty())
    return s;
  std::sort(rounds.begin(), rounds.end());
  const size_t n = rounds.size();
  s.median = n % 2 ? rounds[n / 2] : (rounds[n / 2 - 1] + rounds[n / 2]) / 2;
  s.lowest = rounds.front();
  s.highest = rounds.back();
  s.rounds = static_cast<int>(n);
  return s;
}

// The verdict of a spread against its aim.
inline const char *figureVerdict(const FigureSpread &s, FigureAim aim, double target) {
  if (aim == FigureAim::None)
    return "no aim";
  auto meets = [&](double v) { return aim == FigureAim::AtLeast ? v >= target : v <= target; };
  const bool all = meets(s.lowest) && meets(s.highest);
  const bool some = meets(s.lowest) || meets(s.highest);
  if (meets(s.median))
    return all ? "met" : "met, within the spread";
  return some ? "NOT MET, within the spread" : "NOT MET";
}

// Prints the figure line; `format` prints one value (e.g. "%.3f").
inline void printFigure(const std::string &what, const std::vector<double> &rounds, FigureAim aim,
                        double target, const char *format = "%.3f", const char *unit = "") {
  auto text = [&](double v) {
    char t[64];
    std::snprintf(t, sizeof t, format, v);
    return std::string(t);
  };
  auto value = [&](double v) { return text(v) + unit; };
  // Judged as printed: a figure shown as 1.10 against an aim of at most 1.10 meets it.
  auto shown = [&](double v) { return std::strtod(text(v).c_str(), nullptr); };
  FigureSpread s = figureSpread(rounds);
  s.median = shown(s.median);
  s.lowest = shown(s.lowest);
  s.highest = shown(s.highest);
  target = shown(target);
  std::string line = "FIGURE " + what + ": " + value(s.median);
  if (s.rounds > 1)
    line += " (" + std::to_string(s.rounds) + " rounds, " + value(s.lowest) + " to " + value(s.highest) + ")";
  else
    line += " (1 round)";
  if (aim != FigureAim::None)
    line +=
        std::string(" (aim: ") + (aim == FigureAim::AtLeast ? "at least " : "at most ") + value(target) + ")";
  line += std::string(" ") + figureVerdict(s, aim, target);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}
