/*
 * Collects what is new while a run reads its areas and turns it into up to three files: the newest
 * page, the feed and the JSON listing. The calls share one WhatsNew and come in order:
 * StartWhatsNew, then for each area BeginArea, TakeEntry per file and EndArea, and at last
 * FinishWhatsNew, or DropWhatsNew to give up. RestartArea takes an area back to its beginning when
 * it has to be read again. The listing is written as the entries arrive, while the newest page and
 * the feed wait for FinishWhatsNew, since their order is known only after the last area.
 */
#include "app/whats_new.h"

#include <algorithm>
#include <utility>

#include "pages/atom_feed.h"
#include "pages/json_listing.h"
#include "pages/new_page.h"
#include "pages/url.h"
#include "pages/utf8_text.h"

namespace fbpage {
namespace {

using platform::Check;

// The places a failed create, close or publish is reported at. The place of a write is not among
// them: Write takes it with each call.
constexpr PagePlaces kNewPagePlaces = {Place::kCreateNewPage, Place::kCloseNewPage, Place::kPublishNewPage};
constexpr PagePlaces kFeedPlaces = {Place::kCreateFeed, Place::kCloseFeed, Place::kPublishFeed};
constexpr PagePlaces kListingPlaces = {Place::kCreateListing, Place::kCloseListing, Place::kPublishListing};
// Signed and 64 bits wide for the sake of the product: 36500 days are 3153600000 seconds, more
// than a signed 32-bit number holds.
constexpr std::int64_t kSecondsPerDay = 86400;

Failure Write(PageFile& file, Place place, const std::string& bytes) {
  return Check(place, WriteLineBytes(file.writer, bytes.data(), bytes.size()), file.path);
}

// The place comes from the file itself, so the one function serves all three outputs. The file
// must be closed by then.
Failure Publish(PageFile& file) { return Check(file.places.publish, PublishText(file.writer, file.path), file.path); }

// Writes and closes the page but does not publish it. A failure returns at once with the page
// unfinished, and FinishWhatsNew then drops it.
Failure WriteNewPage(const WhatsNew& whatsNew, const std::vector<NewEntry>& newest, PageFile& page) {
  const Settings& settings = *whatsNew.settings;
  const bool modern = settings.layout == Layout::kModern;
  const PageLook look{settings.language, settings.stylesheet};
  // A modern page's title must not be empty.
  const std::string_view title = modern && settings.newTitle.empty() ? std::string_view("New files") : settings.newTitle;
  FBPAGE_RETURN_IF_FAILED(CreatePage(page, ComposePath(whatsNew.outputDir, settings.newPage.name), kNewPagePlaces));
  FBPAGE_RETURN_IF_FAILED(Write(page, Place::kWriteNewPage,
                                modern ? ModernNewPageStart(look, title, whatsNew.indexPage) : NewPageHead(title)));
  for (const NewEntry& entry : newest) {
    // entry.area is the index TakeEntry handed over with the upload, so areas must keep its order
    // and its elements until the end of the run.
    const ListedArea& area = whatsNew.areas[entry.area];
    FBPAGE_RETURN_IF_FAILED(Write(page, Place::kWriteNewPage,
                                  modern ? ModernNewPageEntry(entry, area, settings.dateFormat)
                                         : NewPageEntry(entry, area, settings.dateFormat)));
  }
  FBPAGE_RETURN_IF_FAILED(
      Write(page, Place::kWriteNewPage, modern ? ModernNewPageEnd(whatsNew.indexPage) : NewPageEnd()));
  return Check(Place::kCloseNewPage, CloseText(page.writer), page.path);
}

Failure WriteFeed(const WhatsNew& whatsNew, const std::vector<NewEntry>& newest, PageFile& feed) {
  const Settings& settings = *whatsNew.settings;
  FBPAGE_RETURN_IF_FAILED(CreatePage(feed, ComposePath(whatsNew.outputDir, settings.feedFile.name), kFeedPlaces));
  // The entries come newest first, so the front one has the latest upload time of the whole feed;
  // with no entry there is no time to take, and 0 is given.
  const std::uint32_t updated = newest.empty() ? 0 : newest.front().uploadTime;
  FBPAGE_RETURN_IF_FAILED(Write(feed, Place::kWriteFeed, FeedHead(settings.feedTitle, settings.feedBaseUrl, updated)));
  for (const NewEntry& entry : newest) {
    FBPAGE_RETURN_IF_FAILED(
        Write(feed, Place::kWriteFeed, FeedEntry(entry, whatsNew.areas[entry.area], settings.feedBaseUrl)));
  }
  FBPAGE_RETURN_IF_FAILED(Write(feed, Place::kWriteFeed, FeedEnd()));
  return Check(Place::kCloseFeed, CloseText(feed.writer), feed.path);
}

// Everything written and closed first, then published, so that a failure
// in writing leaves each file as it was before the run.
Failure WriteAndPublish(WhatsNew& whatsNew, PageFile& newPage, PageFile& feed) {
  const Settings& settings = *whatsNew.settings;
  const std::vector<NewEntry> newest = TakeNewestFirst(whatsNew.newest);
  if (settings.newPage.asked()) FBPAGE_RETURN_IF_FAILED(WriteNewPage(whatsNew, newest, newPage));
  if (settings.feedFile.asked()) FBPAGE_RETURN_IF_FAILED(WriteFeed(whatsNew, newest, feed));
  if (whatsNew.listingOpen) {
    // The listing still lacks its end here, as areas were added to it until now; JsonEnd is told
    // whether there was at least one.
    FBPAGE_RETURN_IF_FAILED(Write(whatsNew.listing, Place::kWriteListing, JsonEnd(!whatsNew.areas.empty())));
    FBPAGE_RETURN_IF_FAILED(Check(Place::kCloseListing, CloseText(whatsNew.listing.writer), whatsNew.listing.path));
  }
  // From here on files are replaced one after the other, not together: when publishing the feed
  // fails, the newest page has been dealt with already and the listing has not.
  if (settings.newPage.asked()) FBPAGE_RETURN_IF_FAILED(Publish(newPage));
  if (settings.feedFile.asked()) FBPAGE_RETURN_IF_FAILED(Publish(feed));
  if (whatsNew.listingOpen) FBPAGE_RETURN_IF_FAILED(Publish(whatsNew.listing));
  return {};
}

}  // namespace

// Only a named output counts. Days, titles or a base URL without one start nothing.
bool WantsWhatsNew(const Settings& settings) {
  return settings.newPage.asked() || settings.feedFile.asked() || settings.jsonFile.asked();
}

Failure StartWhatsNew(WhatsNew& whatsNew, const Settings& settings, std::string outputDir, std::string indexPage,
                      std::int64_t now) {
  // Only the address is kept, so the settings must outlive `whatsNew`.
  whatsNew.settings = &settings;
  whatsNew.outputDir = std::move(outputDir);
  whatsNew.indexPage = std::move(indexPage);
  whatsNew.wantsNewest = settings.newPage.asked() || settings.feedFile.asked();
  if (whatsNew.wantsNewest) {
    // With now = 1000000 and 7 days, since is 1000000 - 604800 = 395200. With 30 days the
    // difference is negative and becomes 0, the same as for newDays 0, which sets no age limit.
    // The clamp is also what lets the cast below keep the value.
    const std::int64_t since =
        settings.newDays == 0 ? 0 : std::clamp<std::int64_t>(now - settings.newDays * kSecondsPerDay, 0, UINT32_MAX);
    whatsNew.newest = StartNewest(settings.newMost, static_cast<std::uint32_t>(since));
  }
  if (!settings.jsonFile.asked()) return {};
  FBPAGE_RETURN_IF_FAILED(
      CreatePage(whatsNew.listing, ComposePath(whatsNew.outputDir, settings.jsonFile.name), kListingPlaces));
  // Set before the first write, so that DropWhatsNew still removes the listing when that write
  // fails.
  whatsNew.listingOpen = true;
  return Write(whatsNew.listing, Place::kWriteListing, JsonStart());
}

Failure BeginArea(WhatsNew& whatsNew, const AreaEntry& area) {
  const std::string_view baseUrl = whatsNew.settings->feedBaseUrl;
  const std::string prefix(area.urlPrefix.view());
  // The area is recorded even when no listing is open, because the newest page and the feed look
  // it up by index. Without a base URL the prefix is taken as it stands, otherwise resolved
  // against it.
  whatsNew.areas.push_back({std::string(area.areaCode.view()), std::string(area.areaTitle.view()),
                            std::string(area.pageName.view()), prefix, false,
                            SysopTextAsUtf8(baseUrl.empty() ? prefix : ResolveUrl(baseUrl, prefix))});
  whatsNew.anyFileInArea = false;
  // The mark has to be set before the area's first file is offered: it is what TakeBackArea
  // returns to.
  if (whatsNew.wantsNewest) MarkArea(whatsNew.newest);
  if (!whatsNew.listingOpen) return {};
  FBPAGE_RETURN_IF_FAILED(
      Write(whatsNew.listing, Place::kWriteListing, JsonAreaStart(whatsNew.areas.back(), whatsNew.areas.size() == 1)));
  // Taken after the area's start has been written, so a restart rewinds to just behind it and the
  // start is not written twice.
  whatsNew.areaFilesAt = WrittenSoFar(whatsNew.listing.writer);
  return {};
}

// The area's element in `areas` and its start in the listing stay. Clearing anyFileInArea makes
// the next file count as the area's first again, as the ones before it are gone.
Failure RestartArea(WhatsNew& whatsNew) {
  if (whatsNew.wantsNewest) TakeBackArea(whatsNew.newest);
  whatsNew.anyFileInArea = false;
  if (!whatsNew.listingOpen) return {};
  return Check(Place::kWriteListing, RewindText(whatsNew.listing.writer, whatsNew.areaFilesAt), whatsNew.listing.path);
}

Failure TakeEntry(WhatsNew& whatsNew, const PageEntry& entry) {
  // Needs a BeginArea before it: with no area the subtraction would wrap around.
  const std::size_t area = whatsNew.areas.size() - 1;
  if (whatsNew.wantsNewest) OfferNewest(whatsNew.newest, area, entry);
  if (!whatsNew.listingOpen) return {};
  whatsNew.composed.clear();
  // The last argument is true for the area's first file only, so the flag must change after this
  // call, not before.
  AppendJsonFile(whatsNew.composed, entry, whatsNew.areas[area], whatsNew.settings->feedBaseUrl,
                 !whatsNew.anyFileInArea);
  whatsNew.anyFileInArea = true;
  return Write(whatsNew.listing, Place::kWriteListing, whatsNew.composed);
}

Failure EndArea(WhatsNew& whatsNew, bool missing) {
  // Set before the listing's area end is composed, which is given this element.
  whatsNew.areas.back().missing = missing;
  if (!whatsNew.listingOpen) return {};
  return Write(whatsNew.listing, Place::kWriteListing, JsonAreaEnd(whatsNew.areas.back(), whatsNew.anyFileInArea));
}

// On failure all three files are dropped, the listing too. listingOpen is cleared either way, so a
// DropWhatsNew afterwards does nothing.
Failure FinishWhatsNew(WhatsNew& whatsNew) {
  PageFile newPage, feed;
  Failure failure = WriteAndPublish(whatsNew, newPage, feed);
  if (failure.failed()) {
    DropPage(newPage);
    DropPage(feed);
    DropPage(whatsNew.listing);
  }
  whatsNew.listingOpen = false;
  return failure;
}

// For a run that ends before FinishWhatsNew. Only the listing can be open then, as the other two
// files are created inside FinishWhatsNew, which drops them itself on failure. A second call does
// nothing.
void DropWhatsNew(WhatsNew& whatsNew) {
  if (whatsNew.listingOpen) DropPage(whatsNew.listing);
  whatsNew.listingOpen = false;
}

}  // namespace fbpage
