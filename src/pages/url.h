// Download URLs for the feed and the JSON listing: a file's name
// percent-encoded after its area's URL prefix, resolved against the base URL
// as a browser resolves a link (RFC 3986, section 5).
#pragma once

#include <string>
#include <string_view>

namespace fbpage {

// Appends `name` with every byte outside A-Z a-z 0-9 - . _ ~ ! $ & ' ( ) * +
// , ; = : @ as %XX: the same bytes a page's link encodes.
void AppendPercentEncoded(std::string& out, std::string_view name);

// `reference` resolved against the absolute URL `base`: a reference with a
// scheme stands as it is; "//host/..." takes the base's scheme; "/..." the
// base's scheme and host; any other the base's path up to its last "/".
// Dot segments are removed; the base's query and fragment never carry over.
std::string ResolveUrl(std::string_view base, std::string_view reference);

// The host of the absolute URL `base`, without user information or port.
std::string_view UrlHost(std::string_view base);

}  // namespace fbpage
