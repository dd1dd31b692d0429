/*
 * Builds the feed as strings to be joined in order: the head, the entries, the end. File names and
 * descriptions are converted from code page 437, while titles, area codes and URLs take the
 * sysop's text conversion; both are XML-escaped only after that. Ids and links are percent-encoded
 * while being put together, then escaped as a whole.
 */
#include "pages/atom_feed.h"

#include "pages/url.h"
#include "pages/utf8_text.h"
#include "text/utc_time.h"

namespace fbpage {
namespace {

// Appends a file base text as XML text.
void AppendBaseText(std::string& out, std::string_view text) {
  std::string utf8;
  AppendCp437AsUtf8(utf8, text);
  AppendXmlEscaped(out, utf8);
}

// Appends a text of the sysop's as XML text.
void AppendSysopText(std::string& out, std::string_view text) { AppendXmlEscaped(out, SysopTextAsUtf8(text)); }

}  // namespace

// Only the name is encoded, so the prefix keeps its slashes: "files/" and "A B.ZIP" give
// "files/A%20B.ZIP" before resolving.
std::string DownloadUrl(std::string_view baseUrl, std::string_view urlPrefix, std::string_view fileName) {
  std::string reference(urlPrefix);
  AppendPercentEncoded(reference, fileName);
  return ResolveUrl(baseUrl, reference);
}

std::string EntryId(std::string_view baseUrl, const NewEntry& entry, std::string_view areaCode) {
  std::string id = "tag:";
  AppendPercentEncoded(id, UrlHost(baseUrl));
  id += ',';
  id += IsoDate(entry.uploadTime);
  id += ':';
  AppendPercentEncoded(id, areaCode);
  id += '/';
  AppendPercentEncoded(id, entry.fileName);
  id += '/';
  // The full time tells apart two uploads of the same name in one area on the same day, which the
  // date alone would not.
  id += std::to_string(entry.uploadTime);
  return id;
}

std::string FeedHead(std::string_view title, std::string_view baseUrl, std::uint32_t updated) {
  std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n";
  head += "  <title>";
  AppendSysopText(head, title);
  head += "</title>\n  <id>";
  AppendXmlEscaped(head, SysopTextAsUtf8(baseUrl));
  head += "</id>\n  <link href=\"";
  AppendXmlEscaped(head, SysopTextAsUtf8(baseUrl));
  head += "\"/>\n  <updated>";
  head += IsoDateTime(updated);
  head += "</updated>\n  <author><name>";
  // The entries carry no author of their own, and Atom then requires one on the feed; the host
  // name fills that place.
  AppendSysopText(head, UrlHost(baseUrl));
  head += "</name></author>\n  <generator>fbpage</generator>\n";
  return head;
}

std::string FeedEntry(const NewEntry& entry, const ListedArea& area, std::string_view baseUrl) {
  std::string xml = "  <entry>\n    <title>";
  AppendBaseText(xml, entry.fileName);
  xml += "</title>\n    <id>";
  AppendXmlEscaped(xml, SysopTextAsUtf8(EntryId(baseUrl, entry, area.code)));
  xml += "</id>\n    <updated>";
  xml += IsoDateTime(entry.uploadTime);
  xml += "</updated>\n    <link href=\"";
  AppendXmlEscaped(xml, SysopTextAsUtf8(DownloadUrl(baseUrl, area.urlPrefix, entry.fileName)));
  xml += "\"/>\n    <category term=\"";
  AppendSysopText(xml, area.code);
  xml += "\" label=\"";
  AppendSysopText(xml, area.title);
  xml += "\"/>\n";
  if (!entry.description.empty()) {
    xml += "    <summary>";
    AppendBaseText(xml, entry.description);
    xml += "</summary>\n";
  }
  xml += "  </entry>\n";
  return xml;
}

std::string FeedEnd() { return "</feed>\n"; }

}  // namespace fbpage
