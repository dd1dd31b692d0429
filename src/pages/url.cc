/*
 * Resolves a link's reference against a base URL and encodes file names so that they can stand in
 * a URL. Split cuts both URLs into views of the caller's text, ResolveUrl picks each part from the
 * reference or the base, RemoveDotSegments tidies the path, and the parts are joined again. The
 * base must be absolute: unless the reference has a scheme of its own, the result starts with the
 * base's.
 */
#include "pages/url.h"

#include "pages/html_escape.h"

namespace fbpage {
namespace {

// The parts of a URL reference (RFC 3986, appendix B); a part that is not
// there is empty and not `has...`.
struct UrlParts {
  std::string_view scheme, authority, path, query, fragment;
  bool hasScheme = false, hasAuthority = false, hasQuery = false, hasFragment = false;
};

// Cuts the end off first: a "?" after "#" belongs to the fragment, and a ":" in the query or
// fragment must not be taken for a scheme's. "//h/a?b#c" gives authority "h", path "/a", query "b"
// and fragment "c".
UrlParts Split(std::string_view url) {
  UrlParts parts;
  if (const std::size_t hash = url.find('#'); hash != std::string_view::npos) {
    parts.fragment = url.substr(hash + 1);
    parts.hasFragment = true;
    url = url.substr(0, hash);
  }
  if (const std::size_t question = url.find('?'); question != std::string_view::npos) {
    parts.query = url.substr(question + 1);
    parts.hasQuery = true;
    url = url.substr(0, question);
  }
  // A scheme is a letter and letters, digits, + - . before the first ":",
  // with no "/" before it.
  if (const std::size_t colon = url.find(':'); colon != std::string_view::npos && colon > 0) {
    const std::string_view scheme = url.substr(0, colon);
    bool sound = (scheme[0] >= 'A' && scheme[0] <= 'Z') || (scheme[0] >= 'a' && scheme[0] <= 'z');
    // A "/" fails this test too, so "a/b:c" is left whole as a path.
    for (const char c : scheme) {
      sound = sound && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '-' || c == '.');
    }
    if (sound) {
      parts.scheme = scheme;
      parts.hasScheme = true;
      url = url.substr(colon + 1);
    }
  }
  if (url.starts_with("//")) {
    url = url.substr(2);
    const std::size_t slash = url.find('/');
    parts.authority = url.substr(0, slash);
    parts.hasAuthority = true;
    url = slash == std::string_view::npos ? std::string_view{} : url.substr(slash);
  }
  parts.path = url;
  return parts;
}

// RFC 3986, 5.2.4.
std::string RemoveDotSegments(std::string_view input) {
  // Segments move to the output with their leading "/", and ".." takes the last one back. For
  // "/a/b/../c" the output grows to "/a/b", shrinks to "/a" and ends as "/a/c".
  std::string output;
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./")) {
      input.remove_prefix(2);
    } else if (input.starts_with("/./")) {
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../") || input == "/..") {
      // A closing "/.." leaves "/" as input, so the result still ends with a slash. At the root
      // the output is already empty, and a further ".." just disappears.
      input = input.size() == 3 ? std::string_view("/") : input.substr(3);
      const std::size_t last = output.rfind('/');
      output.resize(last == std::string::npos ? 0 : last);
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      // The search skips a leading "/": found at 0, it would move nothing and the loop would never
      // end.
      const std::size_t next = input.find('/', input.front() == '/' ? 1 : 0);
      output += input.substr(0, next);
      input = next == std::string_view::npos ? std::string_view{} : input.substr(next);
    }
  }
  return output;
}

}  // namespace

void AppendPercentEncoded(std::string& out, std::string_view name) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : name) {
    if (StaysInHref(static_cast<unsigned char>(c))) {
      out += c;
    } else {
      // Unsigned, since a byte above 0x7F in a signed char would give a negative index; 0x82
      // becomes %82.
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
}

std::string ResolveUrl(std::string_view base, std::string_view reference) {
  const UrlParts b = Split(base);
  const UrlParts r = Split(reference);
  std::string_view scheme = b.scheme, authority = b.authority, query;
  bool hasAuthority = b.hasAuthority, hasQuery = false;
  std::string path;
  if (r.hasScheme) {
    scheme = r.scheme;
    authority = r.authority;
    hasAuthority = r.hasAuthority;
    path = RemoveDotSegments(r.path);
    query = r.query;
    hasQuery = r.hasQuery;
  } else if (r.hasAuthority) {
    authority = r.authority;
    path = RemoveDotSegments(r.path);
    query = r.query;
    hasQuery = r.hasQuery;
  } else if (r.path.empty()) {
    // An empty path means the base's own document, whose query stays unless the reference brings
    // one.
    path = b.path;
    query = r.hasQuery ? r.query : b.query;
    hasQuery = r.hasQuery || b.hasQuery;
  } else {
    if (r.path.front() == '/') {
      path = RemoveDotSegments(r.path);
    } else if (b.hasAuthority && b.path.empty()) {
      // Without this slash the first segment would run into the host.
      path = RemoveDotSegments("/" + std::string(r.path));
    } else {
      // The base's last segment gives way: "/a/index.htm" with "x.zip" gives "/a/x.zip".
      const std::size_t slash = b.path.rfind('/');
      const std::string merged =
          std::string(slash == std::string_view::npos ? std::string_view{} : b.path.substr(0, slash + 1)) +
          std::string(r.path);
      path = RemoveDotSegments(merged);
    }
    query = r.query;
    hasQuery = r.hasQuery;
  }
  std::string url(scheme);
  url += ':';
  if (hasAuthority) {
    url += "//";
    url += authority;
  }
  url += path;
  if (hasQuery) {
    url += '?';
    url += query;
  }
  if (r.hasFragment) {
    url += '#';
    url += r.fragment;
  }
  return url;
}

// The view returned points into `base`. Brackets are looked for before a port because an IPv6 host
// has colons of its own: "u@[::1]:80" gives "[::1]".
std::string_view UrlHost(std::string_view base) {
  std::string_view authority = Split(base).authority;
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.starts_with('[')) return authority.substr(0, authority.find(']') + 1);
  return authority.substr(0, authority.find(':'));
}

}  // namespace fbpage
