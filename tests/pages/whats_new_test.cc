// The parts of the newest page, the feed and the JSON listing, on values.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "pages/atom_feed.h"
#include "pages/entry_columns.h"
#include "pages/json_listing.h"
#include "pages/new_page.h"
#include "pages/newest.h"
#include "pages/page_lines.h"
#include "pages/url.h"
#include "pages/utf8_text.h"

namespace fbpage {
namespace {

// Size text, name and time are the only fields always filled here; downloads, uploader and
// extended lines keep PageEntry's defaults until a test sets them. The fixed "1234" is read
// nowhere as a real size.
PageEntry Entry(std::string name, std::uint32_t time, std::string description = "About it") {
  PageEntry entry;
  entry.fileName.Assign(name);
  entry.sizeText.Assign("1234");
  entry.description.Assign(description);
  entry.uploadTime = time;
  return entry;
}

TEST(ColumnsTest, FieldsStandAfterTheSizeInTheOrderAsked) {
  PageEntry entry = Entry("A.ZIP", 1700000000);
  entry.downloads = 70000;
  // The byte \x8e is CP437 for A with diaeresis, so this one name shows both the markup escape
  // (&amp;) and the code page turned into a numeric reference (&#196;).
  entry.uploader.Assign("Bob & \x8e");
  const struct {
    const char* name;
    std::vector<Column> columns;
    std::string dateFormat;
    std::string html;
  } rows[] = {
      {"none", {}, "", ""},
      {"date", {Column::kDate}, "", "     uploaded: <b>2023-11-14</b>"},
      {"date by a pattern", {Column::kDate}, "%d %b %Y", "     uploaded: <b>14 Nov 2023</b>"},
      {"all, uploader first", {Column::kUploader, Column::kDate, Column::kDownloads}, "",
       "     uploader: <b>Bob &amp; &#196;</b>     uploaded: <b>2023-11-14</b>     downloads: <b>70,000</b>"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ColumnsHtml(row.columns, row.dateFormat, entry), row.html);
  }
  // Nothing to show is left out: no date, an anonymous upload's empty uploader.
  const PageEntry bare = Entry("B.ZIP", 0);
  // A count of zero is a value, not an absence: downloads still prints, while the two columns
  // asked for before it leave neither label nor spacing behind.
  EXPECT_EQ(ColumnsHtml({Column::kDate, Column::kUploader, Column::kDownloads}, "", bare),
            "     downloads: <b>0</b>");
}

TEST(ColumnsTest, TheLinkLineIsAsWithoutSettingsWhenNoColumnIsAsked) {
  std::vector<char> space(kLineSpace);
  const ShortText prefix("/dl/");
  // ComposeLinkLine fills the caller's buffer and returns the length. The string is built only
  // after both arguments are evaluated, so the bytes are there by then, and `plain` is a copy that
  // survives the reuse of `space` below.
  const std::string plain(space.data(), ComposeLinkLine(space.data(), prefix, "A.ZIP", "1234"));
  EXPECT_EQ(plain, "<pre><a href=\"/dl/A.ZIP\">A.ZIP</a>     filesize: <b>1,234</b></pre>");
  EXPECT_EQ(std::string(space.data(), ComposeLinkLine(space.data(), prefix, "A.ZIP", "1234", {})), plain);
  // The columns text is already HTML, so it goes in before the closing tag as it stands, without a
  // second escaping.
  EXPECT_EQ(std::string(space.data(), ComposeLinkLine(space.data(), prefix, "A.ZIP", "1234",
                                                      "     uploaded: <b>2023-11-14</b>")),
            "<pre><a href=\"/dl/A.ZIP\">A.ZIP</a>     filesize: <b>1,234</b>     uploaded: <b>2023-11-14</b></pre>");
}

// The newest kept against the same files sorted whole, over many sizes
// of `most` and files with many equal times.
TEST(NewestTest, KeepsTheSameEntriesAsAFullSortWouldInTheSameOrder) {
  // A fixed seed gives the same times on every run, so a failure can be repeated.
  std::mt19937 random(25);
  for (const std::size_t most : {1u, 2u, 7u, 200u, 1000u}) {
    SCOPED_TRACE(most);
    NewestUploads newest = StartNewest(most, 1000);
    struct Offered {
      std::uint32_t time;
      std::uint64_t arrival;
      std::string name;
    };
    std::vector<Offered> all;
    for (std::uint64_t i = 0; i < 600; ++i) {
      // About a third of the times fall anywhere in 0 to 1999, on both sides of the cutoff of
      // 1000. The others share the 50 values 1000 to 1049, so equal times are frequent and the
      // order among them matters.
      const std::uint32_t time = random() % 3 == 0 ? random() % 2000 : 1000 + random() % 50;
      std::string name = std::to_string(i);
      name.insert(name.begin(), 'F');
      OfferNewest(newest, i % 3, Entry(name, time));
      // The cutoff given to StartNewest is inclusive: a file uploaded exactly at 1000 counts.
      if (time >= 1000) all.push_back({time, i, name});
    }
    // Newest first, and among equal times the one offered first. Arrivals are unique, so no two
    // elements compare equal and the unstable std::sort has just one possible result.
    std::sort(all.begin(), all.end(), [](const Offered& a, const Offered& b) {
      return a.time != b.time ? a.time > b.time : a.arrival < b.arrival;
    });
    // With `most` at 1000 and only 600 files offered, the smaller number wins, so the resize can
    // only shrink the list and never adds blank entries.
    all.resize(std::min(all.size(), most));
    const std::vector<NewEntry> kept = TakeNewestFirst(newest);
    ASSERT_EQ(kept.size(), all.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i].fileName, all[i].name);
      EXPECT_EQ(kept[i].uploadTime, all[i].time);
      EXPECT_EQ(kept[i].area, all[i].arrival % 3);
    }
  }
}

// An area read again gives what it would have given read once.
TEST(NewestTest, AnAreaTakenBackAndOfferedAgainGivesTheSameAsOnce) {
  // Names differ between areas (area 1 starts at "1000"). Times repeat after seven files, so files
  // 0 and 7 tie and arrival has to decide.
  const auto offer = [](NewestUploads& newest, std::size_t area, std::uint32_t first, int count) {
    for (int i = 0; i < count; ++i) {
      std::string name = std::to_string(area * 1000 + static_cast<std::size_t>(i));
      OfferNewest(newest, area, Entry(name, first + static_cast<std::uint32_t>(i % 7)));
    }
  };
  NewestUploads once = StartNewest(5, 0);
  NewestUploads twice = StartNewest(5, 0);
  // The second mark is set after area 0 and before area 1, so taking back returns to the state
  // with area 0 complete.
  for (NewestUploads* newest : {&once, &twice}) {
    MarkArea(*newest);
    offer(*newest, 0, 100, 9);
    MarkArea(*newest);
  }
  offer(once, 1, 103, 9);
  // Times 103 to 106 rank ahead of area 0's files at 102 and 103 in a list of five, so taking back
  // must undo what these four displaced as well as the four themselves.
  offer(twice, 1, 103, 4);  // a first read cut short
  TakeBackArea(twice);
  offer(twice, 1, 103, 9);
  const std::vector<NewEntry> a = TakeNewestFirst(once), b = TakeNewestFirst(twice);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].fileName, b[i].fileName);
    // Arrival is compared too, since names alone would still agree if the numbering were not set
    // back along with the area.
    EXPECT_EQ(a[i].arrival, b[i].arrival);
  }
}

TEST(NewestTest, AFileWithoutADateIsNeverNewAndAnEmptyDescriptionTakesTheFirstExtendedLine) {
  NewestUploads newest = StartNewest(10, 0);
  // The cutoff is 0 as well, so the comparison with it would let this file in; a time of 0 has to
  // be refused on its own account.
  OfferNewest(newest, 0, Entry("UNDATED.ZIP", 0));
  PageEntry described = Entry("D.ZIP", 5, "");
  // Each line is preceded by its length byte: 0, then 5 and "Line2", seven bytes in all. The
  // length is passed because the leading NUL would otherwise end the string at once.
  const std::string packed("\0\x05Line2", 7);  // an empty line, then "Line2"
  described.extended = ExtendedLines{packed};
  OfferNewest(newest, 1, described);
  const std::vector<NewEntry> kept = TakeNewestFirst(newest);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].fileName, "D.ZIP");
  EXPECT_EQ(kept[0].description, "Line2");
}

// The more a reference states, the less it takes from the base: a scheme replaces everything, "//"
// keeps the scheme, "/" keeps scheme and authority, and other paths replace what follows the base
// path's last slash. Thus /files/new.xml with dl/A.ZIP gives /files/dl/A.ZIP.
TEST(UrlTest, ResolvesAsABrowserResolvesALink) {
  const struct {
    const char* name;
    std::string base, reference, url;
  } rows[] = {
      {"absolute path", "https://bbs.example.org/files/", "/dl/up/A.ZIP", "https://bbs.example.org/dl/up/A.ZIP"},
      {"relative path", "https://bbs.example.org/files/new.xml", "dl/A.ZIP", "https://bbs.example.org/files/dl/A.ZIP"},
      {"host without a path", "https://bbs.example.org", "dl/A.ZIP", "https://bbs.example.org/dl/A.ZIP"},
      {"dot segments", "https://bbs.example.org/a/b/", "../dl/./A.ZIP", "https://bbs.example.org/a/dl/A.ZIP"},
      {"above the root", "http://h/a/", "../../x", "http://h/x"},
      {"another host", "https://bbs.example.org/", "//cdn.example.net/dl/A.ZIP", "https://cdn.example.net/dl/A.ZIP"},
      {"a full URL", "https://bbs.example.org/", "ftp://ftp.example.org/pub/A.ZIP", "ftp://ftp.example.org/pub/A.ZIP"},
      {"the base's query is dropped", "https://h/p/?q=1#top", "dl/A.ZIP", "https://h/p/dl/A.ZIP"},
      {"a port and user kept", "http://u@h:8080/x", "/dl/", "http://u@h:8080/dl/"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ResolveUrl(row.base, row.reference), row.url);
  }
  EXPECT_EQ(UrlHost("http://u@bbs.example.org:8080/x"), "bbs.example.org");
  // Left bare, the # would start a fragment and cut the file name short in the request.
  EXPECT_EQ(DownloadUrl("https://h/", "/dl/up/", "my file #1.zip"), "https://h/dl/up/my%20file%20%231.zip");
}

TEST(Utf8Test, FileBaseTextIsCp437AndTheSysopsIsKeptWhenItIsUtf8) {
  std::string out;
  // Control bytes become the CP437 pictures, except that a tab stays a tab and a NUL is dropped.
  AppendCp437AsUtf8(out, std::string("\xb0\x01\t\x7f", 4) + std::string(1, '\0') + "A");
  EXPECT_EQ(out, "\u2591\u263a\t\u2302A");
  EXPECT_EQ(SysopTextAsUtf8("Caf\xc3\xa9"), "Caf\xc3\xa9");
  EXPECT_EQ(SysopTextAsUtf8("Caf\x82"), "Caf\xc3\xa9");  // CP437 0x82 is e acute
  EXPECT_FALSE(IsCleanUtf8("\xc0\xaf"));                  // overlong
  EXPECT_FALSE(IsCleanUtf8("\xed\xa0\x80"));              // a surrogate
  // Well-formed UTF-8, yet refused because of the control character.
  EXPECT_FALSE(IsCleanUtf8("a\x01"));
  std::string json;
  AppendJsonString(json, "q\"b\\\t\x1f");
  EXPECT_EQ(json, "\"q\\\"b\\\\\\t\\u001f\"");
}

TEST(Utf8Test, AFileBaseTextAsJsonIsItsUtf8AsJsonForEveryByte) {
  std::string every;
  // The counter is an int because a char could never reach 256 and the loop would not end.
  for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
  std::string utf8, want, got;
  AppendCp437AsUtf8(utf8, every);
  AppendJsonString(want, utf8);
  AppendCp437AsJsonString(got, every);
  EXPECT_EQ(got, want);
}

TEST(FeedTest, AnEntryHasAStableIdItsUploadTimeAndAnAbsoluteLink) {
  const ListedArea area{"UPLOADS", "Uploads & more", "uploads.htm", "/dl/up/", false};
  NewestUploads newest = StartNewest(1, 0);
  OfferNewest(newest, 0, Entry("A&B.ZIP", 1700000000, "Box \xdb <here>"));
  const NewEntry entry = TakeNewestFirst(newest).at(0);
  // The id holds the host, upload date, area code, name and time, but not the description or
  // download prefix, so changing those does not make feed readers see a new entry. The & is raw
  // here; FeedEntry escapes it for XML.
  EXPECT_EQ(EntryId("https://bbs.example.org/", entry, area.code),
            "tag:bbs.example.org,2023-11-14:UPLOADS/A&B.ZIP/1700000000");
  EXPECT_EQ(FeedEntry(entry, area, "https://bbs.example.org/"),
            "  <entry>\n"
            "    <title>A&amp;B.ZIP</title>\n"
            "    <id>tag:bbs.example.org,2023-11-14:UPLOADS/A&amp;B.ZIP/1700000000</id>\n"
            "    <updated>2023-11-14T22:13:20Z</updated>\n"
            "    <link href=\"https://bbs.example.org/dl/up/A&amp;B.ZIP\"/>\n"
            "    <category term=\"UPLOADS\" label=\"Uploads &amp; more\"/>\n"
            "    <summary>Box \u2588 &lt;here&gt;</summary>\n"
            "  </entry>\n");
  EXPECT_NE(FeedHead("New", "https://bbs.example.org/", 1700000000).find("<updated>2023-11-14T22:13:20Z</updated>"),
            std::string::npos);
}

TEST(NewPageTest, AnEntryShowsItsDateAreaLinkSizeAndDescription) {
  const ListedArea area{"UPLOADS", "Uploads", "uploads.htm", "/dl/up/", false};
  // Filled by position, so a change in the order of NewEntry's fields changes what these values
  // mean.
  NewEntry entry{1700000000, 0, 0, "A B.ZIP", "1234567", "Tom & \xdb"};
  // The link encodes the space as %20 while the visible name keeps it, and \xdb becomes a numeric
  // reference here, where the feed writes UTF-8.
  EXPECT_EQ(NewPageEntry(entry, area, ""),
            "<hr>\r\n"
            "<pre>2023-11-14  <a href=\"uploads.htm\">Uploads</a>  <a href=\"/dl/up/A%20B.ZIP\">A B.ZIP</a>"
            "     filesize: <b>1,234,567</b></pre>\r\n"
            "Tom &amp; &#9608;<br>\r\n");
}

TEST(JsonTest, AFileCarriesItsFieldsInUtf8) {
  const ListedArea area{"UPLOADS", "Uploads", "uploads.htm", "/dl/up/", false};
  // 4000000000 does not fit a signed 32-bit integer, so the date in 2096 appears only if the time
  // stays unsigned throughout.
  PageEntry entry = Entry("\x8e.ZIP", 4000000000u, "Tab\there");
  // Size text that is not wholly a number must give null, not the 12 it begins with.
  entry.sizeText.Assign("12x");
  entry.downloads = 3;
  const std::string packed("\x03one\0", 5);  // "one", then an empty line
  entry.extended = ExtendedLines{packed};
  // The name is converted to UTF-8, but the URL encodes the stored byte itself, %8E.
  EXPECT_EQ(JsonFile(entry, area, "", true),
            "\n      {\"name\": \"\u00c4.ZIP\", \"url\": \"/dl/up/%8E.ZIP\", \"size\": null, "
            "\"uploaded\": \"2096-10-02T07:06:40Z\", \"description\": \"Tab\\there\", \"extended\": [\"one\", \"\"], "
            "\"downloads\": 3}");
}

}  // namespace
}  // namespace fbpage
