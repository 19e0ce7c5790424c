/*
 * Sorts a list of new files by date and writes it twice into one folder, as an HTML table and as
 * an Atom feed. The sort comes first and both writers read the same sorted list, so the table and
 * the feed agree in order. Both build text in a string and hand it to the writer piece by piece, a
 * row or an entry at a time. Text shown to the reader passes through an escaper, while links are
 * inserted as they stand and must arrive ready for an attribute.
 */
#include "site/new_files_pages.h"

#include <algorithm>
#include <cstdio>

#include "base/calendar.h"
#include "base/text_rules.h"
#include "fsys/host_file.h"
#include "site/site_page.h"
#include "view/html_text.h"

namespace trelk {

namespace {

// RFC 3339, in local time with its offset.
std::string AtomMoment(const ClockReading& when) {
  // The sign is taken from the whole minutes and the digits from their absolute value: -12600
  // seconds give -210 minutes, hence "-03:30". An offset under a minute becomes "+00:00".
  const int offset = when.utc_offset_seconds / 60;
  const int hours = std::abs(offset) / 60 % 100;
  const int minutes = std::abs(offset) % 60;
  char text[40];
  // The remainders hold the fields to their widths, so the usual result is 25 characters and fits
  // the buffer with its ending null.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", when.year % 10000,
                when.month % 100, when.day % 100, when.hour % 100, when.minute % 100,
                when.second % 100, offset < 0 ? '-' : '+', hours, minutes);
  return text;
}

std::string PercentEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // Where char is signed, a byte from 0x80 up would be negative and index outside kHex. As
    // unsigned, 0xC3 gives 12 and 3, so "%C3".
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' ||
        c == '.' || c == '_') {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

// Text for XML content: HTML's escapes are XML's too; the control
// characters that XML 1.0 does not allow become blanks.
void AppendXml(std::string& out, std::string_view utf8) {
  std::string clean(utf8);
  for (char& c : clean) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes of a multibyte UTF-8 character are all 0x80 or more, so this never breaks one.
    if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') c = ' ';
  }
  AppendHtmlEscaped(out, clean);
}

void WritePage(Disk& disk, const std::string& folder, const NewFilesHeading& heading,
               const std::vector<NewFile>& files) {
  HostFileWriter out(disk, folder + "/" + std::string(kNewFilesPage));
  std::string html = SitePageHead(
      heading.site_title + " · new files",
      "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"New files\" href=\"" +
          std::string(kNewFilesFeed) + "\">\n");
  html += SiteLinks(heading.site_title, true);
  html += "<div class=\"names\">\n<h1>Files new since " +
          DateText(ClockReading{heading.since.year, heading.since.month, heading.since.day}) +
          "</h1>\n<p>";
  html += GroupedNumber(static_cast<std::int64_t>(files.size()));
  // An empty list reads "0 files" above a table without rows.
  html += files.size() == 1 ? " file" : " files";
  html += " of the last " + std::to_string(heading.days) + (heading.days == 1 ? " day" : " days") +
          ", newest first · <a href=\"" + std::string(kNewFilesFeed) +
          "\">Atom feed</a></p>\n</div>\n";
  html +=
      "<table class=\"files new\">\n<thead><tr><th>File<th>Size<th>Date<th>Description"
      "<th>Directory</thead>\n";
  // The head must go out before the loop, which reuses html for the rows.
  out.Write(html);
  for (const NewFile& file : files) {
    html = "<tr><td><a href=\"" + file.href + "\">";
    AppendHtmlEscaped(html, file.file.name);
    html += "</a><td>";
    AppendHtmlEscaped(html, file.file.size);
    html += "<td>";
    AppendHtmlEscaped(html, file.file.when);
    html += "<td>";
    AppendHtmlEscaped(html, file.file.description);
    html += "<td>";
    AppendHtmlEscaped(html, file.directory);
    html += " (";
    AppendHtmlEscaped(html, file.conference);
    html += ")\n";
    out.Write(html);
  }
  out.Write("</table>\n" + SiteLinks(heading.site_title, true) + std::string(kSitePageEnd));
  out.Close();
}

void WriteFeed(Disk& disk, const std::string& folder, const NewFilesHeading& heading,
               const std::vector<NewFile>& files) {
  HostFileWriter out(disk, folder + "/" + std::string(kNewFilesFeed));
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n<title>";
  AppendXml(xml, heading.site_title);
  xml += ": new files</title>\n<id>urn:trelk:newfiles:";
  // The feed's id rests on the title, so a renamed site becomes a new feed to its readers.
  xml += PercentEncoded(heading.site_title);
  xml += "</id>\n<updated>" + AtomMoment(heading.updated) + "</updated>\n<author><name>";
  AppendXml(xml, heading.site_title);
  xml += "</name></author>\n<link rel=\"alternate\" type=\"text/html\" href=\"" +
         std::string(kNewFilesPage) + "\"/>\n<link rel=\"self\" href=\"" +
         std::string(kNewFilesFeed) + "\"/>\n";
  out.Write(xml);
  for (const NewFile& file : files) {
    xml = "<entry>\n<title>";
    AppendXml(xml, file.file.name);
    // The entry has a day but no time, so midnight UTC stands in, whatever the offset of the
    // feed's own moment. The date must be present.
    xml += "</title>\n<id>" + NewFileId(file) + "</id>\n<updated>" + IsoDateText(*file.file.date) +
           "T00:00:00Z</updated>\n<link rel=\"alternate\" type=\"text/html\" href=\"" + file.href +
           "\"/>\n<category term=\"";
    AppendXml(xml, file.directory);
    xml += "\"/>\n<summary>";
    AppendXml(xml, file.file.description);
    xml += " (";
    AppendXml(xml, file.directory);
    xml += ", ";
    AppendXml(xml, file.conference);
    xml += " conference; ";
    AppendXml(xml, file.file.size);
    xml += " bytes)</summary>\n</entry>\n";
    out.Write(xml);
  }
  out.Write("</feed>\n");
  out.Close();
}

}  // namespace

// The name's colons are encoded too, so they can't pass for separators: key "1-3" and name "A
// B.ZIP" of 1 May 2024 give urn:trelk:file:1-3:A%20B.ZIP:2024-05-01. A changed description or link
// keeps the id; a changed date makes a new one.
std::string NewFileId(const NewFile& file) {
  return "urn:trelk:file:" + file.key + ":" + PercentEncoded(file.file.name) + ":" +
         IsoDateText(*file.file.date);
}

// The list is taken by value, so sorting leaves the caller's own order alone.
void WriteNewFilesPages(Disk& disk, const std::string& folder, const NewFilesHeading& heading,
                        std::vector<NewFile> files) {
  // Every file needs a date, as it is read here unchecked. The comparison must stay strict: with
  // ">=" two files of one day would each come before the other, which the sort does not allow.
  std::stable_sort(files.begin(), files.end(), [](const NewFile& a, const NewFile& b) {
    return DayNumber(*a.file.date) > DayNumber(*b.file.date);
  });
  WritePage(disk, folder, heading, files);
  WriteFeed(disk, folder, heading, files);
}

}  // namespace trelk
