/*
 * Cuts the executable's path after its last slash; a directory longer than 255 bytes loses its
 * end.
 */
#include "text/program_directory.h"

#include "platform/process.h"

namespace fbpage {

ShortText ProgramDirectory() {
  const std::string path = platform::ExecutablePath();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ShortText();
  return ShortText(std::string_view(path).substr(0, slash + 1));
}

}  // namespace fbpage
