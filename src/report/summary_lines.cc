/*
 * Formats the summary lines, with their colour codes and fixed gaps, and writes them to the
 * directory list, the bulletin or both. Each writer first settles, per output, whether its option
 * is on and its stream is there, and touches a stream only then. Directory lines read the same in
 * both outputs; conference totals can differ between them.
 */
#include "report/summary_lines.h"

#include "base/text_rules.h"

namespace trelk {

namespace {

// The label of the totals line, with its 13 trailing blanks.
constexpr std::string_view kTotalsLabel = "Total Files and Bytes             ";

// ColourCode(18), 2 blanks and the label, then the totals in ColourCode(19).
std::string TotalsLine(const Configuration& config, const TallyEntry& running) {
  // The K is simply appended: byte_sum is printed as it comes, with no division here.
  return config.ColourCode(18) + "  " + std::string(kTotalsLabel) + config.ColourCode(19) +
         RepeatChar(10, ' ') + PictureField(running.file_count, "#####") + RepeatChar(9, ' ') +
         PictureField(running.byte_sum, "############, ") + "K";
}

}  // namespace

std::string DirectorySummaryLine(const Configuration& config, int summary_number,
                                 std::string_view description, const Tallies& tallies) {
  const TallyEntry& online = tallies.online;
  // Only the online tally is shown. The description is neither padded nor cut here, so the figures
  // line up from line to line only if the caller passes descriptions of equal width.
  return config.ColourCode(18) + PictureField(static_cast<std::int32_t>(summary_number), "####") +
         ") " + std::string(description) + config.ColourCode(19) + RepeatChar(6, ' ') +
         PictureField(online.file_count, "#####") + RepeatChar(9, ' ') +
         PictureField(online.byte_sum, "############, ");
}

void WriteDirectorySummary(TextWriter* dir_list_out, TextWriter* bulletin_out,
                           const Configuration& config, int summary_number,
                           std::string_view description, const Tallies& tallies) {
  const bool to_dir_list = config.MakeDirList() && dir_list_out != nullptr;
  const bool to_bulletin = config.MakeBulletin() && bulletin_out != nullptr;
  if (!to_dir_list && !to_bulletin) return;
  // The line is built once, and only when some output wants it, so both get identical text.
  const std::string line = DirectorySummaryLine(config, summary_number, description, tallies);
  if (to_dir_list) dir_list_out->WriteLine(line);
  if (to_bulletin) bulletin_out->WriteLine(line);
}

void WriteConferenceTotals(TextWriter* dir_list_out, TextWriter* bulletin_out,
                           const Configuration& config, int conference_number,
                           const TallyEntry& running) {
  const bool to_dir_list = config.MakeDirList() && dir_list_out != nullptr;
  const bool to_bulletin = config.MakeBulletin() && bulletin_out != nullptr;

  // The blank line goes out whatever the conference number is. For a number below 1 it is all that
  // the directory list gets.
  if (to_dir_list) dir_list_out->WriteLine();
  if (to_bulletin) bulletin_out->WriteLine();
  if (to_dir_list) {
    if (conference_number == 1) {
      dir_list_out->WriteLine(TotalsLine(config, running));
    } else if (conference_number > 1) {
      // Later conferences: the label alone, then the figures one column left.
      dir_list_out->WriteLine(config.ColourCode(18) + "  " + std::string(kTotalsLabel));
      dir_list_out->WriteLine(
          config.ColourCode(18) + "  For this conference only:        " + config.ColourCode(19) +
          RepeatChar(10, ' ') + PictureField(running.file_count, "#####") + RepeatChar(9, ' ') +
          PictureField(running.byte_sum, "############, ") + "K");
    }
  }
  // The bulletin gets the one-line form for every conference number, without the split used above
  // for later conferences.
  if (to_bulletin) bulletin_out->WriteLine(TotalsLine(config, running));
}

}  // namespace trelk
