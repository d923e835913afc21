/*
 * Hashes bytes in memory with GLib's checksum routine; a file is read whole first and then hashed
 * the same way.
 */
#include "tests/support/file_hash.h"

#include <glib.h>

#include "tests/support/temp_directory.h"

namespace quorvel::test_support {

std::string Sha256(const std::string& bytes) {
  gchar* sum = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()),
                                           bytes.size());
  std::string text = sum;
  // The string belongs to the caller, so it is freed once copied.
  g_free(sum);
  return text;
}

std::string FileSha256(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return "(no file at " + path + ")";
  return Sha256(bytes);
}

}  // namespace quorvel::test_support
