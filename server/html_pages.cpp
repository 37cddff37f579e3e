// Rendering the score server's pages; every text from a player goes through EscapeHtml.
#include "server/html_pages.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <ctime>

namespace brakkon::server {
namespace {

// Inlined into every page's head by PageStart; the td.n rule right-aligns the numeric cells (rank
// and score) that RenderTablePage marks with class "n".
constexpr std::string_view kStyle =
    "body{font-family:sans-serif;background:#1d2330;color:#e8e8e8;margin:2em auto;max-width:46em;"
    "padding:0 1em}"
    "a{color:#ffcf40}"
    "h1{color:#ffcf40}"
    "table{border-collapse:collapse;width:100%}"
    "th,td{padding:.3em .6em;border-bottom:1px solid #3a4254;text-align:left}"
    "th{background:#2b3345}"
    "td.n{text-align:right;font-variant-numeric:tabular-nums}";

// Opens each page up to the body tag; callers append their content and then kPageEnd. The title is
// escaped, while kStyle is a constant and goes in as it is.
std::string PageStart(std::string_view title) {
  return fmt::format(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>{}</title>\n<style>{}</style>\n</head>\n<body>\n",
      EscapeHtml(title), kStyle);
}

constexpr std::string_view kPageEnd = "</body>\n</html>\n";

// Formats the time as a date in UTC, so every viewer sees the same day; for example 86400 becomes
// 1970-01-02.
std::string DateText(std::int64_t secondsSinceEpoch) {
  return fmt::format("{:%Y-%m-%d}", fmt::gmtime(static_cast<std::time_t>(secondsSinceEpoch)));
}

}  // namespace

// Builds the result one byte at a time; any other byte, including each byte of a multibyte UTF-8
// character, is copied unchanged. For example "a<b" becomes "a&lt;b". The reserve covers only the
// input's size, so the string grows as entities are added.
std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// Ranks come from position in `entries`, not from the scores. `verifiedOnly` changes only the text
// above the table and does not filter the entries.
std::string RenderTablePage(const std::vector<ScoreEntry>& entries, bool verifiedOnly) {
  std::string page = PageStart("Brakkon - best scores");
  page += "<h1>Brakkon: the best scores</h1>\n<p><a href=\"/\">About the game</a></p>\n";
  page += verifiedOnly
              ? "<p>Only verified scores are shown: the server played each race again from "
                "its recording and it ended with the score sent.</p>\n"
              : "<p>A verified score's race was played again by the server from its "
                "recording and ended with the score sent; the recording can be downloaded "
                "and watched with <code>brakkon --play</code>.</p>\n";
  page +=
      "<table>\n<thead><tr><th>Rank</th><th>Name</th><th>Score</th><th>Country</th>"
      "<th>Date</th><th>Race</th></tr></thead>\n<tbody>\n";
  // The colspan of 6 matches the six header columns, so the message fills the row.
  if (entries.empty()) page += "<tr><td colspan=\"6\">No scores yet.</td></tr>\n";
  int rank = 0;
  for (const ScoreEntry& entry : entries) {
    const std::string race =
        entry.verdict == RaceVerdict::kVerified
            ? fmt::format("<a class=\"v\" href=\"/cgi/replay.pl?id={}\">verified</a>", entry.id)
            : std::string("unverified");
    // Pre-increment makes the first entry rank 1.
    page += fmt::format(
        "<tr><td class=\"n\">{}</td><td>{}</td><td class=\"n\">{}</td><td>{}</td><td>{}</td>"
        "<td>{}</td></tr>\n",
        ++rank, EscapeHtml(entry.name), entry.score, EscapeHtml(entry.country),
        DateText(entry.submittedAt), race);
  }
  page += "</tbody>\n</table>\n";
  page += kPageEnd;
  return page;
}

// The escaped link turns each & in kTableAddress into &amp;, and the browser turns it back into &
// when it follows the link.
std::string RenderHomePage() {
  std::string page = PageStart("Brakkon");
  page += fmt::format(
      "<h1>Brakkon</h1>\n"
      "<p>A top-down, vertically scrolling road race for one player. Pick one of four cars and "
      "drive it up a road full of walls, spikes, water, stones, cracks, rabbits and traffic both "
      "ways; collect points, a gun, turbo and extra lives, and finish every level before its "
      "clock runs out.</p>\n"
      "<p>A score good enough for the game's own top ten can be sent here from the game, and "
      "the best hundred are shown online.</p>\n"
      "<p><a href=\"{}\">The best scores</a></p>\n",
      EscapeHtml(kTableAddress));
  page += kPageEnd;
  return page;
}

}  // namespace brakkon::server
